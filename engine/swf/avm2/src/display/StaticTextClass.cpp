// flash.text.StaticText: text that a timeline placed (DefineText); scripts
// read its characters.

#include "Display.h"

namespace velmora::swf::avm2 {

void installStaticTextClass(Vm& vm)
{
    DisplayState& ds = displayState(vm);
    ClassObject* cls = vm.defineNativeClass("flash.text", "StaticText", ds.displayObjectClass, nullptr, nullptr, true);
    ds.staticTextClass = cls;
    setInit(vm, cls, [](Vm& vm, Value, Args) -> Value {
        vm.throwError(ErrorType::ArgumentError, 2012, "StaticText$ class cannot be instantiated.");
    }, 0);
}

}
