// flash.filters.BitmapFilter: the base of every filter; scripts make only
// its subclasses.

#include "FilterObject.h"

namespace velmora::swf::avm2 {

void installBitmapFilterClass(Vm& vm)
{
    ClassObject* cls = vm.defineNativeClass("flash.filters", "BitmapFilter", vm.objectClass, nullptr, nullptr, true);
    vm.addInstanceMethod(cls, "clone", [](Vm&, Value, Args) { return Value::null(); }, 0);
}

void installFilterClasses(Vm& vm)
{
    installBitmapFilterClass(vm);
    installBitmapFilterQualityClass(vm);
    installBlurFilterClass(vm);
    installGlowFilterClass(vm);
    installDropShadowFilterClass(vm);
    installBevelFilterClass(vm);
}

}
