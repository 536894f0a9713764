// Error: message, name and errorID, and the text "Name: message". Its
// subclasses (TypeError, ...) are made in NativeErrorClasses.cpp.

#include "Helpers.h"

namespace velmora::swf::avm2 {

namespace {

// Stores an error's message, name and number in fixed slots and builds its text form. The enum
// values are indexes into the object's slots, so installErrorClass must add the slots in this same
// order. The init function fills message and number by index and leaves the name at its initial
// value, while toStringMethod looks properties up by name.
enum ErrorSlot : std::uint32_t { MessageSlot, NameSlot, IdSlot };

Value init(Vm& vm, Value self, Args args)
{
    if (!self.isObject())
        return Value();
    Object* o = self.o;
    Value message = arg(args, 0);
    // An omitted message becomes the empty string rather than the text "undefined".
    o->slots[MessageSlot] = message.isUndefined() ? Value::string(vm.emptyString) : Value::string(vm.toString(message));
    o->slots[IdSlot] = Value::integer(args.size() > 1 ? vm.toInt32(args[1]) : 0);
    return Value();
}

Value toStringMethod(Vm& vm, Value self, Args)
{
    if (!self.isObject())
        return vm.str("Error");
    // Lookup by name, unlike a slot read, also works on receivers that don't have this class's
    // slot layout.
    Value name = vm.getProperty(self, vm.publicName("name"));
    Value message = vm.getProperty(self, vm.publicName("message"));
    std::string text = vm.toStdString(name);
    std::string m = message.isUndefined() ? "" : vm.toStdString(message);
    // Without a message the colon is dropped, so the result is just the name.
    if (!m.empty())
        text += ": " + m;
    return Value::string(vm.newString(text));
}

}

void installErrorClass(Vm& vm)
{
    // Calling Error(...) without new constructs an instance all the same.
    ClassObject* cls = vm.defineNativeClass("", "Error", vm.objectClass, nullptr,
        [](Vm& vm, ClassObject* c, Args a) { return vm.constructClass(c, a); });
    vm.errorClasses[0] = cls;
    setInit(vm, cls, init, 1);
    addInstanceSlot(vm, cls, "message", Value::string(vm.emptyString));
    addInstanceSlot(vm, cls, "name", vm.str("Error"));
    Traits* t = cls->instanceTraits;
    Binding hidden;
    hidden.kind = BindingKind::Slot;
    hidden.slot = std::uint32_t(t->slots.size());
    // The slot for the number is added without a name, and the errorID getter reads it by index.
    t->slots.push_back({});
    vm.addGetter(cls, "errorID", [](Vm&, Value self, Args) { return self.isObject() ? self.o->slots[IdSlot] : Value(); });
    vm.addPrototypeMethod(cls, "toString", toStringMethod, 0);
    vm.addPrototypeMethod(cls, "getStackTrace", [](Vm&, Value, Args) { return Value::null(); }, 0);
    vm.addConstant(cls, "length", Value::integer(1));
}

}
