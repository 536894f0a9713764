// flash.events.FocusEvent: the focus moved in or out, with the object on
// the other side, and the key and direction that moved it.

#include "Display.h"

namespace velmora::swf::avm2 {

namespace {

EventObject* self(Vm& vm, const Value& v) { return asEvent(vm, v, "flash.events.FocusEvent"); }

// FocusEvent(type, bubbles = true, cancelable = false, relatedObject =
// null, shiftKey = false, keyCode = 0, direction = "none")
Value init(Vm& vm, Value v, Args args)
{
    EventObject* e = self(vm, v);
    initEvent(vm, e, args, true);
    e->relatedObject = args.size() > 3 ? args[3] : Value::null();
    e->shiftKey = vm.toBoolean(arg(args, 4));
    e->keyCode = vm.toUint32(arg(args, 5));
    e->direction = vm.intern(args.size() > 6 ? vm.toStdString(args[6]) : "none");
    return Value();
}

}

void installFocusEventClass(Vm& vm)
{
    ClassObject* cls = vm.defineNativeClass("flash.events", "FocusEvent", displayState(vm).eventClass, nullptr, nullptr, true);
    setInit(vm, cls, init, 7);
    vm.addGetter(cls, "relatedObject", [](Vm& vm, Value v, Args) {
        Value r = self(vm, v)->relatedObject;
        return r.isUndefined() ? Value::null() : r;
    }, [](Vm& vm, Value v, Args a) { self(vm, v)->relatedObject = arg(a, 0); return Value(); });
    vm.addGetter(cls, "shiftKey", [](Vm& vm, Value v, Args) { return Value::boolean(self(vm, v)->shiftKey); },
        [](Vm& vm, Value v, Args a) { self(vm, v)->shiftKey = vm.toBoolean(arg(a, 0)); return Value(); });
    vm.addGetter(cls, "keyCode", [](Vm& vm, Value v, Args) { return Value::uinteger(self(vm, v)->keyCode); },
        [](Vm& vm, Value v, Args a) { self(vm, v)->keyCode = vm.toUint32(arg(a, 0)); return Value(); });
    vm.addGetter(cls, "direction", [](Vm& vm, Value v, Args) {
        EventObject* e = self(vm, v);
        return e->direction ? Value::string(e->direction) : vm.str("none");
    }, [](Vm& vm, Value v, Args a) { self(vm, v)->direction = vm.intern(vm.toStdString(arg(a, 0))); return Value(); });
    vm.addGetter(cls, "isRelatedObjectInaccessible", [](Vm&, Value, Args) { return Value::boolean(false); },
        [](Vm&, Value, Args) { return Value(); });
    vm.addInstanceMethod(cls, "toString", [](Vm& vm, Value v, Args) {
        EventObject* e = self(vm, v);
        std::string related = e->relatedObject.isNullish() ? "null" : vm.toStdString(e->relatedObject);
        return Value::string(vm.newString(describeEvent(e, "FocusEvent", " relatedObject=" + related + " shiftKey="
            + (e->shiftKey ? "true" : "false") + " keyCode=" + std::to_string(e->keyCode))));
    }, 0);
    vm.addConstant(cls, "FOCUS_IN", vm.str("focusIn"));
    vm.addConstant(cls, "FOCUS_OUT", vm.str("focusOut"));
    vm.addConstant(cls, "KEY_FOCUS_CHANGE", vm.str("keyFocusChange"));
    vm.addConstant(cls, "MOUSE_FOCUS_CHANGE", vm.str("mouseFocusChange"));
}

}
