// Classes and the domain: native classes, classes made by `newclass` from
// an ABC file (their traits laid out after their base class's), scripts
// whose initialisation runs when one of their definitions is first needed,
// and the errors the virtual machine throws.

#include "Vm.h"
#include "display/Display.h"

#include <velmora/swf/avm2/AbcParser.h>

#include <cmath>

namespace velmora::swf::avm2 {


// The order of these steps matters. emptyString must exist before m_publicNs, which uses it as its
// URI, and both m_publicNs and m_as3Ns must exist before installBuiltins, because helpers such as
// addInstanceMethod and addGetter key their bindings by them.
Vm::Vm(Avm2Host& host, const Avm2Limits& limits)
    : m_host(host)
    , m_limits(limits)
{
    // 1 << 18 gives 262,144 entries, set up once here before anything can run.
    stack.resize(1u << 18);
    emptyString = intern("");
    m_publicNs = namespaceOf(NamespaceKind::Namespace, emptyString);
    m_publicNs->publicLike = true;
    m_as3Ns = namespaceOf(NamespaceKind::Namespace, intern("http://adobe.com/AS3/2006/builtin"));
    m_as3Ns->publicLike = true;
    installBuiltins();
}

// Cells are deleted in list order whatever still points at them, so a cell's destructor must not
// count on another cell being alive.
Vm::~Vm()
{
    // Set before the loop, so that any display code running while the cells go can see that the VM
    // is closing.
    if (display)
        display->closing = true;
    for (Cell* c : m_cells)
        delete c;
}

void Vm::installBuiltins()
{
    m_builtinGlobal = allocate<Object>();
    m_builtinGlobal->kind = ObjectKind::Global;
    m_builtinGlobal->traits = newTraits();
    installObjectClass(*this);
    installClassClass(*this);
    installFunctionClass(*this);
    // The first classes were made before Class and Function existed.
    for (auto& [name, cls] : classesByName) {
        cls->klass = classClass;
        cls->proto = classClass->prototype;
    }
    if (objectClass->prototype->dyn)
        for (auto& e : objectClass->prototype->dyn->entries)
            if (e.value.isObject() && e.value.o->kind == ObjectKind::Function) {
                e.value.o->klass = functionClass;
                e.value.o->proto = functionClass->prototype;
                e.value.o->traits = functionClass->instanceTraits;
            }
    installArrayClass(*this);
    installStringClass(*this);
    installNumberClass(*this);
    installIntClass(*this);
    installUintClass(*this);
    installBooleanClass(*this);
    installMathClass(*this);
    installDateClass(*this);
    installRegExpClass(*this);
    installVectorClass(*this);
    installErrorClasses(*this);
    installNamespaceClass(*this);
    installGlobalFunctions(*this);
    installByteArrayClass(*this);
    installApplicationDomainClass(*this);
    installDictionaryClass(*this);
    installQNameClass(*this);
    installXmlClass(*this);
    installXmlListClass(*this);
    installJsonClass(*this);
    installDisplayClasses(*this);
}

// Looks up the key that defineNativeClass stored: the bare name for a class without a package,
// otherwise "package::name". An unknown name gives nullptr.
ClassObject* Vm::builtinClass(const std::string& name)
{
    auto it = classesByName.find(name);
    return it == classesByName.end() ? nullptr : it->second;
}

// Adds one slot description to the traits and one value to the global, so both lists must be
// equally long on entry: with 5 slots in each, the new binding gets index 5. Defining a name twice
// points the binding at the newer slot and leaves the older value in place. findDefinition asks
// this global first, so these names win over those of loaded files.
void Vm::defineGlobal(const std::string& package, const std::string& name, const Value& v)
{
    Ns* ns = namespaceOf(NamespaceKind::Package, intern(package));
    Traits* t = m_builtinGlobal->traits;
    Binding b;
    b.kind = BindingKind::Const;
    b.slot = std::uint32_t(t->slots.size());
    t->slots.push_back({});
    t->bindings[Traits::key(ns, intern(name))] = b;
    t->names.emplace_back(ns, intern(name));
    m_builtinGlobal->slots.push_back(v);
}

// Builds the class object, its instance traits and its prototype, then registers it both in
// classesByName and as a global. It copes with objectClass and classClass still being null, as
// they are while the first classes are made; installBuiltins fills in klass and proto later.
ClassObject* Vm::defineNativeClass(const std::string& package, const std::string& name, ClassObject* base,
    NativeFactory factory, NativeCall callFn, bool sealed)
{
    auto* cls = allocate<ClassObject>();
    cls->kind = ObjectKind::Class;
    cls->dynamic = true;
    cls->name = intern(name);
    cls->ns = namespaceOf(NamespaceKind::Package, intern(package));
    cls->base = base;
    cls->factory = factory;
    cls->call = callFn;
    cls->sealedInstances = sealed;
    cls->instanceTraits = newTraits();
    // The base's traits are copied as they stand now, which keeps inherited slot and method
    // indexes the same in the subclass. A member added to the base later does not appear in this
    // copy, so a base should be complete before classes derive from it.
    if (base) {
        *cls->instanceTraits = *base->instanceTraits;
        cls->instanceTraits->base = base->instanceTraits;
    }
    cls->traits = newTraits();
    if (classClass)
        cls->traits->bindings = classClass->instanceTraits->bindings;
    cls->klass = classClass;
    cls->proto = classClass ? classClass->prototype : nullptr;
    cls->prototype = allocate<Object>();
    cls->prototype->klass = objectClass;
    // While objectClass is still null, the prototype borrows the instance traits of the class
    // being made.
    cls->prototype->traits = objectClass ? objectClass->instanceTraits : cls->instanceTraits;
    // Chaining to the base's prototype lets a lookup that follows proto reach inherited prototype
    // members. Without a base the chain ends here.
    cls->prototype->proto = base ? base->prototype : nullptr;
    cls->prototype->dynamicProperties().set(intern("constructor"), Value::object(cls), false);
    classesByName[package.empty() ? name : package + "::" + name] = cls;
    defineGlobal(package, name, Value::object(cls));
    return cls;
}

FunctionObject* Vm::addMethod(Object* target, const std::string& name, NativeFn fn, std::uint32_t length,
    std::uint32_t required)
{
    FunctionObject* f = nativeFunction(name, fn, length);
    f->method->required = required;
    target->dynamicProperties().set(intern(name), Value::object(f), false);
    return f;
}

// The binding holds an index into the traits' method table, so it is taken from the size before
// the push: the first method of an empty table gets 0. Classes already derived from cls keep their
// own copy and do not get the method.
void Vm::addInstanceMethod(ClassObject* cls, const std::string& name, NativeFn fn, std::uint32_t length)
{
    Traits* t = cls->instanceTraits;
    String* n = intern(name);
    Binding b;
    b.kind = BindingKind::Method;
    b.slot = std::uint32_t(t->methods.size());
    t->methods.push_back(newNativeMethod(name, fn, length));
    t->bindings[Traits::key(m_publicNs, n)] = b;
    t->names.emplace_back(m_publicNs, n);
}

void Vm::addPrototypeMethod(ClassObject* cls, const std::string& name, NativeFn fn, std::uint32_t length)
{
    addMethod(cls->prototype, name, fn, length);
}

namespace {

// Accessor bindings carry their getter and setter directly and use no slot or method index. An
// existing binding with the same key is replaced whole, both halves together.
void addAccessor(Vm& vm, Traits* t, Ns* ns, String* name, Method* getter, Method* setter)
{
    Binding b;
    b.kind = BindingKind::Accessor;
    b.getter = getter;
    b.setter = setter;
    t->bindings[Traits::key(ns, name)] = b;
    t->names.emplace_back(ns, name);
    (void)vm;
}

}

// One pair of Methods is bound under the public and the AS3 namespace, so either way of naming the
// property runs the same code. A null setter leaves the binding without one.
void Vm::addGetter(ClassObject* cls, const std::string& name, NativeFn getter, NativeFn setter)
{
    Method* g = newNativeMethod(name, getter, 0);
    Method* s = setter ? newNativeMethod(name, setter, 1) : nullptr;
    addAccessor(*this, cls->instanceTraits, m_publicNs, intern(name), g, s);
    addAccessor(*this, cls->instanceTraits, m_as3Ns, intern(name), g, s);
}

void Vm::addStaticGetter(ClassObject* cls, const std::string& name, NativeFn getter)
{
    addAccessor(*this, cls->traits, m_publicNs, intern(name), newNativeMethod(name, getter, 0), nullptr);
}

void Vm::addStaticAccessor(ClassObject* cls, const std::string& name, NativeFn getter, NativeFn setter)
{
    addAccessor(*this, cls->traits, m_publicNs, intern(name), newNativeMethod(name, getter, 0),
        setter ? newNativeMethod(name, setter, 1) : nullptr);
}

// Describes the constant in the target's traits and keeps its value in the target's slots. The
// index comes from target->slots, so both slot lists must be equally long beforehand. The traits
// are changed in place, so the target needs traits of its own; otherwise other objects sharing
// them would get the binding without the value.
void Vm::addConstant(Object* target, const std::string& name, const Value& v)
{
    Traits* t = target->traits;
    Binding b;
    b.kind = BindingKind::Const;
    b.slot = std::uint32_t(target->slots.size());
    t->slots.push_back({});
    t->bindings[Traits::key(m_publicNs, intern(name))] = b;
    t->names.emplace_back(m_publicNs, intern(name));
    target->slots.push_back(v);
}

// The script's error object is made by running the constructor of the class at the index of type,
// with the full text and the number as arguments. Number 1110 with message "x" gives the text
// "Error #1110: x".
Value Vm::makeError(ErrorType type, int number, const std::string& message)
{
    ClassObject* cls = errorClasses[int(type)];
    std::string text = "Error #" + std::to_string(number) + ": " + message;
    Value args[2] = { str(text), Value::integer(number) };
    // The error of a call too deep gets a few calls of room to be made.
    struct Headroom {
        Vm& vm;
        explicit Headroom(Vm& v) : vm(v) { vm.depthAllowance += 8; }
        // As a destructor this also runs when the constructor throws, so the extra depth cannot
        // leak into later calls.
        ~Headroom() { vm.depthAllowance -= 8; }
    } headroom(*this);
    return constructClass(cls, Args(args, 2));
}

void Vm::throwNamedError(const std::string& qualifiedClass, int number, const std::string& message)
{
    ClassObject* cls = builtinClass(qualifiedClass);
    if (!cls)
        throwError(ErrorType::Error, number, message);
    Value args[2] = { str("Error #" + std::to_string(number) + ": " + message), Value::integer(number) };
    throw Thrown { constructClass(cls, Args(args, 2)) };
}

// Throws a Thrown carrying the error object and never returns normally. If making the error
// throws, that exception leaves instead.
void Vm::throwError(ErrorType type, int number, const std::string& message)
{
    throw Thrown { makeError(type, number, message) };
}

// Turns a value no one caught into text for the host. An error object supplies its own text;
// anything else is wrapped, so a thrown string "x" becomes "Error: Error #1001: uncaught
// exception: x".
void Vm::reportUncaught(const Value& v)
{
    std::string text;
    try {
        if (v.isObject() && isInstanceOf(v, errorClasses[0])) {
            text = toString(v)->utf8;
        } else {
            text = "Error: Error #1001: uncaught exception: " + toString(v)->utf8;
        }
    } catch (...) {
        // Converting the value to a string may itself throw, and a fixed text is used then, so the
        // host is told something in either case.
        text = "Error: uncaught exception";
    }
    m_host.uncaughtError(text);
}

void Vm::checkTime()
{
    // Reset before the early return, so the countdown starts afresh even when no run is being
    // timed.
    timeCheckCountdown = 100000;
    if (!m_inRun)
        return;
    // steady_clock does not jump when the system time is changed, so the measured run length stays
    // true.
    auto elapsed = std::chrono::steady_clock::now() - m_runStart;
    if (std::chrono::duration<double>(elapsed).count() > m_limits.maxRunSeconds)
        throw Abort { "Error: Error #1502: A script has executed for longer than the default timeout period of 15 seconds." };
}

// Turns a constant recorded in the file into a value, picking the pool by its kind. Strings come
// from unit.strings, already interned by loadAbc.
Value Vm::defaultValue(AbcUnit& unit, const AbcConstant& c)
{
    const AbcFile& f = unit.file;
    switch (c.kind) {
    case ConstantKind::Int: return Value::integer(f.ints[c.index]);
    case ConstantKind::UInt: return Value::uinteger(f.uints[c.index]);
    case ConstantKind::Double: return Value::number(f.doubles[c.index]);
    case ConstantKind::Utf8: return Value::string(unit.strings[c.index]);
    case ConstantKind::True: return Value::boolean(true);
    case ConstantKind::False: return Value::boolean(false);
    case ConstantKind::Null: return Value::null();
    case ConstantKind::Undefined: return Value();
    // The remaining kinds are taken as namespaces. Index 0 yields undefined; any other index gets
    // a fresh namespace object around the unit's Ns, so two calls give two objects for one
    // namespace.
    default: {
        if (c.index == 0)
            return Value();
        auto* nsObj = allocate<NamespaceObject>();
        nsObj->kind = ObjectKind::Namespace;
        nsObj->ns = unit.namespaces[c.index];
        nsObj->klass = namespaceClass;
        nsObj->traits = namespaceClass->instanceTraits;
        nsObj->proto = namespaceClass->prototype;
        nsObj->dynamic = false;
        return Value::object(nsObj);
    }
    }
}

namespace {

// The value a slot of this declared type starts with.
Value typeDefault(Vm& vm, AbcUnit& unit, std::uint32_t typeName)
{
    // Type index 0 means no declared type, so the slot starts undefined, just as it does for "*"
    // below.
    if (typeName == 0)
        return Value();
    const AbcMultiname& m = unit.file.multinames[typeName];
    if (m.kind != MultinameKind::QName)
        return Value::null();
    const std::string& n = unit.strings[m.name]->utf8;
    const std::string& uri = unit.namespaces[m.ns]->uri->utf8;
    // The built-in types are matched only under an empty URI. A class named int in some package is
    // therefore an ordinary class type and starts as null.
    if (!uri.empty())
        return Value::null();
    if (n == "int" || n == "uint")
        return Value::integer(0);
    if (n == "Number")
        return Value::number(std::nan(""));
    if (n == "Boolean")
        return Value::boolean(false);
    if (n == "*")
        return Value();
    (void)vm;
    return Value::null();
}

}

// Starts from a copy of the base's traits and adds the file's traits in two stages: first each
// slot-like trait gets an index, then the bindings are made. Inherited indexes are unchanged, so
// code working with the base's layout also fits the derived one. Methods and accessors are given
// the scope passed in, which is written to the unit's shared Method.
Traits* Vm::buildTraits(AbcUnit& unit, const std::vector<AbcTrait>& traits, Traits* base, Scope* scope,
    ClassObject* owner, Ns* protectedNs, Ns* baseProtectedNs)
{
    Traits* t = newTraits();
    if (base) {
        *t = *base;
        t->base = base;
        // Inherited protected members are reached by this class's protected
        // namespace too.
        if (protectedNs && baseProtectedNs && protectedNs != baseProtectedNs)
            for (auto [ns, name] : base->names)
                if (ns == baseProtectedNs)
                    if (const Binding* b = base->find(ns, name)) {
                        // The alias repeats the same binding, so it leads to the same slot or
                        // method entry. When this class overrides a protected method, the override
                        // is found through this key and replaces the shared table entry, and calls
                        // through the base's namespace reach it too.
                        t->bindings[Traits::key(protectedNs, name)] = *b;
                        t->names.emplace_back(protectedNs, name);
                    }
    }
    // Measured after the copy, so it counts the inherited slots; new slots must come after them.
    std::size_t baseSlots = t->slots.size();
    // Slot numbers the file gives are kept (code reaches slots by them);
    // traits without one, or with one that is taken or out of reason, get
    // the free places after.
    std::vector<std::size_t> slotIndex(traits.size(), 0);
    std::vector<bool> taken;
    auto isSlot = [](const AbcTrait& tr) {
        return tr.kind == TraitKind::Slot || tr.kind == TraitKind::Const || tr.kind == TraitKind::Class
            || tr.kind == TraitKind::Function;
    };
    std::vector<bool> placed(traits.size(), false);
    for (std::size_t i = 0; i < traits.size(); ++i) {
        const AbcTrait& tr = traits[i];
        // File slot ids start at 1, and 0 means none was given. The upper bound keeps a huge id
        // from making the table huge. With 3 base slots and 2 traits, ids 4 and 5 are kept, while
        // 2 (inherited) and 6 (too high) fall through to the second pass.
        if (!isSlot(tr) || tr.slotId == 0 || tr.slotId - 1 < baseSlots || tr.slotId > baseSlots + traits.size())
            continue;
        // Positions in taken are relative to the first new slot: with 3 base slots, id 5 gives
        // position 1 and final index 4.
        std::size_t at = tr.slotId - 1 - baseSlots;
        if (at >= taken.size())
            taken.resize(at + 1, false);
        // The first trait to claim an id keeps it; a duplicate stays unplaced and gets a free
        // position below.
        if (taken[at])
            continue;
        taken[at] = true;
        slotIndex[i] = tr.slotId - 1;
        placed[i] = true;
    }
    // This pass must follow the first, or a trait without an id could take a place another one
    // asks for. In the example with 3 base slots, id 5 holds position 1, so a trait without an id
    // gets position 0 and index 3. nextFree never moves back, as the positions before it are all
    // taken.
    std::size_t nextFree = 0;
    for (std::size_t i = 0; i < traits.size(); ++i) {
        if (!isSlot(traits[i]) || placed[i])
            continue;
        while (nextFree < taken.size() && taken[nextFree])
            ++nextFree;
        if (nextFree >= taken.size())
            taken.resize(nextFree + 1, false);
        taken[nextFree] = true;
        slotIndex[i] = baseSlots + nextFree;
    }
    // Grown before the main loop, which writes to t->slots by index and holds references into it.
    if (t->slots.size() < baseSlots + taken.size())
        t->slots.resize(baseSlots + taken.size());
    for (std::size_t traitIndex = 0; traitIndex < traits.size(); ++traitIndex) {
        const AbcTrait& trait = traits[traitIndex];
        const AbcMultiname& mn = unit.file.multinames[trait.name];
        Ns* ns = unit.namespaces[mn.ns];
        String* name = unit.strings[mn.name];
        std::uint64_t key = Traits::key(ns, name);
        switch (trait.kind) {
        case TraitKind::Slot:
        case TraitKind::Const:
        case TraitKind::Class:
        case TraitKind::Function: {
            std::size_t index = slotIndex[traitIndex];
            SlotInfo& info = t->slots[index];
            // The slot keeps pointers into the unit and its multinames, so the unit must outlive
            // these traits and its multiname table must not be changed.
            info.unit = &unit;
            if (trait.kind == TraitKind::Slot || trait.kind == TraitKind::Const) {
                if (trait.typeName)
                    info.type = &unit.file.multinames[trait.typeName];
                // Kind Undefined with index 0 means the file gave no value, so the declared type
                // decides: a plain int variable starts at 0, an untyped one undefined.
                info.initial = trait.value.kind == ConstantKind::Undefined && trait.value.index == 0
                    ? typeDefault(*this, unit, trait.typeName)
                    : defaultValue(unit, trait.value);
            } else if (trait.kind == TraitKind::Function) {
                Method* m = unit.methods[trait.index];
                // Function traits become function objects at once, closing over the scope passed
                // in.
                info.initial = Value::object(newFunction(m, scope));
            }
            Binding b;
            b.kind = trait.kind == TraitKind::Slot ? BindingKind::Slot
                : trait.kind == TraitKind::Class   ? BindingKind::Class
                : trait.kind == TraitKind::Const   ? BindingKind::Const
                                                   : BindingKind::Slot;
            b.slot = std::uint32_t(index);
            t->bindings[key] = b;
            t->names.emplace_back(ns, name);
            break;
        }
        case TraitKind::Method: {
            Method* m = unit.methods[trait.index];
            m->scope = scope;
            if (m->name.empty())
                m->name = name->utf8;
            auto it = t->bindings.find(key);
            // An inherited method with the same key is overridden by replacing its entry in this
            // copy's method table. If the base has it at index 2, it stays at index 2 here, and
            // the base's own table is untouched. A new name is added at the end.
            if (it != t->bindings.end() && it->second.kind == BindingKind::Method) {
                t->methods[it->second.slot] = m;
            } else {
                Binding b;
                b.kind = BindingKind::Method;
                b.slot = std::uint32_t(t->methods.size());
                t->methods.push_back(m);
                t->bindings[key] = b;
                t->names.emplace_back(ns, name);
            }
            break;
        }
        case TraitKind::Getter:
        case TraitKind::Setter: {
            Method* m = unit.methods[trait.index];
            m->scope = scope;
            auto it = t->bindings.find(key);
            // A getter and its setter arrive as separate traits, and the second one finds the
            // binding made by the first. An inherited accessor is found in the same way, so a
            // class overriding only the getter keeps the base's setter. A binding of another kind
            // is replaced.
            if (it == t->bindings.end() || it->second.kind != BindingKind::Accessor) {
                Binding b;
                b.kind = BindingKind::Accessor;
                it = t->bindings.insert_or_assign(key, b).first;
                t->names.emplace_back(ns, name);
            }
            if (trait.kind == TraitKind::Getter)
                it->second.getter = m;
            else
                it->second.setter = m;
            break;
        }
        }
    }
    // Slots left empty by sparse numbering stay undefined.
    (void)owner;
    return t;
}

// An interface names its methods in its own namespace; a class implements
// them with public methods of the same local names, which calls through the
// interface's type reach under the interface's names too.
void Vm::bindInterfaceNames(ClassObject* cls)
{
    Traits* t = cls->instanceTraits;
    for (ClassObject* iface : cls->interfaces) {
        if (!iface->instanceTraits)
            continue;
        for (const auto& [ns, name] : iface->instanceTraits->names) {
            if (ns == m_publicNs || t->bindings.count(Traits::key(ns, name)))
                continue;
            if (const Binding* impl = t->find(m_publicNs, name))
                t->bindings[Traits::key(ns, name)] = *impl;
        }
    }
}

ClassObject* Vm::newClass(AbcUnit& unit, std::uint32_t index, ClassObject* base, Scope* outer)
{
    const AbcInstance& inst = unit.file.instances[index];
    const AbcClass& info = unit.file.classes[index];
    const AbcMultiname& mn = unit.file.multinames[inst.name];
    auto* cls = allocate<ClassObject>();
    cls->kind = ObjectKind::Class;
    cls->dynamic = true;
    cls->name = unit.strings[mn.name];
    cls->ns = unit.namespaces[mn.ns];
    cls->base = base;
    cls->klass = classClass;
    cls->proto = classClass->prototype;
    cls->isInterface = inst.flags & ClassInterface;
    cls->isFinal = inst.flags & ClassFinal;
    cls->sealedInstances = inst.flags & ClassSealed;
    if (base && base->isFinal)
        throwError(ErrorType::VerifyError, 1103, "Class " + cls->qualifiedName() + " cannot extend final base class.");
    if (base && base->isInterface)
        throwError(ErrorType::VerifyError, 1110, "Class " + cls->qualifiedName() + " cannot extend " + base->qualifiedName() + ".");
    for (std::uint32_t i : inst.interfaces) {
        Value* none = nullptr;
        Name n = resolveName(unit, i, none);
        if (auto def = findDefinition(n); def && def->isObject() && def->o->kind == ObjectKind::Class) {
            auto* iface = static_cast<ClassObject*>(def->o);
            cls->interfaces.push_back(iface);
            for (ClassObject* more : iface->interfaces)
                cls->interfaces.push_back(more);
        }
    }
    if (base)
        for (ClassObject* i : base->interfaces)
            cls->interfaces.push_back(i);
    // Methods of the class see the scopes around `newclass` and the class.
    auto* scope = allocate<Scope>();
    scope->parent = outer;
    scope->object = Value::object(cls);
    cls->scope = scope;
    Ns* protectedNs = inst.protectedNs ? unit.namespaces[inst.protectedNs] : nullptr;
    Ns* baseProtectedNs = nullptr;
    if (base && base->instanceTraits)
        baseProtectedNs = base->ns ? nullptr : nullptr;
    if (base)
        for (auto& u : m_units)
            for (std::size_t k = 0; k < u->classes.size(); ++k)
                if (u->classes[k] == base && u->file.instances[k].protectedNs)
                    baseProtectedNs = u->namespaces[u->file.instances[k].protectedNs];
    cls->instanceTraits = buildTraits(unit, inst.traits, base ? base->instanceTraits : nullptr, scope, cls,
        protectedNs, baseProtectedNs);
    if (!cls->isInterface)
        bindInterfaceNames(cls);
    cls->traits = buildTraits(unit, info.traits, nullptr, scope, cls, nullptr, nullptr);
    for (auto& [key, binding] : classClass->instanceTraits->bindings)
        cls->traits->bindings.emplace(key, binding);
    cls->slots.resize(cls->traits->slots.size());
    for (std::size_t i = 0; i < cls->slots.size(); ++i)
        cls->slots[i] = cls->traits->slots[i].initial;
    cls->prototype = allocate<Object>();
    cls->prototype->klass = objectClass;
    cls->prototype->traits = objectClass->instanceTraits;
    cls->prototype->proto = base ? base->prototype : objectClass->prototype;
    cls->prototype->dynamicProperties().set(intern("constructor"), Value::object(cls), false);
    cls->init = unit.methods[inst.init];
    cls->init->scope = scope;
    if (cls->init->name.empty())
        cls->init->name = cls->name->utf8;
    unit.classes[index] = cls;
    Method* cinit = unit.methods[info.init];
    invoke(cinit, scope, Value::object(cls), {});
    return cls;
}

// Finds a global definition by name, the built-in ones first, then those of loaded scripts,
// running a script if it has not started. Returns nullopt if nothing matches. If holder is given,
// it receives the global object that owns the definition.
std::optional<Value> Vm::findDefinition(const Name& n, Object** holder)
{
    if (!n.name)
        return std::nullopt;
    if (const Binding* b = findTrait(m_builtinGlobal->traits, n)) {
        if (holder)
            *holder = m_builtinGlobal;
        return m_builtinGlobal->slots[b->slot];
    }
    std::optional<Value> result;
    n.forEachNs([&](Ns* ns) {
        // The first namespace to give a value wins; the callback cannot stop the loop, so later
        // rounds just return.
        if (result)
            return;
        auto it = m_definitions.find(Traits::key(ns, n.name));
        if (it == m_definitions.end())
            return;
        AbcUnit& unit = *it->second.unit;
        ScriptState& script = unit.scripts[it->second.script];
        // Only a waiting script is started. If A's initialisation needs B and B's needs A, A is
        // already running, so B reads A's slots as they are at that moment, perhaps still at their
        // starting values.
        if (script.stage == ScriptState::Stage::Waiting)
            runScript(unit, it->second.script);
        Object* global = script.global;
        if (holder)
            *holder = global;
        if (const Binding* b = global->traits->find(ns, n.name)) {
            // A package-level function becomes a function object bound to its script's global, so
            // it keeps that `this` however it is called. Each lookup makes a new one.
            if (b->kind == BindingKind::Method) {
                Method* m = global->traits->methods[b->slot];
                auto* f = newFunction(m, m->scope);
                f->bound = true;
                f->boundThis = Value::object(global);
                result = Value::object(f);
            } else if (b->kind == BindingKind::Accessor) {
                // A getter is run at once, so the caller gets its result and not the accessor. One
                // with only a setter reads as undefined.
                result = b->getter ? invoke(b->getter, b->getter->scope, Value::object(global), {}) : Value();
            } else {
                result = global->slots[b->slot];
            }
        }
    });
    return result;
}

// Runs a script's initialiser at most once; calls made after the first one has begun do nothing.
void Vm::runScript(AbcUnit& unit, std::uint32_t index)
{
    ScriptState& script = unit.scripts[index];
    if (script.stage != ScriptState::Stage::Waiting)
        return;
    // Marked before the call, since the initialiser may look up its own definitions and come back
    // here through findDefinition.
    script.stage = ScriptState::Stage::Running;
    Method* init = unit.methods[unit.file.scripts[index].init];
    invoke(init, nullptr, Value::object(script.global), {});
    script.stage = ScriptState::Stage::Done;
}

// Parses a file and builds lookup tables that run index for index with the file's own, so that
// later code goes straight from a file index to a VM object. A parse failure returns before the VM
// is changed.
Result<void> Vm::loadAbc(std::span<const std::uint8_t> bytes, bool lazyInit)
{
    auto parsed = parseAbc(bytes);
    if (!parsed)
        return parsed.error();
    auto unit = std::make_unique<AbcUnit>();
    unit->file = parsed.release_value();
    AbcFile& f = unit->file;
    for (const std::string& s : f.strings)
        unit->strings.push_back(intern(s));
    for (std::size_t i = 0; i < f.namespaces.size(); ++i) {
        const AbcNamespace& ns = f.namespaces[i];
        String* uri = unit->strings[ns.name];
        // Entry 0 stands for the public namespace whatever the file holds there. Private
        // namespaces are made anew each time, so two with the same URI stay distinct, while the
        // other kinds are shared between files through namespaceOf.
        if (i == 0)
            unit->namespaces.push_back(m_publicNs);
        else if (ns.kind == NamespaceKind::Private)
            unit->namespaces.push_back(newPrivateNs(uri));
        else
            unit->namespaces.push_back(namespaceOf(ns.kind, uri));
    }
    for (const auto& set : f.nsSets) {
        std::vector<Ns*> out;
        for (std::uint32_t n : set)
            out.push_back(unit->namespaces[n]);
        unit->nsSets.push_back(std::move(out));
    }
    // The VM owns the Methods and the unit keeps plain pointers to them at matching indexes. The
    // scope is filled in later by buildTraits or newClass.
    for (std::size_t i = 0; i < f.methods.size(); ++i) {
        auto m = std::make_unique<Method>();
        m->unit = unit.get();
        m->index = std::uint32_t(i);
        m->name = unit->strings[f.methods[i].name]->utf8;
        m->length = std::uint32_t(f.methods[i].paramTypes.size());
        unit->methods.push_back(m.get());
        m_methods.push_back(std::move(m));
    }
    // Entries stay null until newClass makes the class for that index.
    unit->classes.assign(f.classes.size(), nullptr);
    // Taken before the move, which empties unit. The AbcUnit itself stays at the same address, so
    // f and the pointers held by Methods, slots and definitions remain valid as m_units grows.
    AbcUnit* u = unit.get();
    m_units.push_back(std::move(unit));
    // Each script gets its global and its definitions are registered, but no script code runs in
    // this loop. Definitions of every script are thus known before any initialiser can ask for
    // them.
    for (std::uint32_t i = 0; i < f.scripts.size(); ++i) {
        auto* global = allocate<Object>();
        global->kind = ObjectKind::Global;
        global->klass = objectClass;
        global->proto = objectClass->prototype;
        // This scope has no parent: it is the outermost one for the script's functions and methods
        // and holds only the global.
        auto* scope = allocate<Scope>();
        scope->object = Value::object(global);
        global->traits = buildTraits(*u, f.scripts[i].traits, nullptr, scope, nullptr, nullptr, nullptr);
        global->slots.resize(global->traits->slots.size());
        for (std::size_t k = 0; k < global->slots.size(); ++k)
            global->slots[k] = global->traits->slots[k].initial;
        u->scripts.push_back({ i, global, ScriptState::Stage::Waiting });
        for (const AbcTrait& t : f.scripts[i].traits) {
            const AbcMultiname& mn = f.multinames[t.name];
            // emplace keeps the first entry, so a name defined earlier, in this file or one loaded
            // before, is not replaced by a later duplicate.
            m_definitions.emplace(Traits::key(u->namespaces[mn.ns], u->strings[mn.name]), Definition { u, i });
        }
    }
    // The last script is the entry point; the others run when needed.
    if (!lazyInit && !f.scripts.empty())
        topLevel([&] { runScript(*u, std::uint32_t(f.scripts.size() - 1)); });
    return {};
}

void Vm::linkSymbol(std::uint16_t id, const std::string& className)
{
    m_symbols[id] = className;
    m_symbolsByName[className] = id;
    m_symbolClasses.erase(id);
}

std::optional<std::uint16_t> Vm::symbolOfClass(const ClassObject* cls) const
{
    if (!cls || m_symbolsByName.empty())
        return std::nullopt;
    // SymbolClass names classes "pkg.Name"; the class knows "pkg::Name".
    std::string name = cls->qualifiedName();
    if (auto colons = name.rfind("::"); colons != std::string::npos)
        name.replace(colons, 2, ".");
    auto it = m_symbolsByName.find(name);
    if (it == m_symbolsByName.end())
        return std::nullopt;
    return it->second;
}

ClassObject* Vm::classNamed(const std::string& full)
{
    std::string package, name = full;
    if (auto dot = full.rfind('.'); dot != std::string::npos) {
        package = full.substr(0, dot);
        name = full.substr(dot + 1);
    }
    Name n { intern(name), namespaceOf(NamespaceKind::Package, intern(package)), nullptr, false, false, 0 };
    auto def = findDefinition(n);
    if (!def || !def->isObject() || def->o->kind != ObjectKind::Class)
        return nullptr;
    return static_cast<ClassObject*>(def->o);
}

ClassObject* Vm::classOfSymbol(std::uint16_t id)
{
    if (auto cached = m_symbolClasses.find(id); cached != m_symbolClasses.end())
        return cached->second;
    auto it = m_symbols.find(id);
    if (it == m_symbols.end() || id == 0)
        return nullptr;
    ClassObject* cls = classNamed(it->second);
    // A class not defined yet may be by a later DoABC: ask again then.
    if (cls)
        m_symbolClasses[id] = cls;
    return cls;
}

void Vm::constructDocumentClass()
{
    topLevel([&] {
        // Without a document class the main timeline is a plain MovieClip.
        DisplayState& ds = *display;
        auto it = m_symbols.find(0);
        ClassObject* cls = it != m_symbols.end() ? classNamed(it->second) : ds.movieClipClass;
        if (!cls)
            return;
        // The document class is the main timeline: it must be a Sprite.
        bool sprite = false;
        for (ClassObject* c = cls; c; c = c->base)
            sprite = sprite || c == ds.spriteClass;
        if (!sprite)
            throwError(ErrorType::TypeError, 2023, "Class " + cls->qualifiedName() + "$ must inherit from Sprite to link to the root.");
        // On a stage, the document is the main timeline, below the stage.
        if (ds.attached() && !ds.stageNode) {
            ds.wrapping = true;
            ds.stageNode = static_cast<DisplayNode*>(makeInstance(ds.stageClass));
            ds.wrapping = false;
            ds.stageNode->nodeKind = NodeKind::Stage;
        }
        if (cls == ds.movieClipClass && !ds.attached())
            return;
        ds.nextIsRoot = ds.attached();
        // The main timeline's first frame is built around its constructor:
        // the frame's scripts are queued while it runs.
        ds.scriptsQueued = true;
        Value doc = constructClass(cls, {});
        ds.nextIsRoot = false;
        m_extraRoots.push_back(doc.o);
        // The document joins the stage once constructed.
        if (auto* root = dynamic_cast<DisplayNode*>(doc.o); root && root->isRoot) {
            dispatchEvent(*this, root, newEvent(*this, ds.eventClass, "added", true));
            dispatchEvent(*this, root, newEvent(*this, ds.eventClass, "addedToStage", false));
        }
    });
}

Runtime::Runtime(std::unique_ptr<Vm> vm)
    : m_vm(std::move(vm))
{
}

// Defined here, where Vm is a complete type, because destroying the unique_ptr has to delete it.
Runtime::~Runtime() = default;

// Building the Vm also installs the built-in classes, so the runtime returned is ready for
// loadAbc.
std::unique_ptr<Runtime> Runtime::create(Avm2Host& host, const Avm2Limits& limits)
{
    return std::unique_ptr<Runtime>(new Runtime(std::make_unique<Vm>(host, limits)));
}

// The last parameter is accepted but has no effect on loading.
Result<void> Runtime::loadAbc(std::span<const std::uint8_t> abc, bool lazyInit, const std::string&)
{
    return m_vm->loadAbc(abc, lazyInit);
}

void Runtime::linkSymbol(std::uint16_t id, const std::string& className) { m_vm->linkSymbol(id, className); }
void Runtime::addBinaryData(std::uint16_t id, std::vector<std::uint8_t> bytes) { m_vm->binaryData[id] = std::move(bytes); }
void Runtime::constructDocumentClass() { m_vm->constructDocumentClass(); }
void Runtime::collectGarbage() { m_vm->collect(); }
std::size_t Runtime::heapBytes() const { return m_vm->heapBytes(); }
std::size_t Runtime::liveObjects() const { return m_vm->liveCells(); }
std::uint64_t Runtime::instructionCount() const { return m_vm->instructions; }

}
