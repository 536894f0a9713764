// flash.media.Video: the display object of a DefineVideoStream that a
// timeline placed (scripts may make their own, which show nothing yet).
// The size of the stream shown is 0 until a stream plays into it.

#include "../display/Display.h"

namespace velmora::swf::avm2 {

namespace {

DisplayNode* self(Vm& vm, const Value& v) { return asNode(vm, v, "this"); }

Value ignore(Vm&, Value, Args) { return Value(); }

}

void installVideoClass(Vm& vm)
{
    DisplayState& ds = displayState(vm);
    ClassObject* cls = vm.defineNativeClass("flash.media", "Video", ds.displayObjectClass, nullptr, nullptr, true);
    ds.videoClass = cls;
    setInit(vm, cls, [](Vm&, Value, Args) { return Value(); }, 2);
    vm.addGetter(cls, "videoWidth", [](Vm&, Value, Args) { return Value::integer(0); });
    vm.addGetter(cls, "videoHeight", [](Vm&, Value, Args) { return Value::integer(0); });
    vm.addGetter(cls, "smoothing", [](Vm& vm, Value v, Args) { return Value::boolean(self(vm, v)->smoothing); },
        [](Vm& vm, Value v, Args a) { self(vm, v)->smoothing = vm.toBoolean(arg(a, 0)); return Value(); });
    vm.addGetter(cls, "deblocking", [](Vm&, Value, Args) { return Value::integer(0); }, ignore);
    vm.addInstanceMethod(cls, "attachNetStream", ignore, 1);
    vm.addInstanceMethod(cls, "attachCamera", ignore, 1);
    vm.addInstanceMethod(cls, "clear", ignore, 0);
}

}
