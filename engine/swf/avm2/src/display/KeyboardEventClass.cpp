// flash.events.KeyboardEvent: the key's code and the character it typed.

#include "Display.h"

namespace velmora::swf::avm2 {

namespace {

// Gives scripts the KeyboardEvent class, whose fields live in the native EventObject shared with
// other event kinds. The constructor converts its arguments into those fields, and the accessors
// read them back through self(), which throws a TypeError for a value that is not an EventObject.
// ds.eventClass must exist before the install call, which records the new class in
// ds.keyboardEventClass.
EventObject* self(Vm& vm, const Value& v)
{
    if (v.isObject())
        if (auto* e = dynamic_cast<EventObject*>(v.o))
            return e;
    vm.throwError(ErrorType::TypeError, 1034, "Type Coercion failed: cannot convert " + vm.describeForError(v) + " to flash.events.KeyboardEvent.");
}

// KeyboardEvent(type, bubbles = true, cancelable = false, charCode,
// keyCode, keyLocation, ctrlKey, altKey, shiftKey)
Value init(Vm& vm, Value v, Args args)
{
    EventObject* e = self(vm, v);
    e->type = vm.intern(vm.toStdString(arg(args, 0)));
    // The argument count is tested so that only an omitted argument gives true. An explicit
    // undefined goes through toBoolean and becomes false.
    e->bubbles = args.size() > 1 ? vm.toBoolean(args[1]) : true;
    e->cancelable = vm.toBoolean(arg(args, 2));
    // toUint32 wraps modulo 2^32 and does not reject anything for its range: -1 is stored as
    // 4294967295.
    e->charCode = vm.toUint32(arg(args, 3));
    e->keyCode = vm.toUint32(arg(args, 4));
    e->keyLocation = vm.toUint32(arg(args, 5));
    e->ctrlKey = vm.toBoolean(arg(args, 6));
    e->altKey = vm.toBoolean(arg(args, 7));
    e->shiftKey = vm.toBoolean(arg(args, 8));
    return Value();
}

}

void installKeyboardEventClass(Vm& vm)
{
    DisplayState& ds = displayState(vm);
    ClassObject* cls = vm.defineNativeClass("flash.events", "KeyboardEvent", ds.eventClass, nullptr, nullptr, true);
    ds.keyboardEventClass = cls;
    // The 9 matches the arguments that init reads, indices 0 to 8.
    setInit(vm, cls, init, 9);
    vm.addGetter(cls, "charCode", [](Vm& vm, Value v, Args) { return Value::uinteger(self(vm, v)->charCode); },
        [](Vm& vm, Value v, Args a) { self(vm, v)->charCode = vm.toUint32(arg(a, 0)); return Value(); });
    vm.addGetter(cls, "keyCode", [](Vm& vm, Value v, Args) { return Value::uinteger(self(vm, v)->keyCode); },
        [](Vm& vm, Value v, Args a) { self(vm, v)->keyCode = vm.toUint32(arg(a, 0)); return Value(); });
    vm.addGetter(cls, "keyLocation", [](Vm& vm, Value v, Args) { return Value::uinteger(self(vm, v)->keyLocation); },
        [](Vm& vm, Value v, Args a) { self(vm, v)->keyLocation = vm.toUint32(arg(a, 0)); return Value(); });
    // The modifier keys get no setter here, unlike the codes above, so a script can choose them
    // only through the constructor.
    vm.addGetter(cls, "ctrlKey", [](Vm& vm, Value v, Args) { return Value::boolean(self(vm, v)->ctrlKey); });
    vm.addGetter(cls, "altKey", [](Vm& vm, Value v, Args) { return Value::boolean(self(vm, v)->altKey); });
    vm.addGetter(cls, "shiftKey", [](Vm& vm, Value v, Args) { return Value::boolean(self(vm, v)->shiftKey); });
    vm.addInstanceMethod(cls, "updateAfterEvent", [](Vm&, Value, Args) { return Value(); }, 0);
    vm.addConstant(cls, "KEY_DOWN", vm.str("keyDown"));
    vm.addConstant(cls, "KEY_UP", vm.str("keyUp"));
}

}
