// flash.ui.Mouse: showing and hiding the pointer and the cursor's name.
// The player draws no pointer of its own; what scripts ask is kept.

#include "../display/Display.h"

namespace velmora::swf::avm2 {

void installMouseClass(Vm& vm)
{
    ClassObject* cls = vm.defineNativeClass("flash.ui", "Mouse", vm.objectClass, nullptr, nullptr, true);
    setInit(vm, cls, [](Vm& vm, Value, Args) -> Value {
        vm.throwError(ErrorType::ArgumentError, 2012, "Mouse$ class cannot be instantiated.");
    }, 0);
    vm.addMethod(cls, "hide", [](Vm& vm, Value, Args) { displayState(vm).mouseHidden = true; return Value(); }, 0);
    vm.addMethod(cls, "show", [](Vm& vm, Value, Args) { displayState(vm).mouseHidden = false; return Value(); }, 0);
    vm.addStaticAccessor(cls, "cursor", [](Vm& vm, Value, Args) {
        String* c = displayState(vm).mouseCursor;
        return c ? Value::string(c) : vm.str("auto");
    }, [](Vm& vm, Value, Args a) {
        std::string name = vm.toStdString(arg(a, 0));
        if (name != "auto" && name != "arrow" && name != "button" && name != "hand" && name != "ibeam")
            vm.throwError(ErrorType::ArgumentError, 2008, "Parameter cursor must be one of the accepted values.");
        displayState(vm).mouseCursor = vm.intern(name);
        return Value();
    });
    vm.addStaticGetter(cls, "supportsCursor", [](Vm&, Value, Args) { return Value::boolean(true); });
    vm.addStaticGetter(cls, "supportsNativeCursor", [](Vm&, Value, Args) { return Value::boolean(false); });
}

}
