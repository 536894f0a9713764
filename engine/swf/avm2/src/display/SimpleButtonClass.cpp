// flash.display.SimpleButton: the buttons that timelines place. The shared
// input code shows their up, over and down states and finds them by their
// hit state; scripts see the object that clicks reach.

#include "Display.h"

namespace velmora::swf::avm2 {

namespace {

DisplayNode* self(Vm& vm, const Value& v) { return asNode(vm, v, "this"); }

}

void installSimpleButtonClass(Vm& vm)
{
    DisplayState& ds = displayState(vm);
    ClassObject* cls = vm.defineNativeClass("flash.display", "SimpleButton", ds.interactiveClass, nullptr, nullptr, true);
    ds.simpleButtonClass = cls;
    setInit(vm, cls, [](Vm&, Value, Args) { return Value(); }, 4);
    vm.addGetter(cls, "enabled", [](Vm& vm, Value v, Args) { return Value::boolean(self(vm, v)->enabled); },
        [](Vm& vm, Value v, Args a) { self(vm, v)->enabled = vm.toBoolean(arg(a, 0)); return Value(); });
    vm.addGetter(cls, "useHandCursor", [](Vm& vm, Value v, Args) { return Value::boolean(self(vm, v)->useHandCursor); },
        [](Vm& vm, Value v, Args a) { self(vm, v)->useHandCursor = vm.toBoolean(arg(a, 0)); return Value(); });
    vm.addGetter(cls, "soundTransform", getSoundTransform, setSoundTransform);
    vm.addGetter(cls, "trackAsMenu", [](Vm&, Value, Args) { return Value::boolean(false); }, [](Vm&, Value, Args) { return Value(); });
    // The states as separate objects are not offered: scripts read null
    // and what they set is left alone.
    for (const char* state : { "upState", "overState", "downState", "hitTestState" })
        vm.addGetter(cls, state, [](Vm&, Value, Args) { return Value::null(); }, [](Vm&, Value, Args) { return Value(); });
}

}
