// flash.events.FullScreenEvent: the stage went into or out of full screen.

#include "Display.h"

namespace velmora::swf::avm2 {

namespace {

EventObject* self(Vm& vm, const Value& v) { return asEvent(vm, v, "flash.events.FullScreenEvent"); }

// FullScreenEvent(type, bubbles = false, cancelable = false, fullScreen =
// false, interactive = false)
Value init(Vm& vm, Value v, Args args)
{
    EventObject* e = self(vm, v);
    initEvent(vm, e, args, false);
    e->fullScreen = vm.toBoolean(arg(args, 3));
    e->interactive = vm.toBoolean(arg(args, 4));
    return Value();
}

}

void installFullScreenEventClass(Vm& vm)
{
    ClassObject* cls = vm.defineNativeClass("flash.events", "FullScreenEvent", displayState(vm).eventClass, nullptr, nullptr, true);
    setInit(vm, cls, init, 5);
    vm.addGetter(cls, "fullScreen", [](Vm& vm, Value v, Args) { return Value::boolean(self(vm, v)->fullScreen); });
    vm.addGetter(cls, "interactive", [](Vm& vm, Value v, Args) { return Value::boolean(self(vm, v)->interactive); });
    vm.addInstanceMethod(cls, "toString", [](Vm& vm, Value v, Args) {
        EventObject* e = self(vm, v);
        return Value::string(vm.newString(describeEvent(e, "FullScreenEvent", std::string(" fullScreen=")
            + (e->fullScreen ? "true" : "false") + " interactive=" + (e->interactive ? "true" : "false"))));
    }, 0);
    vm.addConstant(cls, "FULL_SCREEN", vm.str("fullScreen"));
    vm.addConstant(cls, "FULL_SCREEN_INTERACTIVE_ACCEPTED", vm.str("fullScreenInteractiveAccepted"));
}

}
