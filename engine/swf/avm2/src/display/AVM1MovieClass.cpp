// flash.display.AVM1Movie: an ActionScript 1/2 movie that a Loader loaded,
// as ActionScript 3 sees it. Scripts cannot make one.

#include "LoaderInfoObject.h"

namespace velmora::swf::avm2 {

void installAvm1MovieClass(Vm& vm)
{
    ClassObject* cls = vm.defineNativeClass("flash.display", "AVM1Movie", displayState(vm).displayObjectClass, nullptr, nullptr, true);
    setInit(vm, cls, [](Vm& vm, Value, Args) -> Value {
        vm.throwError(ErrorType::ArgumentError, 2012, "AVM1Movie$ class cannot be instantiated.");
    }, 0);
    vm.addInstanceMethod(cls, "call", [](Vm&, Value, Args) { return Value::null(); }, 1);
    vm.addInstanceMethod(cls, "addCallback", [](Vm&, Value, Args) { return Value(); }, 2);
}

}
