// The property protocol on any value: fixed properties (traits) first, then
// the object's own dynamic properties, then its prototype chain. Names in
// a namespace other than the public one reach traits only.

#include "Vm.h"
#include "builtins/Dictionary.h"
#include "builtins/Xml.h"

#include <cmath>

namespace velmora::swf::avm2 {

// One public-like namespace in the set is enough, so a name that lists a private and the public
// namespace still reaches dynamic properties and prototypes.
bool Name::matchesPublic() const
{
    bool found = false;
    forEachNs([&](Ns* n) { found = found || n->publicLike; });
    return found;
}

// "12" as an array index; not "012", "-1" or "4294967295".
bool parseArrayIndex(const String* s, std::uint32_t& out)
{
    const std::string& t = s->utf8;
    if (t.empty() || t.size() > 10 || (t.size() > 1 && t[0] == '0'))
        return false;
    std::uint64_t v = 0;
    for (char c : t) {
        if (c < '0' || c > '9')
            return false;
        v = v * 10 + std::uint64_t(c - '0');
    }
    if (v >= 0xFFFFFFFFull)
        return false;
    out = std::uint32_t(v);
    return true;
}

String* Vm::newString(std::string text)
{
    auto* s = new String(std::move(text));
    // The size passed here includes the text's bytes as they are at creation.
    registerCell(s, s->size());
    return s;
}

// Trait and dynamic tables look names up by cell address, not by text. A string has to pass
// through here before it can serve as a property name, or an equal name would miss.
String* Vm::intern(std::string_view text)
{
    auto it = m_interned.find(std::string(text));
    if (it != m_interned.end())
        return it->second;
    String* s = newString(std::string(text));
    s->interned = true;
    m_interned.emplace(std::string(text), s);
    return s;
}

Ns* Vm::namespaceOf(NamespaceKind kind, String* uri)
{
    // The map key holds the URI's address, so the URI is interned first; equal texts would
    // otherwise make two namespaces.
    uri = intern(uri->utf8);
    // The package namespace and a namespace of the same URI are one.
    int k = int(kind == NamespaceKind::Package ? NamespaceKind::Namespace : kind);
    auto key = std::make_pair(k, uri);
    auto it = m_namespaces.find(key);
    if (it != m_namespaces.end())
        return it->second.get();
    auto ns = std::make_unique<Ns>();
    ns->kind = NamespaceKind(k);
    ns->uri = uri;
    Ns* out = ns.get();
    // The map owns the namespace through a pointer, so the address handed out stays good as the
    // map grows.
    m_namespaces.emplace(key, std::move(ns));
    return out;
}

// Makes a new namespace on each call without any lookup. Two calls with the same URI give
// different addresses, so a trait declared in one is not found through the other.
Ns* Vm::newPrivateNs(String* uri)
{
    auto ns = std::make_unique<Ns>();
    ns->kind = NamespaceKind::Private;
    ns->uri = intern(uri->utf8);
    m_privateNamespaces.push_back(std::move(ns));
    return m_privateNamespaces.back().get();
}

// The Vm owns the traits; callers hold plain pointers, which stay valid when the vector grows
// because it stores pointers too.
Traits* Vm::newTraits()
{
    m_traits.push_back(std::make_unique<Traits>());
    return m_traits.back().get();
}

Object* Vm::newObject()
{
    auto* o = allocate<Object>();
    // With no objectClass set, the object gets null traits and a null prototype, which findTrait
    // and the prototype walks accept.
    o->klass = objectClass;
    o->traits = objectClass ? objectClass->instanceTraits : nullptr;
    o->proto = objectClass ? objectClass->prototype : nullptr;
    return o;
}

ArrayObject* Vm::newArray()
{
    auto* a = allocate<ArrayObject>();
    a->kind = ObjectKind::Array;
    // Unlike objectClass in newObject, arrayClass is used unchecked, so it must be set before the
    // first array is made.
    a->klass = arrayClass;
    a->traits = arrayClass->instanceTraits;
    a->proto = arrayClass->prototype;
    return a;
}

// Makes an unbound function: `this` comes from the caller until someone sets `bound` and
// `boundThis`, as getProperty does for methods.
FunctionObject* Vm::newFunction(Method* m, Scope* scope)
{
    auto* f = allocate<FunctionObject>();
    f->kind = ObjectKind::Function;
    f->method = m;
    f->scope = scope;
    f->klass = functionClass;
    f->traits = functionClass ? functionClass->instanceTraits : nullptr;
    f->proto = functionClass ? functionClass->prototype : nullptr;
    return f;
}

Method* Vm::newNativeMethod(const std::string& name, NativeFn fn, std::uint32_t length)
{
    auto m = std::make_unique<Method>();
    m->native = fn;
    m->name = name;
    m->length = length;
    m_methods.push_back(std::move(m));
    return m_methods.back().get();
}

FunctionObject* Vm::nativeFunction(const std::string& name, NativeFn fn, std::uint32_t length)
{
    // Native functions get a null scope; call() hands that same null on to invoke.
    return newFunction(newNativeMethod(name, fn, length), nullptr);
}

ClassObject* Vm::classOf(const Value& v)
{
    switch (v.tag) {
    case Tag::Bool: return booleanClass;
    case Tag::Int: return intClass;
    case Tag::Number: {
        double d = v.d;
        // A whole Number from 0 to 4294967295 reports as uint: 3.0 gives uintClass, while 2.5,
        // -3.0, NaN and -0 give numberClass. The sign test is needed because -0 >= 0 holds.
        if (d >= 0 && d <= 4294967295.0 && d == std::floor(d) && !std::signbit(d))
            return uintClass;
        return numberClass;
    }
    case Tag::String: return stringClass;
    case Tag::Object: return v.o->klass;
    default: return nullptr;
    }
}

Traits* Vm::traitsOf(const Value& v)
{
    if (v.tag == Tag::Object)
        return v.o->traits;
    // Numbers bypass classOf, which would split them among int, uint and Number by value. This way
    // 3 and 2.5 see the same members; protoOf does likewise.
    if (v.isNumber())
        return numberClass->instanceTraits;
    ClassObject* c = classOf(v);
    return c ? c->instanceTraits : nullptr;
}

Object* Vm::protoOf(const Value& v)
{
    if (v.tag == Tag::Object)
        return v.o->proto;
    if (v.isNumber())
        return numberClass->prototype;
    ClassObject* c = classOf(v);
    return c ? c->prototype : nullptr;
}

// Tries the name's namespaces in turn and keeps the first match. Only t's own table is searched,
// not t->base, so an inherited member is found only when its binding is in that table too. foundNs
// is written on a match only.
const Binding* Vm::findTrait(Traits* t, const Name& n, Ns** foundNs)
{
    if (!t || !n.name)
        return nullptr;
    const Binding* found = nullptr;
    n.forEachNs([&](Ns* ns) {
        if (!found) {
            found = t->find(ns, n.name);
            if (found && foundNs)
                *foundNs = ns;
        }
    });
    return found;
}

// There is no range check: the slot must come from a binding or code that fits this object's
// traits.
Value Vm::getSlot(Object* o, std::uint32_t slot)
{
    return o->slots[slot];
}

void Vm::setSlot(Object* o, std::uint32_t slot, const Value& v)
{
    SlotInfo& info = o->traits->slots[slot];
    // info.type points into the unit's multiname array, so subtracting the array's start gives
    // back the index: a pointer to element 7 yields 7. The array must therefore not move while
    // slots refer to it. Coercion comes before the store, so a failed one keeps the old value.
    if (info.type)
        o->slots[slot] = coerceToMultiname(v, *info.unit, std::uint32_t(info.type - info.unit->file.multinames.data()));
    else
        o->slots[slot] = v;
}

namespace {

// A vector reads a public name that is a number ("2.00", "-1", 8.5) as an
// index: a whole one in range is an element, any other is RangeError #1125.
bool vectorNumericName(Vm& vm, const Value& obj, const Name& n, std::uint32_t& index)
{
    if (obj.tag != Tag::Object || obj.o->kind != ObjectKind::Array || !static_cast<ArrayObject*>(obj.o)->isVector
        || n.isIndex || n.attribute || !n.name || n.name->utf8.empty() || !n.matchesPublic())
        return false;
    double d = vm.toNumber(Value::string(n.name));
    if (std::isnan(d))
        return false;
    if (d >= 0 && d < 4294967295.0 && d == std::floor(d)) {
        index = std::uint32_t(d);
        return true;
    }
    vm.throwError(ErrorType::RangeError, 1125, "The index " + n.name->utf8 + " is out of range "
            + std::to_string(static_cast<ArrayObject*>(obj.o)->items.size()) + ".");
}

// Call this only once the value is known to be null or undefined; whatever is not null is reported
// as undefined.
[[noreturn]] void nullAccess(Vm& vm, const Value& obj)
{
    if (obj.isNull())
        vm.throwError(ErrorType::TypeError, 1009, "Cannot access a property or method of a null object reference.");
    vm.throwError(ErrorType::TypeError, 1010, "A term is undefined and has no properties.");
}

// Gives a printable name for error texts, where a name may carry only an index or nothing at all.
String* nameString(Vm& vm, const Name& n)
{
    if (n.name)
        return n.name;
    if (n.isIndex)
        return vm.intern(std::to_string(n.index));
    return vm.intern("*");
}

}

std::string Vm::describeForError(const Value& v)
{
    ClassObject* c = classOf(v);
    if (v.isNull())
        return "null";
    if (v.isUndefined())
        return "undefined";
    // classOf may have returned null for the values handled above, so c is used only from here on.
    if (c && c->name)
        return c->qualifiedName();
    return "Object";
}

Value Vm::getProperty(const Value& obj, const Name& n)
{
    if (obj.isNullish())
        nullAccess(*this, obj);
    if (std::uint32_t index; vectorNumericName(*this, obj, n, index)) {
        Name element = n;
        element.isIndex = true;
        element.index = index;
        return getProperty(obj, element);
    }
    if (obj.tag == Tag::Object) {
        Object* o = obj.o;
        if (n.isIndex && o->kind == ObjectKind::Array) {
            auto* a = static_cast<ArrayObject*>(o);
            if (n.index < a->items.size())
                return a->items[n.index];
            if (a->isVector)
                throwError(ErrorType::RangeError, 1125, "The index " + std::to_string(n.index) + " is out of range "
                        + std::to_string(a->items.size()) + ".");
        }
        if (o->kind >= ObjectKind::ByteArray)
            if (auto special = getSpecialProperty(o, n))
                return *special;
    }
    Name name = n;
    if (name.isIndex && !name.name)
        name.name = intern(std::to_string(name.index));
    if (const Binding* b = findTrait(traitsOf(obj), name)) {
        switch (b->kind) {
        case BindingKind::Slot:
        case BindingKind::Const:
        case BindingKind::Class:
            return obj.o->slots[b->slot];
        case BindingKind::Method: {
            Method* m = traitsOf(obj)->methods[b->slot];
            auto* f = newFunction(m, m->scope);
            f->bound = true;
            f->boundThis = obj;
            return Value::object(f);
        }
        case BindingKind::Accessor:
            if (!b->getter)
                throwError(ErrorType::ReferenceError, 1077, "Illegal read of write-only property " + name.name->utf8
                        + " on " + describeForError(obj) + ".");
            return invoke(b->getter, b->getter->scope, obj, {});
        default:
            break;
        }
    }
    if (name.matchesPublic() && name.name) {
        if (obj.tag == Tag::Object && obj.o->kind == ObjectKind::Array && !n.isIndex) {
            std::uint32_t index;
            if (parseArrayIndex(name.name, index)) {
                auto* a = static_cast<ArrayObject*>(obj.o);
                if (index < a->items.size())
                    return a->items[index];
            }
        }
        if (obj.tag == Tag::Object && obj.o->dyn)
            if (Value* v = obj.o->dyn->find(name.name))
                return *v;
        for (Object* p = protoOf(obj); p; p = p->proto)
            if (p->dyn)
                if (Value* v = p->dyn->find(name.name))
                    return *v;
    }
    // A sealed object has no default value: #1069 for a public name, #1081
    // for an attribute or a name in other namespaces only.
    bool sealed = obj.tag != Tag::Object || !obj.o->dynamic;
    if (sealed)
        throwError(ErrorType::ReferenceError, name.attribute || !name.matchesPublic() ? 1081 : 1069,
            "Property " + nameString(*this, name)->utf8 + " not found on " + describeForError(obj)
                + " and there is no default value.");
    return Value();
}

// A constant is initialised by its own class only: a subclass's constructor
// writing one it inherits is ReferenceError #1074.
void Vm::refuseInheritedConstant(const Value& obj, const Name& n, ClassObject* cls)
{
    if (!cls || !cls->base || !cls->base->instanceTraits || obj.tag != Tag::Object || obj.o == cls || !n.name)
        return;
    Traits* t = traitsOf(obj);
    bool derived = false;
    for (Traits* up = t; up && !derived; up = up->base)
        derived = up == cls->instanceTraits;
    if (!derived)
        return;
    // Slots are laid out base class first.
    const Binding* b = findTrait(t, n);
    if (b && b->kind == BindingKind::Const && b->slot < cls->base->instanceTraits->slots.size())
        throwError(ErrorType::ReferenceError, 1074, "Illegal write to read-only property " + n.name->utf8 + " on "
                + describeForError(obj) + ".");
}

void Vm::setProperty(const Value& obj, const Name& n, const Value& v, bool init)
{
    if (obj.isNullish())
        nullAccess(*this, obj);
    if (std::uint32_t index; vectorNumericName(*this, obj, n, index)) {
        Name element = n;
        element.isIndex = true;
        element.index = index;
        setProperty(obj, element, v, init);
        return;
    }
    if (obj.tag == Tag::Object && n.isIndex && obj.o->kind == ObjectKind::Array
        && static_cast<ArrayObject*>(obj.o)->isVector) {
        auto* a = static_cast<ArrayObject*>(obj.o);
        if (n.index > a->items.size() || (n.index == a->items.size() && a->fixed))
            throwError(ErrorType::RangeError, 1125, "The index " + std::to_string(n.index) + " is out of range "
                    + std::to_string(a->items.size()) + ".");
        Value coerced = coerceTo(v, a->elementType);
        if (n.index == a->items.size()) {
            charge(sizeof(Value));
            a->items.push_back(coerced);
        } else {
            a->items[n.index] = coerced;
        }
        return;
    }
    if (obj.tag == Tag::Object && obj.o->kind >= ObjectKind::ByteArray && setSpecialProperty(obj.o, n, v))
        return;
    if (obj.tag == Tag::Object && n.isIndex && obj.o->kind == ObjectKind::Array) {
        auto* a = static_cast<ArrayObject*>(obj.o);
        if (n.index < a->items.size()) {
            a->items[n.index] = v;
            return;
        }
        // Dense growth within reason; far indexes go to the dynamic table.
        if (n.index < a->items.size() + 1024 * 1024) {
            charge((n.index + 1 - a->items.size()) * sizeof(Value));
            a->items.resize(std::size_t(n.index) + 1);
            a->items[n.index] = v;
            return;
        }
    }
    Name name = n;
    if (name.isIndex && !name.name)
        name.name = intern(std::to_string(name.index));
    Traits* t = traitsOf(obj);
    if (const Binding* b = findTrait(t, name)) {
        switch (b->kind) {
        case BindingKind::Slot:
            setSlot(obj.o, b->slot, v);
            return;
        case BindingKind::Const:
        case BindingKind::Class:
            if (init) {
                setSlot(obj.o, b->slot, v);
                return;
            }
            throwError(ErrorType::ReferenceError, 1074, "Illegal write to read-only property " + name.name->utf8
                    + " on " + describeForError(obj) + ".");
        case BindingKind::Method:
            throwError(ErrorType::ReferenceError, 1037, "Cannot assign to a method " + name.name->utf8 + " on "
                    + describeForError(obj) + ".");
        case BindingKind::Accessor:
            if (!b->setter)
                throwError(ErrorType::ReferenceError, 1074, "Illegal write to read-only property "
                        + name.name->utf8 + " on " + describeForError(obj) + ".");
            invoke(b->setter, b->setter->scope, obj, Args(&v, 1));
            return;
        default:
            break;
        }
    }
    if ((obj.tag != Tag::Object || !obj.o->dynamic) && name.name && name.matchesPublic())
        for (Object* p = protoOf(obj); p; p = p->proto)
            if (p->dyn)
                if (Value* inherited = p->dyn->find(name.name); inherited && inherited->isObject()
                    && inherited->o->kind == ObjectKind::Function)
                    throwError(ErrorType::ReferenceError, 1037, "Cannot assign to a method " + name.name->utf8
                            + " on " + describeForError(obj) + ".");
    if (obj.tag != Tag::Object || !obj.o->dynamic || !name.matchesPublic() || !name.name)
        throwError(ErrorType::ReferenceError, 1056, "Cannot create property " + nameString(*this, name)->utf8
                + " on " + describeForError(obj) + ".");
    if (obj.o->kind == ObjectKind::Array) {
        std::uint32_t index;
        if (parseArrayIndex(name.name, index)) {
            Name indexed = n;
            indexed.isIndex = true;
            indexed.index = index;
            if (index < static_cast<ArrayObject*>(obj.o)->items.size() + 1024 * 1024) {
                setProperty(obj, indexed, v, init);
                return;
            }
        }
    }
    charge(sizeof(DynamicProperties::Entry) + 16);
    obj.o->dynamicProperties().set(name.name, v);
}

bool Vm::deleteProperty(const Value& obj, const Name& n)
{
    if (obj.isNullish())
        nullAccess(*this, obj);
    if (obj.tag != Tag::Object) {
        // A primitive's fixed properties (a String's length) cannot go.
        Name name = n;
        if (name.isIndex && !name.name)
            name.name = intern(std::to_string(name.index));
        if (name.name && findTrait(traitsOf(obj), name))
            throwError(ErrorType::ReferenceError, 1120, "Cannot delete property " + name.name->utf8 + " on "
                    + describeForError(obj) + ".");
        return false;
    }
    Object* o = obj.o;
    if (o->kind >= ObjectKind::ByteArray)
        if (auto special = deleteSpecialProperty(o, n))
            return *special;
    if (n.isIndex && o->kind == ObjectKind::Array) {
        auto* a = static_cast<ArrayObject*>(o);
        if (n.index < a->items.size()) {
            if (n.index + 1 == a->items.size())
                a->items[n.index] = Value();
            else
                a->items[n.index] = Value();
            return true;
        }
    }
    Name name = n;
    if (name.isIndex && !name.name)
        name.name = intern(std::to_string(name.index));
    if (findTrait(o->traits, name))
        return false;
    if (!name.matchesPublic() || !name.name)
        return true;
    // A sealed object has nothing to delete beyond its fixed properties.
    if (!o->dynamic)
        return false;
    if (o->kind == ObjectKind::Array) {
        std::uint32_t index;
        if (parseArrayIndex(name.name, index)) {
            auto* a = static_cast<ArrayObject*>(o);
            if (index < a->items.size())
                a->items[index] = Value();
        }
    }
    if (!o->dyn)
        return true;
    o->dyn->remove(name.name);
    return true;
}

bool Vm::hasOwnProperty(Object* o, const Name& n)
{
    if (o->kind >= ObjectKind::ByteArray)
        if (auto special = hasSpecialProperty(o, n))
            return *special;
    Name name = n;
    if (name.isIndex && !name.name)
        name.name = intern(std::to_string(name.index));
    if (o->kind == ObjectKind::Array) {
        std::uint32_t index = n.index;
        if (n.isIndex || (name.name && parseArrayIndex(name.name, index)))
            if (index < static_cast<ArrayObject*>(o)->items.size())
                return true;
    }
    if (findTrait(o->traits, name))
        return true;
    return name.name && o->dyn && o->dyn->find(name.name);
}

bool Vm::hasProperty(const Value& obj, const Name& n)
{
    // A primitive has no table of its own, so its class's traits and prototype chain answer for
    // it.
    if (obj.tag != Tag::Object) {
        Name name = n;
        if (name.isIndex && !name.name)
            name.name = intern(std::to_string(name.index));
        if (findTrait(traitsOf(obj), name))
            return true;
        for (Object* p = protoOf(obj); p; p = p->proto)
            if (p->dyn && name.name && p->dyn->find(name.name))
                return true;
        return false;
    }
    if (hasOwnProperty(obj.o, n))
        return true;
    Name name = n;
    if (name.isIndex && !name.name)
        name.name = intern(std::to_string(name.index));
    // Traits were covered by hasOwnProperty, and a name that is not public can go no further than
    // them.
    if (!name.name || !name.matchesPublic())
        return false;
    for (Object* p = obj.o->proto; p; p = p->proto)
        if (p->dyn && p->dyn->find(name.name))
            return true;
    return false;
}

Value Vm::callProperty(const Value& obj, const Name& n, Args args, bool)
{
    if (obj.isNullish())
        nullAccess(*this, obj);
    if (isXmlOrList(obj))
        return xml::callOn(*this, obj, n, args);
    Traits* t = traitsOf(obj);
    if (n.name && t) {
        if (const Binding* b = findTrait(t, n); b && b->kind == BindingKind::Method) {
            Method* m = t->methods[b->slot];
            return invoke(m, m->scope, obj, args);
        }
    }
    Value fn = getProperty(obj, n);
    if (!fn.isObject() || (fn.o->kind != ObjectKind::Function && fn.o->kind != ObjectKind::Class))
        throwError(ErrorType::TypeError, 1006, nameString(*this, n)->utf8 + " is not a function.");
    // Primitives stay primitives as `this`.
    return call(fn, obj, args);
}

Value Vm::call(const Value& fn, const Value& self, Args args)
{
    if (!fn.isObject())
        throwError(ErrorType::TypeError, 1006, "value is not a function.");
    if (fn.o->kind == ObjectKind::Function) {
        auto* f = static_cast<FunctionObject*>(fn.o);
        if (f->bound)
            return invoke(f->method, f->scope, f->boundThis, args, f);
        // A closure called without a receiver runs on its global object.
        if (self.isNullish() && f->scope) {
            Scope* outer = f->scope;
            while (outer->parent)
                outer = outer->parent;
            return invoke(f->method, f->scope, outer->object, args, f);
        }
        return invoke(f->method, f->scope, self, args, f);
    }
    if (fn.o->kind == ObjectKind::Class) {
        auto* c = static_cast<ClassObject*>(fn.o);
        if (c->call)
            return c->call(*this, c, args);
        // A class called as a function converts its argument.
        if (args.size() != 1)
            throwError(ErrorType::ArgumentError, 1112, "Argument count mismatch on class coercion.  Expected 1, got "
                    + std::to_string(args.size()) + ".");
        return coerceTo(args[0], c);
    }
    throwError(ErrorType::TypeError, 1006, "value is not a function.");
}

Value Vm::construct(const Value& ctor, Args args)
{
    if (ctor.isObject() && ctor.o->kind == ObjectKind::Class)
        return constructClass(static_cast<ClassObject*>(ctor.o), args);
    if (ctor.isObject() && ctor.o->kind == ObjectKind::Function) {
        auto* f = static_cast<FunctionObject*>(ctor.o);
        if (f->bound)
            throwError(ErrorType::TypeError, 1064, "Cannot call method " + f->method->name + " as constructor.");
        if (f->method->native && !f->method->constructible)
            throwError(ErrorType::TypeError, 1007, "Instantiation attempted on a non-constructor.");
        Object* o = newObject();
        Value proto = getProperty(ctor, publicName("prototype"));
        if (proto.isObject())
            o->proto = proto.o;
        Value result = invoke(f->method, f->scope, Value::object(o), args, f);
        if (result.isObject())
            return result;
        return Value::object(o);
    }
    throwError(ErrorType::TypeError, 1007, "Instantiation attempted on a non-constructor.");
}

Object* Vm::makeInstance(ClassObject* cls)
{
    Object* o = nullptr;
    // The nearest class in the base chain with a factory supplies the storage, so a script class
    // extending a native one gets the native layout. The factory receives cls, the class being
    // built, not the ancestor that owns it.
    for (ClassObject* c = cls; c && !o; c = c->base)
        if (c->factory)
            o = c->factory(*this, cls);
    if (!o)
        o = allocate<Object>();
    // These are set after the factory has run and overwrite whatever it chose.
    o->klass = cls;
    o->traits = cls->instanceTraits;
    o->proto = cls->prototype;
    o->dynamic = !cls->sealedInstances;
    const auto& slots = cls->instanceTraits->slots;
    o->slots.resize(slots.size());
    // Slots line up by index with the traits' slot list, so the slot numbers in bindings can be
    // used on the object directly. All hold their initial values before the constructor runs.
    for (std::size_t i = 0; i < slots.size(); ++i)
        o->slots[i] = slots[i].initial;
    charge(slots.size() * sizeof(Value));
    return o;
}

Value Vm::constructClass(ClassObject* cls, Args args)
{
    if (cls->isInterface)
        throwError(ErrorType::TypeError, 1007, "Instantiation attempted on a non-constructor.");
    if (cls->notConstructible)
        throwError(ErrorType::TypeError, 1076, cls->name->utf8 + " is not a constructor.");
    // new Object(v) is v for anything but null and undefined.
    if (cls == objectClass && !args.empty() && !args[0].isNullish())
        return args[0];
    if (cls == functionClass)
        return cls->call(*this, cls, args);
    // Primitive classes construct primitives (new Number(5) is a Number).
    if (cls->call && (cls == intClass || cls == uintClass || cls == numberClass || cls == stringClass
                         || cls == booleanClass))
        return cls->call(*this, cls, args);
    Object* o = makeInstance(cls);
    Value self = Value::object(o);
    if (cls->init)
        invoke(cls->init, cls->init->scope, self, args);
    return self;
}

bool Vm::isInstanceOf(const Value& v, ClassObject* cls)
{
    if (!cls)
        return true;
    if (cls == objectClass)
        return !v.isNullish();
    if (v.isNumber()) {
        if (cls == numberClass)
            return true;
        double d = v.asDouble();
        if (cls == intClass)
            return d == std::trunc(d) && d >= -2147483648.0 && d <= 2147483647.0 && !(d == 0 && std::signbit(d));
        if (cls == uintClass)
            return d == std::trunc(d) && d >= 0 && d <= 4294967295.0 && !(d == 0 && std::signbit(d));
        return false;
    }
    ClassObject* c = classOf(v);
    for (; c; c = c->base) {
        if (c == cls)
            return true;
        for (ClassObject* i : c->interfaces)
            if (i == cls)
                return true;
    }
    // Vectors of objects (any element type but int, uint and Number, which
    // have their own storage) are kinds of Vector.<*>.
    if (v.isObject() && v.o->kind == ObjectKind::Array && static_cast<ArrayObject*>(v.o)->isVector) {
        ClassObject* element = static_cast<ArrayObject*>(v.o)->elementType;
        if (element == intClass || element == uintClass || element == numberClass)
            return false;
        auto any = vectorClasses.find(nullptr);
        return any != vectorClasses.end() && any->second == cls;
    }
    return false;
}

bool Vm::instanceOfProto(const Value& v, const Value& ctor)
{
    if (!ctor.isObject())
        throwError(ErrorType::TypeError, 1040, "The right-hand side of instanceof must be a class or function.");
    Value proto;
    if (ctor.o->kind == ObjectKind::Class)
        proto = Value::object(static_cast<ClassObject*>(ctor.o)->prototype);
    else if (ctor.o->kind == ObjectKind::Function)
        proto = getProperty(ctor, publicName("prototype"));
    else
        throwError(ErrorType::TypeError, 1040, "The right-hand side of instanceof must be a class or function.");
    // A function whose prototype is not an object has no instances, which is an answer rather than
    // an error.
    if (!proto.isObject())
        return false;
    // Prototypes are compared by identity, starting at the value's prototype and not at the value
    // itself. Giving a function a new prototype therefore changes the answer for objects made
    // earlier.
    for (Object* p = protoOf(v); p; p = p->proto)
        if (p == proto.o)
            return true;
    return false;
}

Value Vm::coerceTo(const Value& v, ClassObject* cls)
{
    if (!cls)
        return v;
    // The primitive types come before the null test because they convert null and undefined to
    // values of their own. String differs: both become null.
    if (cls == intClass)
        return Value::integer(toInt32(v));
    if (cls == uintClass)
        return Value::uinteger(toUint32(v));
    if (cls == numberClass)
        return Value::number(toNumber(v));
    if (cls == booleanClass)
        return Value::boolean(toBoolean(v));
    if (cls == stringClass)
        return v.isNullish() ? Value::null() : Value::string(toString(v));
    // For the remaining classes undefined turns into null, so a typed variable does not hold
    // undefined.
    if (v.isNullish())
        return Value::null();
    if (cls == objectClass || isInstanceOf(v, cls))
        return v;
    throwError(ErrorType::TypeError, 1034, "Type Coercion failed: cannot convert " + describeForError(v)
            + "@00000000000 to " + cls->qualifiedName() + ".");
}

ClassObject* Vm::resolveType(AbcUnit& unit, std::uint32_t mn)
{
    // Index 0 means no declared type, and the null returned makes coerceTo pass values through
    // unchanged.
    if (mn == 0)
        return nullptr;
    auto it = unit.typeCache.find(mn);
    if (it != unit.typeCache.end())
        return it->second;
    const AbcMultiname& m = unit.file.multinames[mn];
    ClassObject* found = nullptr;
    if (m.kind == MultinameKind::TypeName) {
        // For Vector.<T> the base name and T are each resolved by this same method, so nested
        // vectors work. An untyped T resolves to null.
        ClassObject* base = resolveType(unit, m.name);
        if (base == vectorClass && m.typeParams.size() == 1)
            found = vectorClassFor(*this, resolveType(unit, m.typeParams[0]));
    } else if (m.kind == MultinameKind::QName || m.kind == MultinameKind::Multiname) {
        Value* none = nullptr;
        Name n = resolveName(unit, mn, none);
        Object* holder = nullptr;
        if (auto def = findDefinition(n, &holder); def && def->isObject() && def->o->kind == ObjectKind::Class)
            found = static_cast<ClassObject*>(def->o);
        else if (n.name && n.name->utf8 == "void")
            found = nullptr;
        else if (!def)
            throwError(ErrorType::ReferenceError, 1014, "Class " + (n.name ? n.name->utf8 : "*") + " could not be found.");
    }
    // Null results are cached as well. A failed lookup has thrown before this line, so it is tried
    // again next time.
    unit.typeCache[mn] = found;
    return found;
}

Value Vm::coerceToMultiname(const Value& v, AbcUnit& unit, std::uint32_t mn)
{
    return coerceTo(v, resolveType(unit, mn));
}

// Enumeration: indexes 1..n walk the array part, then the dynamic table.
namespace {

// What for-in visits before the dynamic properties: an array's elements, a
// QName's two names.
const char* const qnameEnumerable[2] = { "uri", "localName" };

std::uint32_t fixedEnumerableCount(Object* o)
{
    if (o->kind == ObjectKind::Array)
        return std::uint32_t(static_cast<ArrayObject*>(o)->items.size());
    if (o->kind == ObjectKind::QName)
        return 2;
    return 0;
}

}

std::uint32_t Vm::nextIndex(const Value& obj, std::uint32_t index)
{
    if (obj.tag != Tag::Object)
        return 0;
    Object* o = obj.o;
    if (o->kind == ObjectKind::Xml || o->kind == ObjectKind::XmlList)
        return index < xml::itemsOf(o).size() ? index + 1 : 0;
    std::uint32_t arrayCount = fixedEnumerableCount(o);
    std::uint32_t i = index;
    while (i < arrayCount) {
        return i + 1;
    }
    std::uint32_t dynCount = o->dyn ? std::uint32_t(o->dyn->entries.size()) : 0;
    for (std::uint32_t k = i - arrayCount; k < dynCount; ++k) {
        const auto& e = o->dyn->entries[k];
        if (!e.deleted && e.enumerable)
            return arrayCount + k + 1;
    }
    if (o->kind == ObjectKind::Dictionary) {
        auto* d = static_cast<DictionaryObject*>(o);
        for (std::uint32_t k = std::max(i, arrayCount + dynCount) - arrayCount - dynCount; k < d->entries.size(); ++k)
            if (d->entries[k].key)
                return arrayCount + dynCount + k + 1;
    }
    return 0;
}

Value Vm::nameAt(const Value& obj, std::uint32_t index)
{
    if (obj.tag != Tag::Object || index == 0)
        return Value();
    Object* o = obj.o;
    if (o->kind == ObjectKind::Xml || o->kind == ObjectKind::XmlList)
        return Value::string(toString(Value::uinteger(index - 1)));
    std::uint32_t arrayCount = fixedEnumerableCount(o);
    if (o->kind == ObjectKind::QName && index <= arrayCount)
        return Value::string(intern(qnameEnumerable[index - 1]));
    // Index names come back as numbers, as the reference keeps them.
    if (index <= arrayCount)
        return Value::uinteger(index - 1);
    std::uint32_t k = index - arrayCount - 1;
    if (o->dyn && k < o->dyn->entries.size()) {
        String* name = o->dyn->entries[k].name;
        std::uint32_t asIndex;
        if (parseArrayIndex(name, asIndex) && asIndex <= 0x7FFFFFFF)
            return Value::uinteger(asIndex);
        return Value::string(name);
    }
    if (o->kind == ObjectKind::Dictionary) {
        auto* d = static_cast<DictionaryObject*>(o);
        k -= o->dyn ? std::uint32_t(o->dyn->entries.size()) : 0;
        if (k < d->entries.size())
            return Value::object(d->entries[k].key);
    }
    return Value();
}

Value Vm::valueAt(const Value& obj, std::uint32_t index)
{
    if (obj.tag != Tag::Object || index == 0)
        return Value();
    Object* o = obj.o;
    if (o->kind == ObjectKind::Xml || o->kind == ObjectKind::XmlList) {
        auto items = xml::itemsOf(o);
        return index <= items.size() ? Value::object(items[index - 1]) : Value();
    }
    std::uint32_t arrayCount = fixedEnumerableCount(o);
    if (o->kind == ObjectKind::QName && index <= arrayCount)
        return getProperty(obj, publicName(qnameEnumerable[index - 1]));
    if (index <= arrayCount)
        return static_cast<ArrayObject*>(o)->items[index - 1];
    std::uint32_t k = index - arrayCount - 1;
    if (o->dyn && k < o->dyn->entries.size())
        return o->dyn->entries[k].value;
    if (o->kind == ObjectKind::Dictionary) {
        auto* d = static_cast<DictionaryObject*>(o);
        k -= o->dyn ? std::uint32_t(o->dyn->entries.size()) : 0;
        if (k < d->entries.size())
            return d->entries[k].value;
    }
    return Value();
}

}
