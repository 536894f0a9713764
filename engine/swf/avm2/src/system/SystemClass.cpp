// flash.system.System: memory figures, a collection on request, and the
// calls this player refuses (exit is for trusted local files only; the
// clipboard is the user's to fill).

#include "../builtins/Helpers.h"

namespace velmora::swf::avm2 {

namespace {

Value memory(Vm& vm, Value, Args) { return Value::number(double(vm.heapBytes())); }

}

void installSystemClass(Vm& vm)
{
    ClassObject* cls = vm.defineNativeClass("flash.system", "System", vm.objectClass, nullptr, nullptr, true);
    setInit(vm, cls, [](Vm& vm, Value, Args) -> Value {
        vm.throwError(ErrorType::ArgumentError, 2012, "System$ class cannot be instantiated.");
    }, 0);
    vm.addStaticGetter(cls, "totalMemory", memory);
    vm.addStaticGetter(cls, "totalMemoryNumber", memory);
    vm.addStaticGetter(cls, "privateMemory", memory);
    vm.addStaticGetter(cls, "freeMemory", [](Vm&, Value, Args) { return Value::integer(0); });
    vm.addStaticGetter(cls, "processCPUUsage", [](Vm&, Value, Args) { return Value::integer(0); });
    vm.addStaticGetter(cls, "ime", [](Vm&, Value, Args) { return Value::null(); });
    vm.addStaticAccessor(cls, "useCodePage", [](Vm&, Value, Args) { return Value::boolean(false); },
        [](Vm&, Value, Args) { return Value(); });
    // Collections happen between runs of scripts, as the heap grows; the
    // running script's stack holds values no collection could see now.
    vm.addMethod(cls, "gc", [](Vm&, Value, Args) { return Value(); }, 0);
    vm.addMethod(cls, "pause", [](Vm&, Value, Args) { return Value(); }, 0);
    vm.addMethod(cls, "resume", [](Vm&, Value, Args) { return Value(); }, 0);
    vm.addMethod(cls, "pauseForGCIfCollectionImminent", [](Vm&, Value, Args) { return Value(); }, 1);
    vm.addMethod(cls, "disposeXML", [](Vm&, Value, Args) { return Value(); }, 1);
    vm.addMethod(cls, "setClipboard", [](Vm& vm, Value, Args a) {
        if (arg(a, 0).isNullish())
            vm.throwError(ErrorType::TypeError, 2007, "Parameter string must be non-null.");
        return Value();
    }, 1);
    vm.addMethod(cls, "exit", [](Vm& vm, Value, Args) -> Value {
        vm.throwError(ErrorType::SecurityError, 2017, "Only trusted local files may cause the Flash Player to exit.");
    }, 1);
}

}
