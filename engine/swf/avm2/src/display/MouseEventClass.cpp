// flash.events.MouseEvent: where the mouse was (on the target and on the
// stage), its button, the wheel and the modifier keys.

#include "Display.h"

#include <cmath>

namespace velmora::swf::avm2 {

namespace {

// Gives scripts the MouseEvent class over the native EventObject. The constructor fills in the
// local position, related object, modifier keys, button and wheel delta, while stageX and stageY
// are only read here. Accessors and toString reach the fields through self(), which throws a
// TypeError when the value does not hold an EventObject. The install call needs ds.eventClass,
// stores the class in ds.mouseEventClass and then adds the event names as constants.
EventObject* self(Vm& vm, const Value& v)
{
    if (v.isObject())
        if (auto* e = dynamic_cast<EventObject*>(v.o))
            return e;
    vm.throwError(ErrorType::TypeError, 1034, "Type Coercion failed: cannot convert " + vm.describeForError(v) + " to flash.events.MouseEvent.");
}

// MouseEvent(type, bubbles = true, cancelable = false, localX, localY,
// relatedObject, ctrlKey, altKey, shiftKey, buttonDown, delta)
Value init(Vm& vm, Value v, Args args)
{
    EventObject* e = self(vm, v);
    e->type = vm.intern(vm.toStdString(arg(args, 0)));
    e->bubbles = args.size() > 1 ? vm.toBoolean(args[1]) : true;
    e->cancelable = vm.toBoolean(arg(args, 2));
    e->localX = args.size() > 3 ? vm.toNumber(args[3]) : NAN;
    e->localY = args.size() > 4 ? vm.toNumber(args[4]) : NAN;
    e->relatedObject = arg(args, 5);
    e->ctrlKey = vm.toBoolean(arg(args, 6));
    e->altKey = vm.toBoolean(arg(args, 7));
    e->shiftKey = vm.toBoolean(arg(args, 8));
    e->buttonDown = vm.toBoolean(arg(args, 9));
    e->delta = vm.toInt32(arg(args, 10));
    // Where a made-up event is on the stage is known only once it is
    // dispatched: nowhere in particular until then, unless its local point
    // is no number either.
    e->stageX = e->localX * 0;
    e->stageY = e->localY * 0;
    return Value();
}

}

void installMouseEventClass(Vm& vm)
{
    DisplayState& ds = displayState(vm);
    ClassObject* cls = vm.defineNativeClass("flash.events", "MouseEvent", ds.eventClass, nullptr, nullptr, true);
    ds.mouseEventClass = cls;
    setInit(vm, cls, init, 11);
    vm.addGetter(cls, "localX", [](Vm& vm, Value v, Args) { return Value::number(self(vm, v)->localX); },
        [](Vm& vm, Value v, Args a) { self(vm, v)->localX = vm.toNumber(arg(a, 0)); return Value(); });
    vm.addGetter(cls, "localY", [](Vm& vm, Value v, Args) { return Value::number(self(vm, v)->localY); },
        [](Vm& vm, Value v, Args a) { self(vm, v)->localY = vm.toNumber(arg(a, 0)); return Value(); });
    vm.addGetter(cls, "stageX", [](Vm& vm, Value v, Args) { return Value::number(self(vm, v)->stageX); });
    vm.addGetter(cls, "stageY", [](Vm& vm, Value v, Args) { return Value::number(self(vm, v)->stageY); });
    vm.addGetter(cls, "buttonDown", [](Vm& vm, Value v, Args) { return Value::boolean(self(vm, v)->buttonDown); },
        [](Vm& vm, Value v, Args a) { self(vm, v)->buttonDown = vm.toBoolean(arg(a, 0)); return Value(); });
    vm.addGetter(cls, "delta", [](Vm& vm, Value v, Args) { return Value::integer(self(vm, v)->delta); },
        [](Vm& vm, Value v, Args a) { self(vm, v)->delta = vm.toInt32(arg(a, 0)); return Value(); });
    vm.addGetter(cls, "relatedObject", [](Vm& vm, Value v, Args) { Value r = self(vm, v)->relatedObject; return r.isUndefined() ? Value::null() : r; },
        [](Vm& vm, Value v, Args a) { self(vm, v)->relatedObject = arg(a, 0); return Value(); });
    vm.addGetter(cls, "ctrlKey", [](Vm& vm, Value v, Args) { return Value::boolean(self(vm, v)->ctrlKey); },
        [](Vm& vm, Value v, Args a) { self(vm, v)->ctrlKey = vm.toBoolean(arg(a, 0)); return Value(); });
    vm.addGetter(cls, "altKey", [](Vm& vm, Value v, Args) { return Value::boolean(self(vm, v)->altKey); },
        [](Vm& vm, Value v, Args a) { self(vm, v)->altKey = vm.toBoolean(arg(a, 0)); return Value(); });
    vm.addGetter(cls, "shiftKey", [](Vm& vm, Value v, Args) { return Value::boolean(self(vm, v)->shiftKey); },
        [](Vm& vm, Value v, Args a) { self(vm, v)->shiftKey = vm.toBoolean(arg(a, 0)); return Value(); });
    vm.addGetter(cls, "isRelatedObjectInaccessible", [](Vm&, Value, Args) { return Value::boolean(false); },
        [](Vm&, Value, Args) { return Value(); });
    vm.addGetter(cls, "movementX", [](Vm&, Value, Args) { return Value::integer(0); }, [](Vm&, Value, Args) { return Value(); });
    vm.addGetter(cls, "movementY", [](Vm&, Value, Args) { return Value::integer(0); }, [](Vm&, Value, Args) { return Value(); });
    vm.addInstanceMethod(cls, "updateAfterEvent", [](Vm&, Value, Args) { return Value(); }, 0);
    vm.addInstanceMethod(cls, "toString", [](Vm& vm, Value v, Args) {
        EventObject* e = self(vm, v);
        std::string text = "[MouseEvent type=\"" + (e->type ? e->type->utf8 : "") + "\" bubbles=" + (e->bubbles ? "true" : "false")
            + " cancelable=" + (e->cancelable ? "true" : "false") + " eventPhase=" + std::to_string(int(e->phase))
            + " localX=" + Vm::formatNumber(e->localX) + " localY=" + Vm::formatNumber(e->localY)
            + " stageX=" + Vm::formatNumber(e->stageX) + " stageY=" + Vm::formatNumber(e->stageY)
            + " relatedObject=" + (e->relatedObject.isNullish() ? "null" : vm.toStdString(e->relatedObject))
            + " ctrlKey=" + (e->ctrlKey ? "true" : "false") + " altKey=" + (e->altKey ? "true" : "false")
            + " shiftKey=" + (e->shiftKey ? "true" : "false") + " buttonDown=" + (e->buttonDown ? "true" : "false")
            + " delta=" + std::to_string(e->delta) + "]";
        return Value::string(vm.newString(text));
    }, 0);
    static const char* const types[][2] = {
        { "CLICK", "click" }, { "DOUBLE_CLICK", "doubleClick" }, { "MOUSE_DOWN", "mouseDown" },
        { "MOUSE_MOVE", "mouseMove" }, { "MOUSE_OUT", "mouseOut" }, { "MOUSE_OVER", "mouseOver" },
        { "MOUSE_UP", "mouseUp" }, { "MOUSE_WHEEL", "mouseWheel" }, { "ROLL_OUT", "rollOut" },
        { "ROLL_OVER", "rollOver" }, { "MIDDLE_CLICK", "middleClick" }, { "MIDDLE_MOUSE_DOWN", "middleMouseDown" },
        { "MIDDLE_MOUSE_UP", "middleMouseUp" }, { "RIGHT_CLICK", "rightClick" }, { "RIGHT_MOUSE_DOWN", "rightMouseDown" },
        { "RIGHT_MOUSE_UP", "rightMouseUp" }, { "CONTEXT_MENU", "contextMenu" }, { "RELEASE_OUTSIDE", "releaseOutside" },
    };
    for (const auto& t : types)
        vm.addConstant(cls, t[0], vm.str(t[1]));
}

}
