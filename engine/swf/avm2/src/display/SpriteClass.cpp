// flash.display.Sprite: a container with its own Graphics.

#include "Display.h"
#include "../media/SoundTransform.h"

#include <velmora/swf/input/InputDispatcher.h>

#include <algorithm>

namespace velmora::swf::avm2 {

// Registers the Sprite class on top of the container class and connects it to drawing and
// dragging. buttonMode is stored on the node, graphics comes from graphicsOf, and the drag methods
// pass to the stage's input dispatcher. The other properties answer fixed values.
Object* graphicsOf(Vm&, DisplayNode*);

namespace {

DisplayNode* self(Vm& vm, const Value& v) { return asNode(vm, v, "this"); }

}

Value getSoundTransform(Vm& vm, Value v, Args)
{
    const double* s = asNode(vm, v, "this")->soundTransform;
    return newSoundTransformValue(vm, SoundTransformValues { s[0], s[1], s[2], s[3], s[4] });
}

Value setSoundTransform(Vm& vm, Value v, Args a)
{
    DisplayNode* n = asNode(vm, v, "this");
    SoundTransformValues q = quantized(asSoundTransform(vm, arg(a, 0), "soundTransform")->values);
    const double values[] = { q.volume, q.leftToLeft, q.leftToRight, q.rightToLeft, q.rightToRight };
    std::copy(values, values + 5, n->soundTransform);
    return Value();
}

// The objects a container's first frame placed exist once its constructor
// has called its base's.
Value constructContainer(Vm& vm, Value v, Args)
{
    if (v.isObject())
        if (auto* n = dynamic_cast<DisplayNode*>(v.o))
            constructTimelineChildren(vm, n);
    return Value();
}

void installSpriteClass(Vm& vm)
{
    DisplayState& ds = displayState(vm);
    ClassObject* cls = vm.defineNativeClass("flash.display", "Sprite", ds.containerClass, nullptr, nullptr, true);
    ds.spriteClass = cls;
    setInit(vm, cls, constructContainer, 0);
    vm.addGetter(cls, "soundTransform", getSoundTransform, setSoundTransform);
    vm.addGetter(cls, "graphics", [](Vm& vm, Value v, Args) { return Value::object(graphicsOf(vm, self(vm, v))); });
    vm.addGetter(cls, "buttonMode", [](Vm& vm, Value v, Args) { return Value::boolean(self(vm, v)->buttonMode); },
        [](Vm& vm, Value v, Args a) { self(vm, v)->buttonMode = vm.toBoolean(arg(a, 0)); return Value(); });
    vm.addGetter(cls, "useHandCursor", [](Vm&, Value, Args) { return Value::boolean(true); }, [](Vm&, Value, Args) { return Value(); });
    vm.addGetter(cls, "hitArea", [](Vm&, Value, Args) { return Value::null(); }, [](Vm&, Value, Args) { return Value(); });
    vm.addGetter(cls, "dropTarget", [](Vm&, Value, Args) { return Value::null(); });
    vm.addInstanceMethod(cls, "startDrag", [](Vm& vm, Value v, Args args) {
        DisplayNode* n = self(vm, v);
        DisplayState& ds = displayState(vm);
        if (ds.stage.input && n->timeline && !n->isRoot)
            ds.stage.input->startDrag(*n->timeline, vm.toBoolean(arg(args, 0)) ? input::DragCentre::LockCentre : input::DragCentre::KeepOffset, std::nullopt);
        return Value();
    }, 2);
    vm.addInstanceMethod(cls, "stopDrag", [](Vm& vm, Value, Args) {
        DisplayState& ds = displayState(vm);
        if (ds.stage.input)
            ds.stage.input->stopDrag();
        return Value();
    }, 0);
}

}
