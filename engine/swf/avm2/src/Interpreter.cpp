// The interpreter: runs a verified method body. A frame's local registers,
// operand stack and scope stack sit together on the VM's value stack; the
// verifier has proved every push, pop and register index in bounds, so the
// loop does not check them again.

#include "Vm.h"
#include "builtins/ByteArray.h"
#include "builtins/Xml.h"

#include <velmora/swf/avm2/Opcodes.h>

#include <cmath>
#include <cstring>

namespace velmora::swf::avm2 {

std::uint8_t* Vm::domainAddress(const Value& address, std::uint32_t width)
{
    std::int32_t at = address.tag == Tag::Int ? address.i : toInt32(address);
    // Without a selected array the instructions use a small scratch memory.
    std::uint8_t* base = domainMemory ? domainMemory->bytes.data() : scratchMemory;
    std::size_t size = domainMemory ? domainMemory->bytes.size() : sizeof scratchMemory;
    if (at < 0 || std::size_t(at) + width > size)
        throwError(ErrorType::RangeError, 1506, "The specified range is invalid.");
    return base + at;
}

namespace {

struct FrameGuard {
    Vm& vm;
    std::size_t savedTop;
    // A method's `default xml namespace` ends with it.
    String* savedXmlNs;
    ~FrameGuard()
    {
        vm.stackTop = savedTop;
        vm.defaultXmlNs = savedXmlNs;
        --vm.callDepth;
    }
};

// Numbers keep their value and tag, so an int stays an int through convert_d.
Value toNumberValue(Vm& vm, const Value& v)
{
    if (v.isNumber())
        return v;
    return Value::number(vm.toNumber(v));
}

}

// Verifies at most once: the outcome is kept in code or verifyError, so a body that failed throws
// the same error again on later calls. Native methods have nothing to verify and pass through.
Method* Vm::ensureVerified(Method* m)
{
    if (m->code || m->native)
        return m;
    if (!m->verifyError) {
        const AbcMethod& info = m->unit->file.methods[m->index];
        if (info.body < 0) {
            m->verifyError = "Error #1079: Native methods are not allowed in loaded code.";
        } else {
            auto verified = verifyBody(m->unit->file, m->unit->file.bodies[std::size_t(info.body)]);
            if (verified.ok())
                m->code = std::make_unique<VerifiedCode>(verified.release_value());
            else
                m->verifyError = verified.error().message;
        }
    }
    if (!m->code) {
        // The stored text is "Error #N: message".
        const std::string& text = *m->verifyError;
        // The 7 skips "Error #" and atoi stops at the colon; the message starts two past the
        // colon, after the space. "Error #1079: Native methods" gives 1079 and the text from
        // "Native" on. Whatever is stored in verifyError must keep this form, or number and
        // message come out wrong.
        int number = std::atoi(text.c_str() + 7);
        std::string message = text.substr(text.find(':') + 2);
        throwError(ErrorType::VerifyError, number, message);
    }
    return m;
}

Value Vm::invoke(Method* m, Scope* scope, const Value& self, Args args, Object* callee)
{
    if (m->native) {
        if (++callDepth > m_limits.maxCallDepth + depthAllowance) {
            --callDepth;
            throwError(ErrorType::Error, 1023, "Stack overflow occurred.");
        }
        struct Depth {
            Vm& vm;
            ~Depth() { --vm.callDepth; }
        } depth { *this };
        if (args.size() < m->required)
            throwError(ErrorType::ArgumentError, 1063, "Argument count mismatch on " + m->name + "(). Expected "
                    + std::to_string(m->required) + ", got " + std::to_string(args.size()) + ".");
        return m->native(*this, self, args);
    }
    return execute(m, scope, self, args, callee);
}

Name Vm::resolveName(AbcUnit& unit, std::uint32_t index, Value*& sp)
{
    const AbcMultiname& m = unit.file.multinames[index];
    Name n;
    n.attribute = m.isAttribute();
    switch (m.kind) {
    case MultinameKind::QName:
    case MultinameKind::QNameA:
        n.ns = unit.namespaces[m.ns];
        n.name = m.name ? unit.strings[m.name] : nullptr;
        break;
    case MultinameKind::Multiname:
    case MultinameKind::MultinameA:
        n.set = &unit.nsSets[m.nsSet];
        n.name = m.name ? unit.strings[m.name] : nullptr;
        break;
    case MultinameKind::RTQName:
    case MultinameKind::RTQNameA: {
        Value ns = *--sp;
        n.name = m.name ? unit.strings[m.name] : nullptr;
        n.ns = ns.isObject() && ns.o->kind == ObjectKind::Namespace ? static_cast<NamespaceObject*>(ns.o)->ns : m_publicNs;
        break;
    }
    case MultinameKind::RTQNameL:
    case MultinameKind::RTQNameLA: {
        Value name = *--sp;
        Value ns = *--sp;
        n.name = intern(toString(name)->utf8);
        n.ns = ns.isObject() && ns.o->kind == ObjectKind::Namespace ? static_cast<NamespaceObject*>(ns.o)->ns : m_publicNs;
        break;
    }
    case MultinameKind::MultinameL:
    case MultinameKind::MultinameLA: {
        Value name = *--sp;
        n.set = &unit.nsSets[m.nsSet];
        if (name.tag == Tag::Int && name.i >= 0) {
            n.isIndex = true;
            n.index = std::uint32_t(name.i);
        } else if (name.tag == Tag::Number && name.d >= 0 && name.d < 4294967295.0 && name.d == std::floor(name.d)) {
            n.isIndex = true;
            n.index = std::uint32_t(name.d);
        } else if (name.tag == Tag::Object) {
            n.key = name.o;
            if (name.o->kind == ObjectKind::QName) {
                qualifyByQName(n, name.o);
            } else {
                n.name = intern(toString(name)->utf8);
            }
        } else {
            n.name = intern(toString(name)->utf8);
        }
        break;
    }
    case MultinameKind::TypeName: {
        Value* none = nullptr;
        n = resolveName(unit, m.name, none);
        break;
    }
    }
    return n;
}

namespace {

// A with scope is searched by the full hasProperty. Other scopes count declared traits, and
// global, activation and catch objects also their own dynamic properties under a public name. A
// plain object on the scope stack therefore does not capture names through its dynamic properties.
bool scopeHas(Vm& vm, const Value& scope, bool isWith, const Name& n)
{
    if (!scope.isObject())
        return false;
    if (isWith)
        return vm.hasProperty(scope, n);
    Object* o = scope.o;
    if (vm.findTrait(o->traits, n))
        return true;
    if (o->kind == ObjectKind::Global || o->kind == ObjectKind::Activation || o->kind == ObjectKind::Catch)
        return n.name && n.matchesPublic() && o->dyn && o->dyn->find(n.name);
    return false;
}

}

// Finds the object that holds a name, not its value. The frame's own scopes are searched from the
// innermost out, then the captured chain, then the loaded definitions. When nothing matches,
// strict lookups throw; others get the outermost captured object, failing that the frame's first
// scope, and failing that the builtin global, so the caller has an object to work on.
Value Vm::findProperty(AbcUnit&, const Name& n, Scope* outer, const Value* scopes, std::uint32_t scopeCount,
    bool strict, const Value* withFlags)
{
    Name name = n;
    // Dynamic properties of scopes are looked up by string, so an index also gets its decimal
    // text.
    if (name.isIndex && !name.name)
        name.name = intern(std::to_string(name.index));
    for (std::uint32_t i = scopeCount; i-- > 0;) {
        bool isWith = withFlags && withFlags[i].tag == Tag::Bool && withFlags[i].b;
        if (scopeHas(*this, scopes[i], isWith, name))
            return scopes[i];
    }
    Value outermost;
    for (Scope* s = outer; s; s = s->parent) {
        if (scopeHas(*this, s->object, s->isWith, name))
            return s->object;
        outermost = s->object;
    }
    Object* holder = nullptr;
    if (findDefinition(name, &holder))
        return Value::object(holder);
    if (strict)
        throwError(ErrorType::ReferenceError, 1065, "Variable " + (name.name ? name.name->utf8 : "*") + " is not defined.");
    if (outermost.isObject())
        return outermost;
    if (scopeCount > 0)
        return scopes[0];
    return Value::object(m_builtinGlobal);
}

Value Vm::execute(Method* m, Scope* outer, const Value& self, Args args, Object* callee)
{
    ensureVerified(m);
    AbcUnit& unit = *m->unit;
    const AbcFile& file = unit.file;
    const AbcMethod& info = file.methods[m->index];
    const VerifiedCode& code = *m->code;
    if (callDepth + 1 > m_limits.maxCallDepth + depthAllowance)
        throwError(ErrorType::Error, 1023, "Stack overflow occurred.");
    std::size_t base = stackTop;
    std::size_t need = std::size_t(code.localCount) + code.maxStack + std::size_t(code.maxScope) * 2 + 1;
    if (base + need > stack.size())
        throwError(ErrorType::Error, 1023, "Stack overflow occurred.");
    ++callDepth;
    FrameGuard guard { *this, base, defaultXmlNs };
    stackTop = base + need;
    Value* locals = &stack[base];
    for (std::size_t i = 0; i < need; ++i)
        locals[i] = Value();
    Value* stackBase = locals + code.localCount;
    Value* scopeBase = stackBase + code.maxStack;
    std::uint32_t scopeDepth = 0;

    // Parameters, coerced to their declared types.
    std::size_t declared = info.paramTypes.size();
    std::size_t required = declared - info.optionals.size();
    // A function closure whose parameters and result are all untyped is
    // unchecked: missing arguments are undefined, extra ones are dropped.
    bool unchecked = false;
    if (callee && callee->kind == ObjectKind::Function && !static_cast<FunctionObject*>(callee)->bound
        && info.returnType == 0) {
        unchecked = true;
        for (std::uint32_t t : info.paramTypes)
            unchecked = unchecked && t == 0;
    }
    if (!unchecked
        && (args.size() < required || (args.size() > declared && !(info.flags & (NeedRest | NeedArguments)))))
        throwError(ErrorType::ArgumentError, 1063, "Argument count mismatch on " + (m->name.empty() ? std::string("Function/<anonymous>()") : m->name) + ". Expected "
                + std::to_string(required) + ", got " + std::to_string(args.size()) + ".");
    locals[0] = self;
    for (std::size_t i = 0; i < declared; ++i) {
        Value v = i < args.size() ? args[i] : i >= required ? defaultValue(unit, info.optionals[i - required]) : Value();
        locals[1 + i] = info.paramTypes[i] ? coerceToMultiname(v, unit, info.paramTypes[i]) : v;
    }
    if (info.flags & (NeedRest | NeedArguments)) {
        ArrayObject* extra = newArray();
        std::size_t from = (info.flags & NeedRest) ? declared : 0;
        for (std::size_t i = from; i < args.size(); ++i)
            extra->items.push_back(args[i]);
        charge(extra->items.size() * sizeof(Value));
        if ((info.flags & NeedArguments) && callee)
            extra->dynamicProperties().set(intern("callee"), Value::object(callee), false);
        locals[1 + declared] = Value::object(extra);
    }

    const std::uint32_t* words = code.words.data();
    std::uint32_t pc = 0;
    std::uint32_t insnStart = 0;
    Value* sp = stackBase;

    auto capture = [&]() -> Scope* {
        Scope* s = outer;
        for (std::uint32_t i = 0; i < scopeDepth; ++i) {
            auto* link = allocate<Scope>();
            link->parent = s;
            link->object = scopeBase[i];
            link->isWith = scopeBase[code.maxScope + i].b;
            s = link;
        }
        return s;
    };
    auto globalObject = [&]() -> Value {
        Scope* s = outer;
        if (!s)
            return scopeDepth ? scopeBase[0] : Value();
        while (s->parent)
            s = s->parent;
        return s->object;
    };
    auto declaringClass = [&]() -> ClassObject* {
        for (Scope* s = m->scope; s; s = s->parent)
            if (s->object.isObject() && s->object.o->kind == ObjectKind::Class)
                return static_cast<ClassObject*>(s->object.o);
        return nullptr;
    };

    for (;;) {
        try {
            for (;;) {
                insnStart = pc;
                ++instructions;
                std::uint32_t op = words[pc++];
                switch (op) {
                case OP_nop: case OP_label: case OP_bkpt: case OP_timestamp:
                    break;
                case OP_debug: pc += 4; break;
                case OP_debugline: case OP_debugfile: case OP_bkptline: pc += 1; break;
                case OP_dxns: defaultXmlNs = unit.strings[words[pc++]]; break;
                case OP_dxnslate: {
                    Value v = *--sp;
                    defaultXmlNs = v.isObject() && v.o->kind == ObjectKind::Namespace
                        ? static_cast<NamespaceObject*>(v.o)->ns->uri : toString(v);
                    break;
                }
                case OP_throw: {
                    Value v = *--sp;
                    throw Thrown { v };
                }
                case OP_kill: locals[words[pc++]] = Value(); break;
                case OP_getlocal0: *sp++ = locals[0]; break;
                case OP_getlocal1: *sp++ = locals[1]; break;
                case OP_getlocal2: *sp++ = locals[2]; break;
                case OP_getlocal3: *sp++ = locals[3]; break;
                case OP_getlocal: *sp++ = locals[words[pc++]]; break;
                case OP_setlocal0: locals[0] = *--sp; break;
                case OP_setlocal1: locals[1] = *--sp; break;
                case OP_setlocal2: locals[2] = *--sp; break;
                case OP_setlocal3: locals[3] = *--sp; break;
                case OP_setlocal: locals[words[pc++]] = *--sp; break;
                case OP_pushbyte: *sp++ = Value::integer(std::int8_t(words[pc++])); break;
                case OP_pushshort: *sp++ = Value::integer(std::int16_t(words[pc++])); break;
                case OP_pushint: *sp++ = Value::integer(file.ints[words[pc++]]); break;
                case OP_pushuint: *sp++ = Value::uinteger(file.uints[words[pc++]]); break;
                case OP_pushdouble: *sp++ = Value::number(file.doubles[words[pc++]]); break;
                case OP_pushstring: *sp++ = Value::string(unit.strings[words[pc++]]); break;
                case OP_pushnamespace: {
                    AbcConstant c { ConstantKind::Namespace, words[pc++] };
                    *sp++ = defaultValue(unit, c);
                    break;
                }
                case OP_pushnan: *sp++ = Value::number(std::nan("")); break;
                case OP_pushtrue: *sp++ = Value::boolean(true); break;
                case OP_pushfalse: *sp++ = Value::boolean(false); break;
                case OP_pushnull: *sp++ = Value::null(); break;
                case OP_pushundefined: *sp++ = Value(); break;
                case OP_pop: --sp; break;
                case OP_dup: *sp = sp[-1]; ++sp; break;
                case OP_swap: std::swap(sp[-1], sp[-2]); break;

                case OP_jump:
                    if (words[pc] <= insnStart && --timeCheckCountdown == 0)
                        checkTime();
                    pc = words[pc];
                    break;
                case OP_iftrue:
                case OP_iffalse: {
                    bool b = toBoolean(*--sp);
                    std::uint32_t target = words[pc++];
                    if (b == (op == OP_iftrue)) {
                        if (target <= insnStart && --timeCheckCountdown == 0)
                            checkTime();
                        pc = target;
                    }
                    break;
                }
                case OP_ifeq: case OP_ifne: case OP_ifstricteq: case OP_ifstrictne: case OP_iflt: case OP_ifle:
                case OP_ifgt: case OP_ifge: case OP_ifnlt: case OP_ifnle: case OP_ifngt: case OP_ifnge: {
                    Value b = *--sp;
                    Value a = *--sp;
                    std::uint32_t target = words[pc++];
                    bool jump;
                    if (a.tag == Tag::Int && b.tag == Tag::Int) {
                        switch (op) {
                        case OP_ifeq: case OP_ifstricteq: jump = a.i == b.i; break;
                        case OP_ifne: case OP_ifstrictne: jump = a.i != b.i; break;
                        case OP_iflt: jump = a.i < b.i; break;
                        case OP_ifle: jump = a.i <= b.i; break;
                        case OP_ifgt: jump = a.i > b.i; break;
                        case OP_ifge: jump = a.i >= b.i; break;
                        case OP_ifnlt: jump = !(a.i < b.i); break;
                        case OP_ifnle: jump = !(a.i <= b.i); break;
                        case OP_ifngt: jump = !(a.i > b.i); break;
                        default: jump = !(a.i >= b.i); break;
                        }
                    } else {
                        switch (op) {
                        case OP_ifeq: jump = looseEquals(a, b); break;
                        case OP_ifne: jump = !looseEquals(a, b); break;
                        case OP_ifstricteq: jump = strictEquals(a, b); break;
                        case OP_ifstrictne: jump = !strictEquals(a, b); break;
                        case OP_iflt: jump = lessThan(a, b) == std::optional<bool>(true); break;
                        case OP_ifnlt: jump = !(lessThan(a, b) == std::optional<bool>(true)); break;
                        case OP_ifgt: jump = lessThan(b, a) == std::optional<bool>(true); break;
                        case OP_ifngt: jump = !(lessThan(b, a) == std::optional<bool>(true)); break;
                        case OP_ifle: jump = lessThan(b, a) == std::optional<bool>(false); break;
                        case OP_ifnle: jump = !(lessThan(b, a) == std::optional<bool>(false)); break;
                        case OP_ifge: jump = lessThan(a, b) == std::optional<bool>(false); break;
                        default: jump = !(lessThan(a, b) == std::optional<bool>(false)); break;
                        }
                    }
                    if (jump) {
                        if (target <= insnStart && --timeCheckCountdown == 0)
                            checkTime();
                        pc = target;
                    }
                    break;
                }
                case OP_lookupswitch: {
                    Value v = *--sp;
                    std::uint32_t def = words[pc];
                    std::uint32_t count = words[pc + 1];
                    std::int32_t index = v.tag == Tag::Int ? v.i : toInt32(v);
                    if (index >= 0 && std::uint32_t(index) <= count)
                        pc = words[pc + 2 + std::uint32_t(index)];
                    else
                        pc = def;
                    if (pc <= insnStart && --timeCheckCountdown == 0)
                        checkTime();
                    break;
                }

                case OP_pushscope:
                case OP_pushwith: {
                    Value v = *--sp;
                    if (v.isNullish())
                        throwError(ErrorType::TypeError, 1009, "Cannot access a property or method of a null object reference.");
                    scopeBase[code.maxScope + scopeDepth] = Value::boolean(op == OP_pushwith);
                    scopeBase[scopeDepth++] = v;
                    break;
                }
                case OP_popscope: --scopeDepth; break;
                case OP_getscopeobject: *sp++ = scopeBase[words[pc++]]; break;
                case OP_getouterscope: {
                    std::uint32_t index = words[pc++];
                    std::vector<Scope*> chain;
                    for (Scope* s = outer; s; s = s->parent)
                        chain.push_back(s);
                    if (index >= chain.size())
                        throwError(ErrorType::VerifyError, 1019, "Getscopeobject " + std::to_string(index) + " is out of bounds.");
                    *sp++ = chain[chain.size() - 1 - index]->object;
                    break;
                }
                case OP_getglobalscope: *sp++ = globalObject(); break;

                case OP_newfunction: {
                    Method* fm = unit.methods[words[pc++]];
                    FunctionObject* f = newFunction(fm, capture());
                    Object* proto = newObject();
                    proto->dynamicProperties().set(intern("constructor"), Value::object(f), false);
                    f->dynamicProperties().set(intern("prototype"), Value::object(proto), false);
                    *sp++ = Value::object(f);
                    break;
                }
                case OP_newclass: {
                    std::uint32_t index = words[pc++];
                    Value baseValue = *--sp;
                    ClassObject* baseClass = nullptr;
                    if (baseValue.isObject() && baseValue.o->kind == ObjectKind::Class)
                        baseClass = static_cast<ClassObject*>(baseValue.o);
                    else if (!baseValue.isNullish())
                        throwError(ErrorType::VerifyError, 1014, "Class could not be found.");
                    *sp++ = Value::object(newClass(unit, index, baseClass, capture()));
                    break;
                }
                case OP_newactivation: {
                    const AbcBody& body = file.bodies[std::size_t(info.body)];
                    if (!m->activationTraits)
                        m->activationTraits = buildTraits(unit, body.traits, nullptr, nullptr, nullptr, nullptr, nullptr);
                    auto* act = allocate<Object>();
                    act->kind = ObjectKind::Activation;
                    act->traits = m->activationTraits;
                    act->dynamic = false;
                    act->slots.resize(act->traits->slots.size());
                    for (std::size_t i = 0; i < act->slots.size(); ++i)
                        act->slots[i] = act->traits->slots[i].initial;
                    *sp++ = Value::object(act);
                    break;
                }
                case OP_newcatch: {
                    std::uint32_t index = words[pc++];
                    const Handler& h = code.handlers[index];
                    auto* c = allocate<Object>();
                    c->kind = ObjectKind::Catch;
                    c->dynamic = false;
                    c->traits = newTraits();
                    if (h.varName) {
                        const AbcMultiname& mn = file.multinames[h.varName];
                        Binding b;
                        b.kind = BindingKind::Slot;
                        if (mn.kind == MultinameKind::QName) {
                            c->traits->bindings[Traits::key(unit.namespaces[mn.ns], unit.strings[mn.name])] = b;
                            c->traits->slots.push_back({});
                        }
                    }
                    c->slots.resize(c->traits->slots.size());
                    *sp++ = Value::object(c);
                    break;
                }
                case OP_newobject: {
                    std::uint32_t count = words[pc++];
                    Object* o = newObject();
                    Value* first = sp - 2 * count;
                    for (std::uint32_t i = 0; i < count; ++i) {
                        String* key = intern(toString(first[2 * i])->utf8);
                        o->dynamicProperties().set(key, first[2 * i + 1]);
                    }
                    charge(count * 48);
                    sp = first;
                    *sp++ = Value::object(o);
                    break;
                }
                case OP_newarray: {
                    std::uint32_t count = words[pc++];
                    ArrayObject* a = newArray();
                    Value* first = sp - count;
                    a->items.assign(first, sp);
                    charge(count * sizeof(Value));
                    sp = first;
                    *sp++ = Value::object(a);
                    break;
                }

                case OP_getproperty: {
                    Name n = resolveName(unit, words[pc++], sp);
                    Value obj = *--sp;
                    *sp++ = getProperty(obj, n);
                    break;
                }
                case OP_setproperty:
                case OP_initproperty: {
                    Value v = *--sp;
                    Name n = resolveName(unit, words[pc++], sp);
                    Value obj = *--sp;
                    if (op == OP_initproperty)
                        refuseInheritedConstant(obj, n, declaringClass());
                    setProperty(obj, n, v, op == OP_initproperty);
                    break;
                }
                case OP_deleteproperty: {
                    Name n = resolveName(unit, words[pc++], sp);
                    Value obj = *--sp;
                    *sp++ = Value::boolean(deleteProperty(obj, n));
                    break;
                }
                case OP_in: {
                    Value obj = *--sp;
                    Value nameValue = *--sp;
                    if (!obj.isObject() && obj.isNullish())
                        throwError(ErrorType::TypeError, 1009, "Cannot access a property or method of a null object reference.");
                    Name n;
                    n.ns = m_publicNs;
                    if (nameValue.tag == Tag::Int && nameValue.i >= 0) {
                        n.isIndex = true;
                        n.index = std::uint32_t(nameValue.i);
                    } else if (nameValue.tag == Tag::Object && nameValue.o->kind == ObjectKind::QName) {
                        n.key = nameValue.o;
                        qualifyByQName(n, nameValue.o);
                    } else {
                        if (nameValue.tag == Tag::Object)
                            n.key = nameValue.o;
                        n.name = intern(toString(nameValue)->utf8);
                    }
                    *sp++ = Value::boolean(hasProperty(obj, n));
                    break;
                }
                case OP_getdescendants: {
                    Name n = resolveName(unit, words[pc++], sp);
                    sp[-1] = Value::object(xml::descendantsOf(*this, sp[-1], n));
                    break;
                }
                case OP_findpropstrict:
                case OP_findproperty: {
                    Name n = resolveName(unit, words[pc++], sp);
                    *sp++ = findProperty(unit, n, outer, scopeBase, scopeDepth, op == OP_findpropstrict, scopeBase + code.maxScope);
                    break;
                }
                case OP_finddef: {
                    Value* none = sp;
                    Name n = resolveName(unit, words[pc++], none);
                    Object* holder = nullptr;
                    if (!findDefinition(n, &holder))
                        throwError(ErrorType::ReferenceError, 1065, "Variable " + (n.name ? n.name->utf8 : "*") + " is not defined.");
                    *sp++ = Value::object(holder);
                    break;
                }
                case OP_getlex: {
                    Name n = resolveName(unit, words[pc++], sp);
                    Value obj = findProperty(unit, n, outer, scopeBase, scopeDepth, true, scopeBase + code.maxScope);
                    *sp++ = getProperty(obj, n);
                    break;
                }

                case OP_getslot: {
                    std::uint32_t slot = words[pc++] - 1;
                    Value obj = *--sp;
                    if (!obj.isObject())
                        throwError(ErrorType::TypeError, 1009, "Cannot access a property or method of a null object reference.");
                    if (slot >= obj.o->slots.size())
                        throwError(ErrorType::VerifyError, 1026, "Slot " + std::to_string(slot + 1) + " exceeds slotCount="
                                + std::to_string(obj.o->slots.size()) + " of " + describeForError(obj) + ".");
                    *sp++ = obj.o->slots[slot];
                    break;
                }
                case OP_setslot: {
                    std::uint32_t slot = words[pc++] - 1;
                    Value v = *--sp;
                    Value obj = *--sp;
                    if (!obj.isObject())
                        throwError(ErrorType::TypeError, 1009, "Cannot access a property or method of a null object reference.");
                    if (slot >= obj.o->slots.size())
                        throwError(ErrorType::VerifyError, 1026, "Slot " + std::to_string(slot + 1) + " exceeds slotCount="
                                + std::to_string(obj.o->slots.size()) + " of " + describeForError(obj) + ".");
                    if (obj.o->traits && slot < obj.o->traits->slots.size() && obj.o->traits->slots[slot].type)
                        setSlot(obj.o, slot, v);
                    else
                        obj.o->slots[slot] = v;
                    break;
                }
                case OP_getglobalslot:
                case OP_setglobalslot: {
                    std::uint32_t slot = words[pc++] - 1;
                    Value g = globalObject();
                    if (!g.isObject() || slot >= g.o->slots.size())
                        throwError(ErrorType::VerifyError, 1026, "Slot " + std::to_string(slot + 1) + " exceeds slotCount.");
                    if (op == OP_getglobalslot)
                        *sp++ = g.o->slots[slot];
                    else
                        g.o->slots[slot] = *--sp;
                    break;
                }

                case OP_call: {
                    std::uint32_t argc = words[pc++];
                    Value* argv = sp - argc;
                    Value fn = argv[-2];
                    Value self = argv[-1];
                    Value r = call(fn, self, Args(argv, argc));
                    sp = argv - 2;
                    *sp++ = r;
                    break;
                }
                case OP_construct: {
                    std::uint32_t argc = words[pc++];
                    Value* argv = sp - argc;
                    Value r = construct(argv[-1], Args(argv, argc));
                    sp = argv - 1;
                    *sp++ = r;
                    break;
                }
                case OP_callmethod:
                case OP_callstatic: {
                    std::uint32_t index = words[pc++];
                    std::uint32_t argc = words[pc++];
                    Value* argv = sp - argc;
                    Value self = argv[-1];
                    Method* target;
                    if (op == OP_callstatic) {
                        target = unit.methods[index];
                    } else {
                        Traits* t = traitsOf(self);
                        if (!t || index >= t->methods.size())
                            throwError(ErrorType::VerifyError, 1051, "Illegal early binding access.");
                        target = t->methods[index];
                    }
                    Value r = invoke(target, target->scope, self, Args(argv, argc));
                    sp = argv - 1;
                    *sp++ = r;
                    break;
                }
                case OP_callproperty:
                case OP_callproplex:
                case OP_callpropvoid:
                case OP_constructprop: {
                    std::uint32_t index = words[pc++];
                    std::uint32_t argc = words[pc++];
                    Value* argv = sp - argc;
                    Value* top = argv;
                    Name n = resolveName(unit, index, top);
                    Value obj = top[-1];
                    Value r;
                    if (op == OP_constructprop) {
                        Value ctor = getProperty(obj, n);
                        if (!ctor.isObject() || (ctor.o->kind != ObjectKind::Class && ctor.o->kind != ObjectKind::Function))
                            throwError(ErrorType::TypeError, 1007, "Instantiation attempted on a non-constructor.");
                        r = construct(ctor, Args(argv, argc));
                    } else {
                        r = callProperty(obj, n, Args(argv, argc), op == OP_callproplex);
                    }
                    sp = top - 1;
                    if (op != OP_callpropvoid)
                        *sp++ = r;
                    break;
                }
                case OP_callsuper:
                case OP_callsupervoid: {
                    std::uint32_t index = words[pc++];
                    std::uint32_t argc = words[pc++];
                    Value* argv = sp - argc;
                    Value* top = argv;
                    Name n = resolveName(unit, index, top);
                    Value obj = top[-1];
                    ClassObject* cls = declaringClass();
                    ClassObject* baseClass = cls ? cls->base : nullptr;
                    const Binding* b = baseClass ? findTrait(baseClass->instanceTraits, n) : nullptr;
                    Value r;
                    if (b && b->kind == BindingKind::Method) {
                        Method* target = baseClass->instanceTraits->methods[b->slot];
                        r = invoke(target, target->scope, obj, Args(argv, argc));
                    } else if (b && b->kind == BindingKind::Accessor && b->getter) {
                        r = call(invoke(b->getter, b->getter->scope, obj, {}), obj, Args(argv, argc));
                    } else if (baseClass) {
                        // Built-in classes keep their methods on prototypes;
                        // Object's are no traits, so super in a direct
                        // subclass of Object cannot reach them.
                        Value fn;
                        Object* end = baseClass == objectClass ? objectClass->prototype : nullptr;
                        for (Object* p = baseClass->prototype; p && p != end && fn.isUndefined(); p = p->proto)
                            if (p->dyn && n.name)
                                if (Value* v = p->dyn->find(n.name))
                                    fn = *v;
                        if (!fn.isObject())
                            throwError(ErrorType::ReferenceError, 1070, "Method " + (n.name ? n.name->utf8 : "*")
                                    + " not found on " + baseClass->qualifiedName());
                        r = call(fn, obj, Args(argv, argc));
                    } else {
                        throwError(ErrorType::ReferenceError, 1070, "Method not found.");
                    }
                    sp = top - 1;
                    if (op == OP_callsuper)
                        *sp++ = r;
                    break;
                }
                case OP_getsuper:
                case OP_setsuper: {
                    std::uint32_t index = words[pc++];
                    Value v;
                    if (op == OP_setsuper)
                        v = *--sp;
                    Name n = resolveName(unit, index, sp);
                    Value obj = *--sp;
                    ClassObject* cls = declaringClass();
                    ClassObject* baseClass = cls ? cls->base : nullptr;
                    const Binding* b = baseClass ? findTrait(baseClass->instanceTraits, n) : nullptr;
                    if (op == OP_getsuper) {
                        if (b && b->kind == BindingKind::Accessor && b->getter)
                            *sp++ = invoke(b->getter, b->getter->scope, obj, {});
                        else
                            *sp++ = getProperty(obj, n);
                    } else {
                        if (b && b->kind == BindingKind::Accessor && b->setter)
                            invoke(b->setter, b->setter->scope, obj, Args(&v, 1));
                        else
                            setProperty(obj, n, v);
                    }
                    break;
                }
                case OP_constructsuper: {
                    std::uint32_t argc = words[pc++];
                    Value* argv = sp - argc;
                    Value self = argv[-1];
                    ClassObject* cls = declaringClass();
                    if (cls && cls->base && cls->base->init)
                        invoke(cls->base->init, cls->base->init->scope, self, Args(argv, argc));
                    sp = argv - 1;
                    break;
                }
                case OP_applytype: {
                    std::uint32_t argc = words[pc++];
                    Value* argv = sp - argc;
                    Value r = argv[-1];
                    if (r.isObject() && r.o == vectorClass && argc == 1) {
                        ClassObject* element = nullptr;
                        if (argv[0].isObject() && argv[0].o->kind == ObjectKind::Class)
                            element = static_cast<ClassObject*>(argv[0].o);
                        else if (!argv[0].isNullish())
                            throwError(ErrorType::TypeError, 1127, "Type application attempted on a non-parameterized type.");
                        r = Value::object(vectorClassFor(*this, element));
                    } else {
                        throwError(ErrorType::TypeError, 1127, "Type application attempted on a non-parameterized type.");
                    }
                    sp = argv - 1;
                    *sp++ = r;
                    break;
                }
                case OP_returnvoid:
                    return Value();
                case OP_returnvalue: {
                    Value r = *--sp;
                    if (info.returnType)
                        r = coerceToMultiname(r, unit, info.returnType);
                    return r;
                }

                case OP_convert_s: sp[-1] = Value::string(toString(sp[-1])); break;
                case OP_coerce_s:
                    sp[-1] = sp[-1].isNullish() ? Value::null() : Value::string(toString(sp[-1]));
                    break;
                case OP_esc_xelem:
                    // Markup stays markup inside an XML literal; other values are text.
                    if (isXml(sp[-1]))
                        sp[-1] = Value::string(newString(xml::toXmlString(*this, static_cast<XmlObject*>(sp[-1].o))));
                    else if (isXmlList(sp[-1]))
                        sp[-1] = Value::string(newString(xml::listToXmlString(*this, static_cast<XmlListObject*>(sp[-1].o))));
                    else
                        sp[-1] = Value::string(newString(xml::escapeElement(toString(sp[-1])->utf8)));
                    break;
                case OP_esc_xattr:
                    sp[-1] = Value::string(newString(xml::escapeAttribute(toString(sp[-1])->utf8)));
                    break;
                case OP_convert_i: case OP_coerce_i:
                    if (sp[-1].tag != Tag::Int)
                        sp[-1] = Value::integer(toInt32(sp[-1]));
                    break;
                case OP_convert_u: case OP_coerce_u: sp[-1] = Value::uinteger(toUint32(sp[-1])); break;
                case OP_convert_d: case OP_coerce_d: sp[-1] = toNumberValue(*this, sp[-1]); break;
                case OP_convert_b: case OP_coerce_b: sp[-1] = Value::boolean(toBoolean(sp[-1])); break;
                case OP_convert_o:
                    if (sp[-1].isNullish())
                        toObject(sp[-1]);
                    break;
                case OP_coerce_a: break;
                case OP_coerce_o:
                    if (sp[-1].isUndefined())
                        sp[-1] = Value::null();
                    break;
                case OP_checkfilter:
                    if (!isXmlOrList(sp[-1]))
                        throwError(ErrorType::TypeError, 1123, "Filter operator not supported on type "
                                + describeForError(sp[-1]) + ".");
                    break;
                case OP_coerce: sp[-1] = coerceToMultiname(sp[-1], unit, words[pc++]); break;
                case OP_astype: {
                    ClassObject* c = resolveType(unit, words[pc++]);
                    if (!isInstanceOf(sp[-1], c))
                        sp[-1] = Value::null();
                    break;
                }
                case OP_astypelate: {
                    Value type = *--sp;
                    if (!type.isObject() || type.o->kind != ObjectKind::Class)
                        throwError(ErrorType::TypeError, 1041, "The right-hand side of operator must be a class.");
                    if (!isInstanceOf(sp[-1], static_cast<ClassObject*>(type.o)))
                        sp[-1] = Value::null();
                    break;
                }
                case OP_istype: {
                    ClassObject* c = resolveType(unit, words[pc++]);
                    sp[-1] = Value::boolean(!sp[-1].isNullish() && isInstanceOf(sp[-1], c));
                    break;
                }
                case OP_istypelate: {
                    Value type = *--sp;
                    if (!type.isObject() || type.o->kind != ObjectKind::Class)
                        throwError(ErrorType::TypeError, 1041, "The right-hand side of operator must be a class.");
                    sp[-1] = Value::boolean(!sp[-1].isNullish() && isInstanceOf(sp[-1], static_cast<ClassObject*>(type.o)));
                    break;
                }
                case OP_instanceof: {
                    Value ctor = *--sp;
                    sp[-1] = Value::boolean(instanceOfProto(sp[-1], ctor));
                    break;
                }
                case OP_typeof: sp[-1] = str(typeOf(sp[-1])); break;
                case OP_not: sp[-1] = Value::boolean(!toBoolean(sp[-1])); break;
                case OP_bitnot: sp[-1] = Value::integer(~toInt32(sp[-1])); break;
                case OP_negate:
                    if (sp[-1].tag == Tag::Int && sp[-1].i != 0 && sp[-1].i != INT32_MIN)
                        sp[-1].i = -sp[-1].i;
                    else
                        sp[-1] = Value::number(-toNumber(sp[-1]));
                    break;
                case OP_negate_i: sp[-1] = Value::integer(std::int32_t(0u - std::uint32_t(toInt32(sp[-1])))); break;
                case OP_increment:
                    if (sp[-1].tag == Tag::Int && sp[-1].i != INT32_MAX)
                        ++sp[-1].i;
                    else
                        sp[-1] = Value::number(toNumber(sp[-1]) + 1);
                    break;
                case OP_decrement:
                    if (sp[-1].tag == Tag::Int && sp[-1].i != INT32_MIN)
                        --sp[-1].i;
                    else
                        sp[-1] = Value::number(toNumber(sp[-1]) - 1);
                    break;
                case OP_increment_i: sp[-1] = Value::integer(std::int32_t(std::uint32_t(toInt32(sp[-1])) + 1)); break;
                case OP_decrement_i: sp[-1] = Value::integer(std::int32_t(std::uint32_t(toInt32(sp[-1])) - 1)); break;
                case OP_inclocal: case OP_declocal: {
                    Value& v = locals[words[pc++]];
                    v = Value::number(toNumber(v) + (op == OP_inclocal ? 1 : -1));
                    break;
                }
                case OP_inclocal_i: case OP_declocal_i: {
                    Value& v = locals[words[pc++]];
                    v = Value::integer(std::int32_t(std::uint32_t(toInt32(v)) + (op == OP_inclocal_i ? 1u : ~0u)));
                    break;
                }
                case OP_add: {
                    Value b = *--sp;
                    Value& a = sp[-1];
                    if (a.tag == Tag::Int && b.tag == Tag::Int) {
                        std::int64_t r = std::int64_t(a.i) + b.i;
                        if (r >= INT32_MIN && r <= INT32_MAX)
                            a.i = std::int32_t(r);
                        else
                            a = Value::number(double(r));
                    } else {
                        a = add(a, b);
                    }
                    break;
                }
                case OP_subtract: {
                    Value b = *--sp;
                    Value& a = sp[-1];
                    if (a.tag == Tag::Int && b.tag == Tag::Int)
                        a = Value::number(double(a.i) - double(b.i));
                    else
                        a = Value::number(toNumber(a) - toNumber(b));
                    break;
                }
                case OP_multiply: {
                    Value b = *--sp;
                    Value& a = sp[-1];
                    a = Value::number(toNumber(a) * toNumber(b));
                    break;
                }
                case OP_divide: {
                    Value b = *--sp;
                    Value& a = sp[-1];
                    a = Value::number(toNumber(a) / toNumber(b));
                    break;
                }
                case OP_modulo: {
                    Value b = *--sp;
                    Value& a = sp[-1];
                    if (a.tag == Tag::Int && b.tag == Tag::Int && b.i > 0 && a.i >= 0)
                        a.i = a.i % b.i;
                    else
                        a = Value::number(std::fmod(toNumber(a), toNumber(b)));
                    break;
                }
                case OP_add_i: { Value b = *--sp; sp[-1] = Value::integer(std::int32_t(std::uint32_t(toInt32(sp[-1])) + std::uint32_t(toInt32(b)))); break; }
                case OP_subtract_i: { Value b = *--sp; sp[-1] = Value::integer(std::int32_t(std::uint32_t(toInt32(sp[-1])) - std::uint32_t(toInt32(b)))); break; }
                case OP_multiply_i: { Value b = *--sp; sp[-1] = Value::integer(std::int32_t(std::uint32_t(toInt32(sp[-1])) * std::uint32_t(toInt32(b)))); break; }
                case OP_lshift: { Value b = *--sp; sp[-1] = Value::integer(std::int32_t(std::uint32_t(toInt32(sp[-1])) << (toUint32(b) & 31))); break; }
                case OP_rshift: { Value b = *--sp; sp[-1] = Value::integer(toInt32(sp[-1]) >> (toUint32(b) & 31)); break; }
                case OP_urshift: { Value b = *--sp; sp[-1] = Value::uinteger(toUint32(sp[-1]) >> (toUint32(b) & 31)); break; }
                case OP_bitand: { Value b = *--sp; sp[-1] = Value::integer(toInt32(sp[-1]) & toInt32(b)); break; }
                case OP_bitor: { Value b = *--sp; sp[-1] = Value::integer(toInt32(sp[-1]) | toInt32(b)); break; }
                case OP_bitxor: { Value b = *--sp; sp[-1] = Value::integer(toInt32(sp[-1]) ^ toInt32(b)); break; }
                case OP_equals: { Value b = *--sp; sp[-1] = Value::boolean(looseEquals(sp[-1], b)); break; }
                case OP_strictequals: { Value b = *--sp; sp[-1] = Value::boolean(strictEquals(sp[-1], b)); break; }
                case OP_lessthan: { Value b = *--sp; sp[-1] = Value::boolean(lessThan(sp[-1], b) == std::optional<bool>(true)); break; }
                case OP_lessequals: { Value b = *--sp; sp[-1] = Value::boolean(lessThan(b, sp[-1]) == std::optional<bool>(false)); break; }
                case OP_greaterthan: { Value b = *--sp; sp[-1] = Value::boolean(lessThan(b, sp[-1]) == std::optional<bool>(true)); break; }
                case OP_greaterequals: { Value b = *--sp; sp[-1] = Value::boolean(lessThan(sp[-1], b) == std::optional<bool>(false)); break; }
                case OP_sxi1: sp[-1] = Value::integer(-(toInt32(sp[-1]) & 1)); break;
                case OP_sxi8: sp[-1] = Value::integer(std::int8_t(toInt32(sp[-1]))); break;
                case OP_sxi16: sp[-1] = Value::integer(std::int16_t(toInt32(sp[-1]))); break;
                case OP_li8: case OP_li16: case OP_li32: case OP_lf32: case OP_lf64: {
                    // Domain memory is little-endian; an address outside it
                    // (or no memory at all) is a RangeError.
                    std::uint32_t width = op == OP_li8 ? 1 : op == OP_li16 ? 2 : op == OP_lf64 ? 8 : 4;
                    const std::uint8_t* p = domainAddress(sp[-1], width);
                    switch (op) {
                    case OP_li8: sp[-1] = Value::integer(p[0]); break;
                    case OP_li16: sp[-1] = Value::integer(p[0] | (p[1] << 8)); break;
                    case OP_li32: {
                        std::int32_t v;
                        std::memcpy(&v, p, 4);
                        sp[-1] = Value::integer(v);
                        break;
                    }
                    case OP_lf32: {
                        float f;
                        std::memcpy(&f, p, 4);
                        sp[-1] = Value::number(double(f));
                        break;
                    }
                    default: {
                        double d;
                        std::memcpy(&d, p, 8);
                        sp[-1] = Value::number(d);
                        break;
                    }
                    }
                    break;
                }
                case OP_si8: case OP_si16: case OP_si32: case OP_sf32: case OP_sf64: {
                    std::uint32_t width = op == OP_si8 ? 1 : op == OP_si16 ? 2 : op == OP_sf64 ? 8 : 4;
                    Value address = *--sp;
                    Value v = *--sp;
                    // The value converts before the address is checked.
                    if (op == OP_sf32 || op == OP_sf64) {
                        double d = toNumber(v);
                        std::uint8_t* p = domainAddress(address, width);
                        if (op == OP_sf32) {
                            float f = float(d);
                            std::memcpy(p, &f, 4);
                        } else {
                            std::memcpy(p, &d, 8);
                        }
                    } else {
                        std::int32_t i = v.tag == Tag::Int ? v.i : toInt32(v);
                        std::uint8_t* p = domainAddress(address, width);
                        std::memcpy(p, &i, width);
                    }
                    break;
                }

                case OP_hasnext: {
                    Value index = *--sp;
                    Value obj = sp[-1];
                    sp[-1] = Value::integer(std::int32_t(nextIndex(obj, std::uint32_t(toInt32(index)))));
                    break;
                }
                case OP_hasnext2: {
                    std::uint32_t objReg = words[pc++];
                    std::uint32_t indexReg = words[pc++];
                    Value obj = locals[objReg];
                    std::uint32_t index = std::uint32_t(toInt32(locals[indexReg]));
                    std::uint32_t next = obj.isNullish() ? 0 : nextIndex(obj, index);
                    // Past an object's own properties the walk goes on along
                    // its prototypes (a primitive starts at its class's).
                    while (!next && !obj.isNullish()) {
                        Object* proto = protoOf(obj);
                        obj = proto ? Value::object(proto) : Value::null();
                        next = proto ? nextIndex(obj, 0) : 0;
                    }
                    locals[objReg] = obj;
                    locals[indexReg] = Value::integer(std::int32_t(next));
                    *sp++ = Value::boolean(next != 0);
                    break;
                }
                case OP_nextname: {
                    Value index = *--sp;
                    sp[-1] = nameAt(sp[-1], std::uint32_t(toInt32(index)));
                    break;
                }
                case OP_nextvalue: {
                    Value index = *--sp;
                    sp[-1] = valueAt(sp[-1], std::uint32_t(toInt32(index)));
                    break;
                }
                default:
                    throwError(ErrorType::VerifyError, 1011, "Method contained illegal opcode " + std::to_string(op) + ".");
                }
            }
        } catch (Thrown& thrown) {
            // The innermost handler around the instruction that threw.
            const Handler* found = nullptr;
            for (const Handler& h : code.handlers) {
                if (insnStart < h.from || insnStart >= h.to)
                    continue;
                if (h.type) {
                    ClassObject* type = nullptr;
                    try {
                        type = resolveType(unit, h.type);
                    } catch (Thrown&) {
                        continue;
                    }
                    if (type && !isInstanceOf(thrown.value, type))
                        continue;
                }
                found = &h;
                break;
            }
            if (!found)
                throw;
            sp = stackBase;
            *sp++ = thrown.value;
            scopeDepth = 0;
            pc = found->target;
        }
    }
}

}
