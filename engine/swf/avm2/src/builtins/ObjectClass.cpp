// Object: the root of every class, and the prototype methods every value has.

#include "Helpers.h"

namespace velmora::swf::avm2 {

namespace {

// Builds a lookup name from a script value. It is placed in the public namespace, so a member
// declared in another namespace is not what these methods ask for.
Name nameFromValue(Vm& vm, const Value& v)
{
    Name n;
    n.ns = vm.publicNs();
    n.name = vm.intern(vm.toString(v)->utf8);
    return n;
}

Value hasOwnProperty(Vm& vm, Value self, Args args)
{
    Name n = nameFromValue(vm, arg(args, 0));
    // A primitive has no property table of its own, so the answer comes from the traits of its
    // class.
    if (!self.isObject()) {
        return Value::boolean(vm.findTrait(vm.traitsOf(self), n) != nullptr);
    }
    return Value::boolean(vm.hasOwnProperty(self.o, n));
}

Value propertyIsEnumerable(Vm& vm, Value self, Args args)
{
    if (!self.isObject())
        return Value::boolean(false);
    Name n = nameFromValue(vm, arg(args, 0));
    // Array elements live in items rather than in the dynamic table, so an index needs its own
    // test. The whole text must parse as a number: "3" counts in a four-element array, while "3x"
    // goes on to the dynamic lookup.
    if (self.o->kind == ObjectKind::Array) {
        std::string s = n.name->utf8;
        char* end = nullptr;
        unsigned long index = std::strtoul(s.c_str(), &end, 10);
        if (!s.empty() && *end == 0 && index < static_cast<ArrayObject*>(self.o)->items.size())
            return Value::boolean(true);
    }
    // From here only dynamic properties can be enumerable; a name declared by the class has no
    // entry and gives false.
    if (!self.o->dyn)
        return Value::boolean(false);
    auto* e = self.o->dyn->entry(n.name);
    return Value::boolean(e && e->enumerable);
}

// Changes the flag of an existing dynamic property. An unknown name is ignored and no entry is
// created for it.
Value setPropertyIsEnumerable(Vm& vm, Value self, Args args)
{
    if (!self.isObject() || !self.o->dyn)
        return Value();
    Name n = nameFromValue(vm, arg(args, 0));
    if (auto* e = self.o->dyn->entry(n.name))
        e->enumerable = vm.toBoolean(arg(args, 1));
    return Value();
}

Value isPrototypeOf(Vm& vm, Value self, Args args)
{
    Value v = arg(args, 0);
    if (!self.isObject())
        return Value::boolean(false);
    // The walk begins at the prototype of the argument, not at the argument, so an object is not
    // its own prototype.
    for (Object* p = vm.protoOf(v); p; p = p->proto)
        if (p == self.o)
            return Value::boolean(true);
    return Value::boolean(false);
}

Value toStringMethod(Vm& vm, Value self, Args)
{
    if (self.isObject() && self.o->kind == ObjectKind::Class)
        return vm.str("[class " + std::string(static_cast<ClassObject*>(self.o)->name->utf8) + "]");
    ClassObject* c = vm.classOf(self);
    if (self.isObject() && self.o->kind == ObjectKind::Global)
        return vm.str("[object global]");
    return vm.str("[object " + (c ? c->name->utf8 : std::string("Object")) + "]");
}

Value valueOf(Vm&, Value self, Args)
{
    return self;
}

Value callObject(Vm& vm, ClassObject*, Args args)
{
    Value v = arg(args, 0);
    // Null and undefined produce a new empty object. Every other value, primitives included, is
    // handed back unchanged.
    if (v.isNullish())
        return Value::object(vm.newObject());
    if (v.isObject())
        return v;
    return v;
}

Value init(Vm&, Value, Args)
{
    return Value();
}

}

// Must run before the other installers, because they pass vm.objectClass as their base.
void installObjectClass(Vm& vm)
{
    ClassObject* cls = vm.defineNativeClass("", "Object", nullptr, nullptr, callObject);
    vm.objectClass = cls;
    // The prototype already existed before vm.objectClass was set, so its traits and its class are
    // connected by hand.
    cls->prototype->traits = cls->instanceTraits;
    cls->prototype->klass = cls;
    setInit(vm, cls, init, 0);
    vm.addPrototypeMethod(cls, "hasOwnProperty", hasOwnProperty, 1);
    vm.addPrototypeMethod(cls, "propertyIsEnumerable", propertyIsEnumerable, 1);
    vm.addPrototypeMethod(cls, "setPropertyIsEnumerable", setPropertyIsEnumerable, 2);
    vm.addPrototypeMethod(cls, "isPrototypeOf", isPrototypeOf, 1);
    vm.addPrototypeMethod(cls, "toString", toStringMethod, 0);
    vm.addPrototypeMethod(cls, "toLocaleString", toStringMethod, 0);
    vm.addPrototypeMethod(cls, "valueOf", valueOf, 0);
    vm.addConstant(cls, "length", Value::integer(1));
}

}
