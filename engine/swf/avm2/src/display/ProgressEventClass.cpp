// flash.events.ProgressEvent: how many bytes of a load have come, of how
// many.

#include "Display.h"

namespace velmora::swf::avm2 {

namespace {

EventObject* self(Vm& vm, const Value& v) { return asEvent(vm, v, "flash.events.ProgressEvent"); }

// ProgressEvent(type, bubbles = false, cancelable = false, bytesLoaded = 0,
// bytesTotal = 0)
Value init(Vm& vm, Value v, Args args)
{
    EventObject* e = self(vm, v);
    initEvent(vm, e, args, false);
    e->bytesLoaded = vm.toNumber(args.size() > 3 ? args[3] : Value::integer(0));
    e->bytesTotal = vm.toNumber(args.size() > 4 ? args[4] : Value::integer(0));
    return Value();
}

}

void installProgressEventClass(Vm& vm)
{
    ClassObject* cls = vm.defineNativeClass("flash.events", "ProgressEvent", displayState(vm).eventClass, nullptr, nullptr, true);
    setInit(vm, cls, init, 5);
    vm.addGetter(cls, "bytesLoaded", [](Vm& vm, Value v, Args) { return Value::number(self(vm, v)->bytesLoaded); },
        [](Vm& vm, Value v, Args a) { self(vm, v)->bytesLoaded = vm.toNumber(arg(a, 0)); return Value(); });
    vm.addGetter(cls, "bytesTotal", [](Vm& vm, Value v, Args) { return Value::number(self(vm, v)->bytesTotal); },
        [](Vm& vm, Value v, Args a) { self(vm, v)->bytesTotal = vm.toNumber(arg(a, 0)); return Value(); });
    vm.addInstanceMethod(cls, "toString", [](Vm& vm, Value v, Args) {
        EventObject* e = self(vm, v);
        return Value::string(vm.newString(describeEvent(e, "ProgressEvent", " bytesLoaded=" + Vm::formatNumber(e->bytesLoaded)
            + " bytesTotal=" + Vm::formatNumber(e->bytesTotal))));
    }, 0);
    vm.addConstant(cls, "PROGRESS", vm.str("progress"));
    vm.addConstant(cls, "SOCKET_DATA", vm.str("socketData"));
}

}
