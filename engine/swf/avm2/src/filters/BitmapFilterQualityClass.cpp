// flash.filters.BitmapFilterQuality: how many blur passes a filter takes.

#include "FilterObject.h"

namespace velmora::swf::avm2 {

void installBitmapFilterQualityClass(Vm& vm)
{
    ClassObject* cls = vm.defineNativeClass("flash.filters", "BitmapFilterQuality", vm.objectClass, nullptr, nullptr, true);
    vm.addConstant(cls, "LOW", Value::integer(1));
    vm.addConstant(cls, "MEDIUM", Value::integer(2));
    vm.addConstant(cls, "HIGH", Value::integer(3));
}

}
