#include "Internal.h"
#include "Services.h"

#include <velmora/swf/CodePage.h>
#include <velmora/swf/script/InputHost.h>
#include <velmora/swf/script/Interpreter.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <ctime>
#include <limits>
#include <new>
#include <stdexcept>

#include <pthread.h>

namespace velmora::swf::script {


namespace {

// Names fold ASCII letters only, whatever the process's locale.
char asciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool equalsIgnoreCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (asciiLower(a[i]) != asciiLower(b[i]))
            return false;
    return true;
}

// The clip properties that a dot path or GetMember may name.
constexpr const char* propertyNames[clipPropertyCount] = { "_x", "_y", "_xscale", "_yscale", "_currentframe",
    "_totalframes", "_alpha", "_visible", "_width", "_height", "_rotation", "_target", "_framesloaded", "_name",
    "_droptarget", "_url", "_highquality", "_focusrect", "_soundbuftime", "_quality", "_xmouse", "_ymouse" };

// The result is a position in propertyNames that callers cast straight to ClipProperty, so table
// and enum must keep the same order. Case is ignored in every movie version. The underscore test
// turns other names away before the loop.
int propertyIndex(std::string_view name)
{
    if (name.empty() || name[0] != '_')
        return -1;
    for (std::size_t i = 0; i < clipPropertyCount; ++i)
        if (equalsIgnoreCase(name, propertyNames[i]))
            return static_cast<int>(i);
    return -1;
}

// The lowest address a run's frames may reach on this thread's stack: the
// stack's end plus a reserve for the host's own calls and for unwinding.
std::uintptr_t stackFloor()
{
    // Worked out once per thread, since each thread has its own stack. If the system gives no
    // answer the floor stays 0, and no frame address lies below that, so checkNativeStack never
    // fires.
    thread_local std::uintptr_t floor = 0;
    thread_local bool known = false;
    if (known)
        return floor;
    known = true;
    pthread_attr_t attributes;
    if (pthread_getattr_np(pthread_self(), &attributes) != 0)
        return floor;
    void* address = nullptr;
    std::size_t size = 0;
    if (pthread_attr_getstack(&attributes, &address, &size) == 0 && address) {
        // A quarter of the stack, held between 64 KiB and 2 MiB: a 1 MiB stack reserves 256 KiB, a
        // 128 KiB stack 64 KiB. The address reported is the stack's lowest, so the reserve is
        // added to it.
        std::size_t reserve = std::clamp<std::size_t>(size / 4, 64u << 10, 2u << 20);
        floor = reinterpret_cast<std::uintptr_t>(address) + reserve;
    }
    pthread_attr_destroy(&attributes);
    return floor;
}

// An object that has no property `name` anywhere on its prototype chain
// answers through its __resolve method, if it has one, called with the name.
bool resolveMissing(Interpreter& in, Object* o, const std::string& name, Value& out)
{
    if (name == "__resolve" || in.findingHandler())
        return false;
    Object* h = o;
    for (int depth = 0; h && depth < maxPrototypeDepth; ++depth, h = h->proto()) {
        if (Property* p = h->find("__resolve")) {
            Value f = p->getter ? in.call(p->getter, o, {}) : p->value;
            if (!f.asObject() || !f.asObject()->isFunction())
                return false;
            out = in.call(f, o, { Value(name) });
            return true;
        }
    }
    return false;
}

// Accepts an array index only in its plain decimal form: "7" and "0" pass, while "07", "-1" and
// "1.5" stay ordinary property names. Ten digits at most keep the value to 9999999999, which a
// 64-bit size_t holds. `out` is untouched on failure.
bool parseIndex(const std::string& s, std::size_t& out)
{
    if (s.empty() || s.size() > 10)
        return false;
    std::size_t v = 0;
    for (char c : s) {
        if (c < '0' || c > '9')
            return false;
        v = v * 10 + static_cast<std::size_t>(c - '0');
    }
    if (s.size() > 1 && s[0] == '0')
        return false;
    out = v;
    return true;
}

}

Interpreter::Interpreter(ScriptHost& host, std::uint8_t swfVersion, ScriptLimits limits)
    : m_host(host)
    , m_version(swfVersion)
    , m_limits(limits)
    , m_meter(std::make_shared<MemoryMeter>(limits.maxHeapBytes))
    , m_heap(swfVersion)
    , m_stack(MeteredAllocator<Value>(m_meter))
    , m_services(std::make_unique<Services>())
{
    MemoryMeter::Scope metered(m_meter);
    if (swfVersion <= 5)
        m_legacyText = std::make_unique<LegacyText>();
    m_objectProto = m_heap.make(ObjectKind::Plain, nullptr);
    m_functionProto = m_heap.make(ObjectKind::Plain, m_objectProto);
    m_arrayProto = m_heap.make(ObjectKind::Plain, m_objectProto);
    m_stringProto = m_heap.make(ObjectKind::Plain, m_objectProto);
    m_numberProto = m_heap.make(ObjectKind::Plain, m_objectProto);
    m_booleanProto = m_heap.make(ObjectKind::Plain, m_objectProto);
    m_clipProto = m_heap.make(ObjectKind::Plain, m_objectProto);
    // _global has no prototype: it reads as undefined does when converted.
    m_global = m_heap.make(ObjectKind::Plain, nullptr);
    m_classRegistry = m_heap.make(ObjectKind::Plain, nullptr);
    script::installBuiltins(*this);
}

Interpreter::~Interpreter() = default;

// The object limit applies only during a run, because abandon throws and guarded is what catches
// it. Outside a run the object is made regardless.
Object* Interpreter::newObject()
{
    if (m_heap.size() >= m_limits.maxObjects) {
        if (m_running)
            abandon("too many objects");
    }
    return m_heap.make(ObjectKind::Plain, m_objectProto);
}

Object* Interpreter::newArray(ValueList elements)
{
    // Going through newObject puts arrays under the object limit too.
    Object* o = newObject();
    Object* a = m_heap.make(ObjectKind::Array, m_arrayProto);
    (void)o;
    a->elements = std::move(elements);
    return a;
}

Object* Interpreter::newFunction(NativeFunction native, Object* withPrototype)
{
    newObject();
    Object* f = m_heap.make(ObjectKind::Function, m_functionProto);
    f->native = native;
    // Before version 6 a function's prototype link is not seen.
    if (m_version < 6)
        f->protoFlags |= OnlyFrom6;
    if (m_functionProto)
        if (Property* c = m_functionProto->find("constructor"))
            f->define("constructor", c->value, DontEnum | DontDelete);
    if (withPrototype) {
        f->define("prototype", withPrototype, DontEnum | DontDelete);
        withPrototype->define("constructor", f, DontEnum | DontDelete);
    }
    return f;
}

// Makes the object on first use and returns the same one until clipRemoved. strictEquals compares
// object pointers, so a second object for one clip would make the clip unequal to itself. A null
// clip gives null.
Object* Interpreter::clipObject(Clip* clip)
{
    if (!clip)
        return nullptr;
    auto it = m_clips.find(clip);
    if (it != m_clips.end())
        return it->second;
    Object* o = m_heap.make(ObjectKind::Clip, m_clipProto);
    o->clip = clip;
    // Kept for when the clip has gone (see reresolve).
    o->primitive = targetPath(clip);
    m_clips.emplace(clip, o);
    return o;
}

// The map is keyed by the field's address. The object holds a reference to the field, so that
// address cannot pass to another field while the entry exists.
Object* Interpreter::fieldObject(const FieldRef& field)
{
    if (!field)
        return nullptr;
    auto it = m_fields.find(field.get());
    if (it != m_fields.end())
        return it->second;
    Object* o = m_heap.make(ObjectKind::TextField, m_textFieldProto ? m_textFieldProto : m_objectProto);
    o->field = field;
    m_fields.emplace(field.get(), o);
    return o;
}

// Lets the host call in at any time. During a run the body executes at once, on that run's budget,
// and anything it throws travels to the run's own handler; otherwise it gets a run of its own.
// Calling guarded directly would skip the body while a run is active.
template<typename Body>
void Interpreter::withinRun(Body&& body)
{
    if (m_running) {
        body();
        return;
    }
    guarded(std::forward<Body>(body));
}

// Evaluates the path as code on the clip's timeline would, with the global object outermost and
// the clip in front of it. If the run is abandoned the result stays undefined.
Value Interpreter::readVariable(Clip* target, const std::string& path)
{
    Value out;
    withinRun([&] {
        Activation a;
        a.target = a.originalTarget = target;
        a.self = clipObject(target);
        a.scope = { m_global };
        if (a.self)
            a.scope.push_back(a.self);
        out = getVariable(a, path);
    });
    return out;
}

void Interpreter::writeVariable(Clip* target, const std::string& path, Value v)
{
    withinRun([&] {
        Activation a;
        a.target = a.originalTarget = target;
        a.self = clipObject(target);
        a.scope = { m_global };
        if (a.self)
            a.scope.push_back(a.self);
        setVariable(a, path, std::move(v));
    });
}

void Interpreter::callMethodNow(Object* self, const std::string& name, ValueList args)
{
    if (!self)
        return;
    withinRun([&] {
        Value f = handlerOf(self, name);
        if (f.asObject() && f.asObject()->isFunction())
            call(f, self, std::move(args));
    });
}

// The script object outlives the clip, since scripts may still hold it. Its null clip sends later
// member access through reresolve, which uses the path stored in primitive. The map entry has to
// go because a new clip could get the same address.
void Interpreter::clipRemoved(Clip* clip)
{
    auto it = m_clips.find(clip);
    if (it == m_clips.end())
        return;
    it->second->clip = nullptr;
    m_clips.erase(it);
}

// Does nothing during a run: the value stack, the activations and values in native frames are not
// among the roots below, so objects in use there would be freed.
void Interpreter::collectGarbage()
{
    if (m_running)
        return;
    for (Object* o : { m_objectProto, m_functionProto, m_arrayProto, m_stringProto, m_numberProto, m_booleanProto,
             m_clipProto, m_global, m_classRegistry })
        m_heap.mark(o);
    // A clip's object is kept while the clip is in the map, even when no script refers to it,
    // because it holds the timeline's variables.
    for (auto& [clip, object] : m_clips)
        m_heap.mark(object);
    m_heap.mark(m_textFieldProto);
    // A field's object lives while the field is on stage (its object is
    // then the only other holder of the field once it has gone).
    for (auto it = m_fields.begin(); it != m_fields.end();) {
        if (it->second->field.use_count() <= 1) {
            // Dropping the entry does not free the object by itself. If another root still reaches
            // it, it survives the sweep with its field.
            it = m_fields.erase(it);
            continue;
        }
        m_heap.mark(it->second);
        ++it;
    }
    m_services->mark(m_heap);
    m_heap.sweep();
}

// Does not return, so callers carry on below it as if the check had passed. It belongs inside a
// run, where guarded turns the exception into a status and a stored reason.
void Interpreter::abandon(const std::string& reason)
{
    throw Abandon { reason };
}

void Interpreter::checkNativeStack()
{
    // The stack grows downwards, so a frame address under the floor means the reserve has been
    // entered. This is separate from the call depth limit because native frames differ in size.
    if (reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0)) < m_stackFloor)
        abandon("actions nested too deep");
}

// A charge equal to what is left already ends the run: with 10 left, 9 leaves 1 and 10 abandons.
// Testing first also keeps the unsigned subtraction from wrapping. The count is set to 0 so that
// guarded books the whole budget as spent.
void Interpreter::charge(std::size_t actions)
{
    if (actions >= m_actionsLeft) {
        m_actionsLeft = 0;
        abandon("script ran too long");
    }
    m_actionsLeft -= actions;
}

// To be called with the length of a string about to be built. A length of 4000 costs 1000 actions,
// so a loop that keeps doubling a string uses up its budget as well as its time.
void Interpreter::checkString(std::size_t length)
{
    if (length > m_limits.maxStringLength)
        abandon("string too long");
    // Building a long string costs time in proportion to its length.
    charge(length / 4);
}

// Unlike Abandon, this is an exception that a script's own Try may handle. If none does, guarded
// ends the run and still reports Completed.
void Interpreter::throwValue(Value v)
{
    throw Thrown { std::move(v) };
}

// Runs the body as one unit of script work and turns each way it can end into a status. A nested
// call returns Completed without running the body, so code that must take effect during a run has
// to use withinRun.
template<typename Body>
RunStatus Interpreter::guarded(Body&& body)
{
    if (m_running)
        return RunStatus::Completed;
    // Once the step's allowance is spent, further runs are refused before any run state is
    // touched.
    if (m_stepActionsLeft == 0) {
        m_abandonReason = "step ran too long";
        return RunStatus::Abandoned;
    }
    m_running = true;
    // The run gets the smaller of its own limit and what the step has left. With a limit of 1000
    // and 300 left in the step it may use 300; if it uses 50, the subtraction after the run leaves
    // the step 250.
    const std::size_t budget = std::min(m_limits.maxActionsPerRun, m_stepActionsLeft);
    m_actionsLeft = budget;
    m_depth = 0;
    m_blockDepth = 0;
    m_stackFloor = stackFloor();
    m_stack.clear();
    RunStatus status = RunStatus::Completed;
    bool outOfMemory = false;
    {
        MemoryMeter::Scope metered(m_meter);
        try {
            body();
        } catch (const Abandon& e) {
            m_abandonReason = e.reason;
            status = RunStatus::Abandoned;
        } catch (const Thrown&) {
            // An exception nobody caught ends the block quietly.
        } catch (const std::bad_alloc&) {
            // The heap's byte budget, or the system, refused an allocation:
            // this run ends, and what it made is collected below.
            outOfMemory = true;
        } catch (const std::length_error&) {
            outOfMemory = true;
        }
        // Reached after a normal end and after each exception caught above. m_activations holds
        // pointers to Activation objects in native frames that no longer exist, so none may remain
        // for the next run.
        m_stack.clear();
        m_activations.clear();
    }
    if (outOfMemory) {
        m_abandonReason = "out of memory";
        status = RunStatus::Abandoned;
    }
    // Has to be cleared before the collection below, because collectGarbage returns at once while
    // a run is active.
    m_running = false;
    m_stepActionsLeft -= budget - m_actionsLeft;
    // Collect when the objects or the bytes have doubled since the last
    // collection, and after the budget ran out.
    bool manyObjects = m_heap.size() > 20000 && m_heap.size() > 2 * m_lastLive;
    // Both tests have a floor, so small heaps are left alone. With 5,000 objects after the last
    // collection the next starts above 20,000; with 15,000 it starts above 30,000. Bytes work the
    // same way with a floor of 16 MiB.
    bool manyBytes = m_meter->live() > (16u << 20) && m_meter->live() > 2 * m_lastBytes;
    if (manyObjects || manyBytes || outOfMemory) {
        collectGarbage();
        // Measured after the sweep, so the next threshold follows what survived and not the
        // garbage.
        m_lastLive = m_heap.size();
        m_lastBytes = m_meter->live();
    }
    return status;
}

RunStatus Interpreter::runGuarded(const std::function<void()>& body)
{
    // Gives callers a plain function type to pass, since the guarded template is defined in this
    // source file.
    return guarded([&] { body(); });
}

void Interpreter::runScheduled()
{
    if (m_running)
        return;
    // The clock is read once, so timers and loads work from the same moment.
    double now = m_host.clockMs();
    runTimers(*this, *m_services, now);
    runLoads(*this, *m_services, now);
}

void Interpreter::movieClosing()
{
    if (!m_running)
        runGuarded([this] { flushSharedObjects(*this, *m_services); });
}

RunStatus Interpreter::run(const Code& code, Clip* target)
{
    if (!code)
        return RunStatus::Completed;
    return guarded([&] {
        Activation a;
        a.code = code.get();
        // `code` is a bare pointer into the bytes. This second reference keeps them alive should
        // the block's owner let go of them while it runs.
        a.keepCode = code;
        a.constants = std::make_shared<std::vector<std::string>>();
        a.target = a.originalTarget = target;
        a.self = clipObject(target);
        a.scope = { m_global };
        if (a.self)
            a.scope.push_back(a.self);
        // Code outside a function gets four registers, as does a function of the older kind in
        // callScript.
        a.registers.resize(4);
        execute(a, 0, code->size());
    });
}

RunStatus Interpreter::callClipMethod(Clip* clip, const std::string& name)
{
    Object* self = clipObject(clip);
    if (!self)
        return RunStatus::Completed;
    return guarded([&] {
        Value f = handlerOf(self, name);
        if (f.asObject() && f.asObject()->isFunction())
            call(f, self, {});
    });
}

// The player looking for an event handler (onEnterFrame, onPress, a
// listener's onKeyDown) asks no __resolve: only scripts' own reads do.
Value Interpreter::handlerOf(Object* self, const std::string& name)
{
    bool was = m_findingHandler;
    m_findingHandler = true;
    Value f = getMember(Value(self), name);
    m_findingHandler = was;
    return f;
}

// Walks the stored path from the root by child names. For "_level0.menu.item" pos starts at 7, the
// first dot; the next dot is at 12, so the name is the 4 characters from 8, "menu", and the next
// round takes "item". "_level0" alone gives the root, and a name that is not found gives null. The
// object's primitive must hold a path string, as clipObject sets it.
Clip* Interpreter::reresolve(Object* deadClip)
{
    const std::string& path = deadClip->primitive.asString();
    if (path.rfind("_level0", 0) != 0)
        return nullptr;
    Clip* clip = m_host.rootClip();
    std::size_t pos = 7;
    while (clip && pos < path.size()) {
        std::size_t next = path.find('.', pos + 1);
        if (next == std::string::npos)
            next = path.size();
        clip = m_host.childByName(clip, std::string_view(path).substr(pos + 1, next - pos - 1), m_version >= 7);
        pos = next;
    }
    return clip;
}

// _root is the movie's root, unless a clip on the way up has _lockroot set:
// then that clip is the root of what it holds.
Clip* Interpreter::rootFor(Clip* clip)
{
    Clip* root = m_host.rootClip();
    int guard = 0;
    // The walk starts at the clip itself, so a locked clip is its own root. The counter bounds the
    // walk at 1000 levels.
    for (Clip* c = clip; c && c != root && guard < 1000; c = m_host.parentOf(c), ++guard) {
        // Looks in the map instead of calling clipObject: a clip without a script object cannot
        // have had _lockroot set, and none is made just to ask.
        auto it = m_clips.find(c);
        Property* lock = it != m_clips.end() ? it->second->find("_lockroot") : nullptr;
        // A _lockroot made with a getter is passed over, so finding the root never runs script.
        if (!lock || lock->getter)
            continue;
        const Value& v = lock->value;
        if ((v.isBoolean() && v.asBoolean()) || (v.isNumber() && v.asNumber() != 0))
            return c;
    }
    return root;
}

// Answers without running script, so a getter counts as a method whatever it would return. The
// nearest object with the name decides: a plain value on the clip hides a function further up the
// chain.
bool Interpreter::hasMethod(Clip* clip, const std::string& name)
{
    Object* self = clipObject(clip);
    for (int depth = 0; self && depth < maxPrototypeDepth; ++depth, self = self->proto())
        if (Property* p = self->find(name))
            return p->getter || (p->value.asObject() && p->value.asObject()->isFunction());
    return false;
}

RunStatus Interpreter::constructClip(Clip* clip, const std::string& linkage)
{
    // A linkage name with no registered class needs no run, so the common exit costs one lookup.
    Property* p = m_classRegistry->find(linkage);
    if (!p || !p->value.asObject())
        return RunStatus::Completed;
    return guarded([&] { initializeClip(clip, linkage, Value()); });
}

void Interpreter::initializeClip(Clip* clip, const std::string& linkage, const Value& init)
{
    Object* self = clipObject(clip);
    if (!self)
        return;
    if (Object* source = init.asObject()) {
        auto props = source->properties();
        for (const Property& prop : props)
            if (!(prop.flags & DontEnum))
                setMember(Value(self), prop.name, prop.getter ? call(prop.getter, source, {}) : prop.value);
    }
    Property* registered = linkage.empty() ? nullptr : m_classRegistry->find(linkage);
    Object* constructor = registered ? registered->value.asObject() : nullptr;
    if (!constructor || !constructor->isFunction())
        return;
    Value proto = getMember(Value(constructor), "prototype");
    if (proto.asObject())
        self->setProto(proto.asObject());
    self->define("__constructor__", constructor, DontEnum | OnlyFrom6);
    if (m_version < 7)
        self->define("constructor", constructor, DontEnum);
    call(constructor, self, {});
}

RunStatus Interpreter::callMethod(Object* self, const std::string& name, ValueList args)
{
    if (!self)
        return RunStatus::Completed;
    return guarded([&] {
        Value f = handlerOf(self, name);
        if (f.asObject() && f.asObject()->isFunction())
            call(f, self, ValueList(args.begin(), args.end(), MeteredAllocator<Value>(m_meter)));
    });
}

void Interpreter::push(Activation&, Value v)
{
    // The stack is shared by all functions in progress, so the limit covers their values together.
    if (m_stack.size() >= m_limits.maxStack)
        abandon("stack overflow");
    m_stack.push_back(std::move(v));
}

Value Interpreter::pop(Activation& a)
{
    // Popping below the current function's base gives undefined, as an
    // empty stack does.
    if (m_stack.size() <= a.stackBase)
        return Value();
    Value v = std::move(m_stack.back());
    m_stack.pop_back();
    return v;
}

// ---------------------------------------------------------------------------
// Conversions

double Interpreter::toNumber(const Value& v)
{
    switch (v.type()) {
    case ValueType::Undefined:
    case ValueType::Null:
        return m_version >= 7 ? NAN : 0.0;
    case ValueType::Boolean:
        return v.asBoolean() ? 1 : 0;
    case ValueType::Number:
        return v.asNumber();
    case ValueType::String: {
        double n = stringToNumber(v.asString(), m_version);
        if (m_version < 5 && std::isnan(n))
            return 0;
        return n;
    }
    case ValueType::Object: {
        // Only valueOf is asked: an object whose valueOf gives no plain
        // value is not a number (toString is not tried).
        Value f = getMember(v, "valueOf");
        if (!f.asObject() || !f.asObject()->isFunction()) {
            // An object with neither method (_global) converts as
            // undefined does.
            Value t = getMember(v, "toString");
            return t.asObject() && t.asObject()->isFunction() ? NAN : toNumber(Value());
        }
        Value r = call(f, v.asObject(), {});
        // Before version 6 a function counts as 0 here.
        if (r.isObject())
            return m_version < 6 && r.asObject()->isFunction() ? 0.0 : NAN;
        return toNumber(r);
    }
    }
    return NAN;
}

std::string Interpreter::toString(const Value& v)
{
    switch (v.type()) {
    case ValueType::Undefined:
        return m_version >= 7 ? "undefined" : "";
    case ValueType::Null:
        return "null";
    case ValueType::Boolean:
        return v.asBoolean() ? "true" : "false";
    case ValueType::Number:
        return numberToString(v.asNumber());
    case ValueType::String:
        return v.asString();
    case ValueType::Object: {
        Object* o = v.asObject();
        // A String object gives its text, whatever its toString says.
        if (o->kind() == ObjectKind::String)
            return o->primitive.asString();
        Value f = getMember(v, "toString");
        // A clip names itself by its path unless a script gave it a toString.
        if (o->kind() == ObjectKind::Clip && (!f.asObject() || f.asObject() == m_objectToString))
            return o->clip ? targetPath(o->clip) : "";
        if (o->kind() == ObjectKind::TextField && (!f.asObject() || f.asObject() == m_objectToString)) {
            Clip* parent = m_host.fieldParent(o->field.get());
            return parent ? targetPath(parent) + "." + m_host.fieldName(o->field.get()) : "";
        }
        // A call's activation object has no prototype and names its type.
        if (o->activation && !f.asObject())
            return "[type Object]";
        // Only a string from toString names the object; with no toString
        // method, or one that gives back anything else, it names its type.
        if (!f.asObject() || !f.asObject()->isFunction())
            return "[type Object]";
        Value r = call(f, o, {});
        if (r.isString())
            return r.asString();
        return "[type Object]";
    }
    }
    return "";
}

bool Interpreter::toBoolean(const Value& v)
{
    switch (v.type()) {
    case ValueType::Undefined:
    case ValueType::Null:
        return false;
    case ValueType::Boolean:
        return v.asBoolean();
    case ValueType::Number:
        return v.asNumber() != 0 && !std::isnan(v.asNumber());
    case ValueType::String:
        // From version 7 text is true unless it is empty, so "0" is true. Earlier versions go by
        // its number: "1" is true, while "0" and "abc" are false.
        if (m_version >= 7)
            return !v.asString().empty();
        else {
            double n = toNumber(v);
            return n != 0 && !std::isnan(n);
        }
    case ValueType::Object:
        return true;
    }
    return false;
}

Value Interpreter::toPrimitive(const Value& v)
{
    Object* o = v.asObject();
    if (!o)
        return v;
    // From version 6 a Date converts by its text, as ECMAScript's dates do.
    if (o->kind() == ObjectKind::Clip || (o->kind() == ObjectKind::Date && m_version >= 6))
        return toString(v);
    Value f = getMember(v, "valueOf");
    if (f.asObject() && f.asObject()->isFunction()) {
        Value r = call(f, o, {});
        // A clip that valueOf gives back counts as a value of its own: the
        // caller converts it (to its path), without asking toString.
        if (!r.isObject() || r.asObject()->kind() == ObjectKind::Clip)
            return r;
    } else if (Value t = getMember(v, "toString"); !t.asObject() || !t.asObject()->isFunction()) {
        // Neither method (_global): the object converts as undefined.
        return Value();
    }
    return toString(v);
}

// Each call wraps a plain value in a new object, so two wrappers of the same value are not equal
// as objects. Undefined and null have no wrapper and give null.
Object* Interpreter::toObject(const Value& v)
{
    switch (v.type()) {
    case ValueType::Object:
        return v.asObject();
    case ValueType::String: {
        Object* o = m_heap.make(ObjectKind::String, m_stringProto);
        o->primitive = v;
        return o;
    }
    case ValueType::Number: {
        Object* o = m_heap.make(ObjectKind::Number, m_numberProto);
        o->primitive = v;
        return o;
    }
    case ValueType::Boolean: {
        Object* o = m_heap.make(ObjectKind::Boolean, m_booleanProto);
        o->primitive = v;
        return o;
    }
    default:
        return nullptr;
    }
}

std::string Interpreter::typeOf(const Value& v)
{
    switch (v.type()) {
    case ValueType::Undefined:
        return "undefined";
    case ValueType::Null:
        return "null";
    case ValueType::Boolean:
        return "boolean";
    case ValueType::Number:
        return "number";
    case ValueType::String:
        return "string";
    case ValueType::Object:
        if (v.asObject()->kind() == ObjectKind::Clip)
            return v.asObject()->clip && m_host.isButton(v.asObject()->clip) ? "object" : "movieclip";
        return v.asObject()->isFunction() ? "function" : "object";
    }
    return "undefined";
}

bool Interpreter::strictEquals(const Value& a, const Value& b)
{
    if (a.type() != b.type())
        return false;
    switch (a.type()) {
    case ValueType::Undefined:
    case ValueType::Null:
        return true;
    case ValueType::Boolean:
        return a.asBoolean() == b.asBoolean();
    case ValueType::Number:
        // NaN is not equal to itself here, as in any floating-point comparison.
        return a.asNumber() == b.asNumber();
    case ValueType::String:
        return a.asString() == b.asString();
    case ValueType::Object:
        return a.asObject() == b.asObject();
    }
    return false;
}

bool Interpreter::looseEquals(const Value& a, const Value& b)
{
    if (a.type() == b.type())
        return strictEquals(a, b);
    if (a.isNullish() && b.isNullish())
        return true;
    if (a.isNullish() || b.isNullish()) {
        // An object with neither valueOf nor toString (_global) converts
        // as undefined, which equals null and undefined.
        const Value& other = a.isNullish() ? b : a;
        auto isFunction = [](const Value& f) { return f.asObject() && f.asObject()->isFunction(); };
        return other.isObject() && other.asObject()->kind() != ObjectKind::Clip && !isFunction(getMember(other, "valueOf"))
            && !isFunction(getMember(other, "toString"));
    }
    if (a.isNumber() && b.isString())
        return a.asNumber() == stringToNumber(b.asString(), m_version);
    if (a.isString() && b.isNumber())
        return stringToNumber(a.asString(), m_version) == b.asNumber();
    if (a.isBoolean())
        return looseEquals(Value(a.asBoolean() ? 1.0 : 0.0), b);
    if (b.isBoolean())
        return looseEquals(a, Value(b.asBoolean() ? 1.0 : 0.0));
    if ((a.isNumber() || a.isString()) && b.isObject())
        return looseEquals(a, toPrimitive(b));
    if (a.isObject() && (b.isNumber() || b.isString()))
        return looseEquals(toPrimitive(a), b);
    return false;
}

// ---------------------------------------------------------------------------
// Members

std::string Interpreter::targetPath(Clip* clip)
{
    // Names are gathered from the clip upwards and joined in reverse. The root adds no name of its
    // own and appears as "_level0", so an item inside menu gives "_level0.menu.item".
    std::vector<std::string> names;
    for (Clip* c = clip; c; c = m_host.parentOf(c)) {
        if (names.size() > 1000)
            break;
        if (!m_host.parentOf(c))
            break;
        names.push_back(m_host.name(c));
    }
    std::string path = "_level0";
    for (auto it = names.rbegin(); it != names.rend(); ++it)
        path += "." + *it;
    return path;
}

std::string Interpreter::slashPath(Clip* clip)
{
    // Cuts the 7 characters of "_level0" and swaps dots for slashes: "_level0.menu.item" becomes
    // "/menu/item". The root leaves nothing and is written "/".
    std::string path = targetPath(clip).substr(7);
    std::replace(path.begin(), path.end(), '.', '/');
    return path.empty() ? "/" : path;
}

// The clip that GetProperty and SetProperty name: the current one for an
// empty path, and in a slash path a colon separates as a slash does
// ("a/../a::b" is a/a/b).
Clip* Interpreter::propertyTarget(Activation& a, std::string path)
{
    if (path.empty())
        return a.target;
    if (path.find('/') != std::string::npos)
        std::replace(path.begin(), path.end(), ':', '/');
    return resolveTarget(path, a.target);
}

// Follows a path part by part from `base`, or from the root when it starts with a slash. From
// _level0.a.b, "../menu" goes up to a and then down to its child menu. An empty path is the base
// itself; a part that names no clip gives null and ends the walk.
Clip* Interpreter::resolveTarget(const std::string& path, Clip* base)
{
    if (path.empty())
        return base;
    Clip* clip = base;
    std::size_t pos = 0;
    // One slash or colon anywhere makes slashes the separator for the whole path; otherwise dots
    // separate.
    bool slash = path.find('/') != std::string::npos || path.find(':') != std::string::npos;
    if (slash && path[0] == '/') {
        clip = m_host.rootClip();
        pos = 1;
    }
    bool caseSensitive = m_version >= 7;
    while (pos <= path.size() && clip) {
        std::size_t next = path.find_first_of(slash ? "/" : ".", pos);
        if (next == std::string::npos)
            next = path.size();
        std::string part = path.substr(pos, next - pos);
        pos = next + 1;
        // Empty parts, as in "a//b" or after a closing slash, leave the clip where it is.
        if (part.empty() || part == ".") {
            if (next >= path.size())
                break;
            continue;
        }
        if (part == ".." || equalsIgnoreCase(part, "_parent"))
            clip = m_host.parentOf(clip);
        else if (equalsIgnoreCase(part, "_root") || equalsIgnoreCase(part, "_level0"))
            clip = m_host.rootClip();
        else if (part == "this")
            ;
        else {
            Clip* child = m_host.childByName(clip, part, caseSensitive);
            if (!child) {
                // A variable that holds a clip also names it.
                Object* self = clipObject(clip);
                Property* p = self ? self->find(part) : nullptr;
                Object* o = p ? p->value.asObject() : nullptr;
                child = o && o->kind() == ObjectKind::Clip ? o->clip : nullptr;
            }
            clip = child;
        }
        if (next >= path.size())
            break;
    }
    return clip;
}

Value Interpreter::getProperty(Clip* clip, std::size_t index)
{
    if (!clip || index >= clipPropertyCount)
        return Value();
    auto p = static_cast<ClipProperty>(index);
    switch (p) {
    case ClipProperty::Target:
        return slashPath(clip);
    case ClipProperty::Name:
        return m_host.name(clip);
    case ClipProperty::DropTarget: {
        InputHost* input = m_host.input();
        Clip* target = input ? input->dropTarget(clip) : nullptr;
        return target ? slashPath(target) : std::string();
    }
    case ClipProperty::Url:
        return std::string();
    case ClipProperty::CurrentFrame:
        return static_cast<double>(m_host.currentFrame(clip) + 1);
    case ClipProperty::TotalFrames:
    case ClipProperty::FramesLoaded:
        return static_cast<double>(m_host.totalFrames(clip));
    case ClipProperty::Visible:
        return m_host.getProperty(clip, p) != 0;
    case ClipProperty::HighQuality:
        return 1;
    case ClipProperty::Quality:
        return "HIGH";
    case ClipProperty::FocusRect: {
        // From version 6 each clip has its own, null until set; the
        // root's is the movie's.
        if (m_version >= 6 && clip != m_host.rootClip()) {
            auto own = m_host.clipFocusRect(clip);
            return own ? Value(*own) : Value::null();
        }
        InputHost* input = m_host.input();
        return !input || input->focusRectEnabled();
    }
    case ClipProperty::SoundBufTime:
        return 5;
    default:
        return m_host.getProperty(clip, p);
    }
}

void Interpreter::setProperty(Clip* clip, std::size_t index, const Value& v)
{
    if (!clip || index >= clipPropertyCount)
        return;
    auto p = static_cast<ClipProperty>(index);
    switch (p) {
    case ClipProperty::Name:
        m_host.setName(clip, toString(v));
        if (auto it = m_clips.find(clip); it != m_clips.end())
            it->second->primitive = targetPath(clip);
        return;
    case ClipProperty::FocusRect:
        if (m_version >= 6 && clip != m_host.rootClip()) {
            m_host.setClipFocusRect(clip, v.isNullish() ? std::nullopt : std::optional<bool>(toBoolean(v)));
            return;
        }
        // The movie's setting keeps its value through null and undefined.
        if (InputHost* input = m_host.input(); input && !v.isNullish())
            input->setFocusRectEnabled(toBoolean(v));
        return;
    case ClipProperty::Visible:
        m_host.setProperty(clip, p, toBoolean(v) ? 1 : 0);
        return;
    case ClipProperty::X:
    case ClipProperty::Y:
    case ClipProperty::XScale:
    case ClipProperty::YScale:
    case ClipProperty::Alpha:
    case ClipProperty::Rotation:
    case ClipProperty::Width:
    case ClipProperty::Height: {
        double n = toNumber(v);
        if (!std::isnan(n))
            m_host.setProperty(clip, p, n);
        return;
    }
    default:
        return;
    }
}

// Looks among the built-in properties, then the clip's own variables, child clips, text fields and
// last _root, _parent and _global. The order decides clashes: a variable hides a child clip of the
// same name, but cannot hide _x. `found` stays true for a member whose value is undefined; false
// tells the caller to try the prototype chain.
Value Interpreter::getClipMember(Object* self, const std::string& name, bool& found)
{
    found = true;
    Clip* clip = self->clip;
    // `found` is already true here, so when the path names no clip the answer is undefined and the
    // dead object's old variables are not read.
    if (!clip) {
        // A reference to a clip that has gone stands for whatever clip its
        // path names now, if any.
        Clip* now = reresolve(self);
        return now ? getMember(Value(clipObject(now)), name) : Value();
    }
    int index = propertyIndex(name);
    if (index >= 0)
        return getProperty(clip, static_cast<std::size_t>(index));
    if (Property* p = self->find(name)) {
        if (p->getter)
            return call(p->getter, self, {});
        return p->value;
    }
    if (Clip* child = m_host.childByName(clip, name, m_version >= 7))
        return clipObject(child);
    if (FieldRef field = m_host.fieldByName(clip, name, m_version >= 7))
        return fieldObject(field);
    if (equalsIgnoreCase(name, "_root"))
        return clipObject(rootFor(clip));
    if (equalsIgnoreCase(name, "_parent")) {
        Clip* parent = m_host.parentOf(clip);
        return parent ? Value(clipObject(parent)) : Value();
    }
    if (equalsIgnoreCase(name, "_global"))
        return m_global;
    found = false;
    return Value();
}

// A text field's display properties (_x, _name, ...) come from the stage;
// the rest are the TextField prototype's getters and setters.
Value Interpreter::getFieldMember(Object* self, const std::string& name, bool& found)
{
    found = true;
    text::EditField* field = self->field.get();
    int index = propertyIndex(name);
    if (index >= 0) {
        auto p = static_cast<ClipProperty>(index);
        switch (p) {
        case ClipProperty::Name:
            return m_host.fieldName(field);
        case ClipProperty::Target: {
            Clip* parent = m_host.fieldParent(field);
            // The root's path already ends in a slash, so none is added: a field score gives
            // "/score" on the root and "/menu/score" inside menu.
            return parent ? slashPath(parent) + (slashPath(parent) == "/" ? "" : "/") + m_host.fieldName(field) : "";
        }
        case ClipProperty::Visible:
            return m_host.getFieldProperty(field, p) != 0;
        case ClipProperty::CurrentFrame:
        case ClipProperty::TotalFrames:
        case ClipProperty::FramesLoaded:
        case ClipProperty::DropTarget:
        case ClipProperty::Url:
            // A field has no timeline, so these names are left to an ordinary lookup on the object
            // and its prototypes.
            found = false;
            return Value();
        default:
            return m_host.getFieldProperty(field, p);
        }
    }
    if (equalsIgnoreCase(name, "_parent")) {
        Clip* parent = m_host.fieldParent(field);
        return parent ? Value(clipObject(parent)) : Value();
    }
    found = false;
    return Value();
}

bool Interpreter::setFieldMember(Object* self, const std::string& name, const Value& v)
{
    int index = propertyIndex(name);
    if (index < 0)
        return false;
    auto p = static_cast<ClipProperty>(index);
    text::EditField* field = self->field.get();
    if (p == ClipProperty::Name) {
        m_host.setFieldName(field, toString(v));
        return true;
    }
    // Undefined and null leave a field's place and size as they are, in
    // every version.
    bool placement = p == ClipProperty::X || p == ClipProperty::Y || p == ClipProperty::Width || p == ClipProperty::Height;
    double n = p == ClipProperty::Visible ? (toBoolean(v) ? 1 : 0)
        : placement && v.isNullish()      ? std::numeric_limits<double>::quiet_NaN()
                                          : toNumber(v);
    m_host.setFieldProperty(field, p, n);
    return true;
}

bool Interpreter::setClipMember(Object* self, const std::string& name, const Value& v)
{
    // A clip takes no variable without a name.
    if (name.empty())
        return true;
    int index = propertyIndex(name);
    if (index < 0 || !self->clip)
        return false;
    setProperty(self->clip, static_cast<std::size_t>(index), v);
    return true;
}

Value Interpreter::getMember(const Value& object, const std::string& name)
{
    Object* o = object.asObject();
    if (!o && object.isString() && m_version >= 6) {
        // From version 6 a string's members are those of what the current
        // _global.String makes of it, even when a script replaced it.
        Property* current = m_global->find("String");
        Property* original = m_stringProto->find("constructor");
        if (!current || !original || current->value.asObject() != original->value.asObject()) {
            Value made = current && !current->getter ? construct(current->value, { object }) : Value();
            return made.asObject() ? getMember(made, name) : Value();
        }
    }
    if (!o) {
        if (object.isString() && name == "length")
            return static_cast<double>(textLength(object.asString()));
        if (object.isNullish())
            return Value();
        o = toObject(object);
        if (!o)
            return Value();
    }
    if (m_version >= 7 ? name == "__proto__" : Object::isProtoName(name))
        return o->protoVisible() ? o->protoValue() : Value();
    if (o->kind() == ObjectKind::Array) {
        std::size_t index;
        if (name == "length")
            return static_cast<double>(o->elements.size());
        if (parseIndex(name, index)) {
            if (index < o->elements.size())
                return o->elements[index];
        }
    } else if (o->kind() == ObjectKind::String && name == "length") {
        return static_cast<double>(textLength(o->primitive.asString()));
    } else if (o->kind() == ObjectKind::Clip) {
        bool found = false;
        Value v = getClipMember(o, name, found);
        if (found)
            return v;
    } else if (o->kind() == ObjectKind::TextField) {
        bool found = false;
        Value v = getFieldMember(o, name, found);
        if (found)
            return v;
    }
    Object* holder = o;
    for (int guard = 0; holder && guard < maxPrototypeDepth; ++guard, holder = holder->proto()) {
        if (Property* p = holder->find(name)) {
            if (p->getter)
                return call(p->getter, o, {});
            return p->value;
        }
    }
    Value resolved;
    if (resolveMissing(*this, o, name, resolved))
        return resolved;
    return Value();
}

void Interpreter::setMember(const Value& object, const std::string& name, Value v)
{
    Object* o = object.asObject();
    if (!o)
        return;
    if (m_version >= 7 ? name == "__proto__" : Object::isProtoName(name)) {
        if (o->protoVisible() && (o->protoFlags & ReadOnly))
            return;
        Object* p = v.asObject();
        // A link that closes a loop is refused (lookups would stop at the
        // depth bound, but the loop serves no purpose).
        Object* q = p;
        for (int depth = 0; q && depth < maxPrototypeDepth; ++depth, q = q->proto())
            if (q == o)
                return;
        o->setProtoValue(std::move(v));
        return;
    }
    if (o->kind() == ObjectKind::Array) {
        std::size_t index;
        if (name == "length") {
            double n = toNumber(v);
            if (n >= 0 && n <= static_cast<double>(m_limits.maxArrayLength))
                o->elements.resize(static_cast<std::size_t>(n));
            return;
        }
        if (parseIndex(name, index) && index < m_limits.maxArrayLength) {
            if (index >= o->elements.size()) {
                charge(index - o->elements.size());
                o->elements.resize(index + 1);
            }
            o->elements[index] = std::move(v);
            return;
        }
    } else if (o->kind() == ObjectKind::Clip) {
        if (!o->clip) {
            if (Clip* now = reresolve(o))
                setMember(Value(clipObject(now)), name, std::move(v));
            return;
        }
        if (setClipMember(o, name, v))
            return;
    } else if (o->kind() == ObjectKind::TextField) {
        if (setFieldMember(o, name, v))
            return;
    }
    if (!o->watchers.empty())
        v = applyWatcher(*this, o, name, std::move(v));
    // A setter along the prototype chain takes the assignment.
    Object* holder = o;
    for (int guard = 0; holder && guard < maxPrototypeDepth; ++guard, holder = holder->proto()) {
        if (Property* p = holder->find(name)) {
            if (p->setter) {
                call(p->setter, o, { std::move(v) });
                return;
            }
            if (p->getter)
                return;
            break;
        }
    }
    Property* own = o->find(name);
    if (own && (own->flags & ReadOnly))
        return;
    if (!own && o->propertyCount() >= 1'000'000)
        abandon("too many properties");
    o->put(name, std::move(v));
}

// ---------------------------------------------------------------------------
// Calls

Value Interpreter::callMethodFrom(const Value& function, Object* self, Object* home, ValueList args)
{
    m_pendingHome = home;
    return call(function, self, std::move(args));
}

Value Interpreter::call(const Value& function, Object* self, ValueList args)
{
    Object* f = function.asObject();
    Object* home = m_pendingHome;
    m_pendingHome = nullptr;
    // super(...): the constructor that the home names, on the same this,
    // one prototype further up.
    if (f && f->kind() == ObjectKind::Super) {
        Object* superSelf = !f->internals.empty() ? f->internals[0].asObject() : nullptr;
        Object* superHome = f->internals.size() > 1 ? f->internals[1].asObject() : nullptr;
        Value constructor = superHome ? getMember(Value(superHome), "__constructor__") : Value();
        // A built-in constructor reached this way builds on the object as
        // `new` would.
        Object* target = constructor.asObject();
        m_pendingConstruct = superSelf && target && target->isFunction();
        return callMethodFrom(constructor, superSelf, f->proto(), std::move(args));
    }
    if (!f || !f->isFunction())
        return Value();
    if (m_depth >= m_limits.maxCallDepth)
        abandon(std::to_string(m_limits.maxCallDepth)
            + " levels of recursion were exceeded in one action list. This is probably an infinite loop.");
    checkNativeStack();
    charge(1);
    ++m_depth;
    struct DepthGuard {
        unsigned& depth;
        ~DepthGuard() { --depth; }
    } guard { m_depth };
    m_constructing = m_pendingConstruct;
    m_pendingConstruct = false;
    if (f->native)
        return f->native(*this, self, args);
    m_constructing = false;
    if (f->script)
        return callScript(f, self, args, home);
    return Value();
}

Value Interpreter::construct(const Value& function, ValueList args)
{
    Object* f = function.asObject();
    if (!f || !f->isFunction())
        return Value();
    Object* self = newObject();
    Value proto = getMember(function, "prototype");
    self->setProto(proto.asObject());
    self->define("__constructor__", f, DontEnum | OnlyFrom6);
    if (m_version < 7)
        self->define("constructor", f, DontEnum);
    m_pendingConstruct = true;
    Value r = callMethodFrom(function, self, proto.asObject(), std::move(args));
    m_pendingConstruct = false;
    if (f->native && r.isObject())
        return r;
    return self;
}

Object* Interpreter::superFor(Activation& a)
{
    Object* s = m_heap.make(ObjectKind::Super, a.home ? a.home->proto() : nullptr);
    s->internals = { a.self ? Value(a.self) : Value(), a.home ? Value(a.home) : Value() };
    return s;
}

Value Interpreter::callScript(Object* function, Object* self, ValueList& args, Object* home)
{
    const ScriptFunction& fn = *function->script;
    Activation a;
    a.code = fn.code.get();
    a.keepCode = fn.code;
    a.constants = fn.constants;
    a.target = a.originalTarget = fn.target;
    a.self = self;
    a.callee = function;
    a.home = home ? home : self ? self->proto() : nullptr;
    a.scope = fn.scope;
    a.locals = m_heap.make(ObjectKind::Plain, nullptr);
    a.locals->activation = true;
    a.scope.push_back(a.locals);
    a.stackBase = m_stack.size();
    // A DefineFunction2 that asks for no registers gets the four that other
    // code has.
    a.registers.resize(fn.isFunction2 && fn.registerCount ? fn.registerCount : 4);

    Object* arguments = nullptr;
    auto makeArguments = [&] {
        arguments = newArray(args);
        arguments->define("callee", function, DontEnum);
        // The function whose code made the call; null from a frame's code.
        Object* caller = m_activations.empty() ? nullptr : m_activations.back()->callee;
        arguments->define("caller", caller ? Value(caller) : Value::null(), DontEnum);
        return arguments;
    };
    if (!fn.isFunction2) {
        for (std::size_t i = 0; i < fn.params.size(); ++i)
            a.locals->put(fn.params[i].second, i < args.size() ? args[i] : Value());
        a.locals->put("arguments", makeArguments());
    } else {
        std::uint8_t reg = 1;
        auto preload = [&](Value v) {
            if (reg < a.registers.size())
                a.registers[reg] = std::move(v);
            ++reg;
        };
        std::uint16_t flags = fn.flags;
        if (flags & 0x0001)
            preload(self ? Value(self) : Value());
        else if (!(flags & 0x0002))
            a.locals->put("this", self ? Value(self) : Value());
        if (flags & 0x0004)
            preload(makeArguments());
        else if (!(flags & 0x0008))
            a.locals->put("arguments", makeArguments());
        // Without PreloadSuper a read of "super" makes the object.
        if (flags & 0x0010)
            preload(superFor(a));
        Clip* root = m_host.rootClip();
        if (flags & 0x0040)
            preload(clipObject(root));
        if (flags & 0x0080) {
            Clip* parent = fn.target ? m_host.parentOf(fn.target) : nullptr;
            preload(parent ? Value(clipObject(parent)) : Value());
        }
        if (flags & 0x0100)
            preload(m_global);
        for (std::size_t i = 0; i < fn.params.size(); ++i) {
            Value v = i < args.size() ? args[i] : Value();
            auto [r, name] = fn.params[i];
            if (r != 0 && r < a.registers.size())
                a.registers[r] = std::move(v);
            else
                a.locals->put(name, std::move(v));
        }
    }
    m_activations.push_back(&a);
    struct Pop {
        std::vector<Activation*>& list;
        ~Pop() { list.pop_back(); }
    } popActivation { m_activations };
    execute(a, fn.begin, fn.end);
    // Whatever the function left on the stack goes with it.
    if (m_stack.size() > a.stackBase)
        m_stack.resize(a.stackBase);
    return a.returnValue;
}

// ---------------------------------------------------------------------------
// Variables

bool Interpreter::lookupScope(Activation& a, const std::string& name, Value& out, Object** holder)
{
    // After SetTarget the target's timeline stands where the original one
    // is on the scope chain.
    Object* original = nullptr;
    Object* redirected = nullptr;
    if (a.target && a.target != a.originalTarget && a.originalTarget) {
        original = clipObject(a.originalTarget);
        redirected = clipObject(a.target);
    }
    for (auto it = a.scope.rbegin(); it != a.scope.rend(); ++it) {
        Object* o = *it;
        if (redirected && o == original)
            o = redirected;
        if (o->kind() == ObjectKind::Clip) {
            bool found = false;
            Value v = getClipMember(o, name, found);
            if (found) {
                out = std::move(v);
                if (holder)
                    *holder = o;
                return true;
            }
        }
        Object* h = o;
        for (int depth = 0; h && depth < maxPrototypeDepth; ++depth, h = h->proto()) {
            if (Property* p = h->find(name)) {
                out = p->getter ? call(p->getter, o, {}) : p->value;
                if (holder)
                    *holder = o;
                return true;
            }
            if (o == a.locals)
                break;
        }
        if (o != a.locals && resolveMissing(*this, o, name, out))
            return true;
    }
    return false;
}

Object* Interpreter::withHolder(Activation& a, const std::string& name)
{
    std::size_t count = std::min(a.withObjects, a.scope.size());
    for (std::size_t i = 0; i < count; ++i) {
        Object* o = a.scope[a.scope.size() - 1 - i];
        if (o->kind() == ObjectKind::Clip) {
            bool found = false;
            (void)getClipMember(o, name, found);
            if (found)
                return o;
        }
        Object* h = o;
        for (int depth = 0; h && depth < maxPrototypeDepth; ++depth, h = h->proto())
            if (h->find(name))
                return o;
    }
    return nullptr;
}

Value Interpreter::getVariable(Activation& a, const std::string& name, Object** holder)
{
    if (name == "this")
        return a.self ? Value(a.self) : Value();
    if (equalsIgnoreCase(name, "_root"))
        return clipObject(rootFor(a.target));
    if (equalsIgnoreCase(name, "_level0"))
        return clipObject(m_host.rootClip());
    if (equalsIgnoreCase(name, "_global"))
        return m_global;
    // Paths: "/a/b:var", "a.b.c", "_parent._x".
    auto colon = name.rfind(':');
    if (colon != std::string::npos) {
        Clip* clip = resolveTarget(name.substr(0, colon), a.target);
        return clip ? getMember(Value(clipObject(clip)), name.substr(colon + 1)) : Value();
    }
    // A slash path that names no clip is looked up as a plain name.
    if (name.find('/') != std::string::npos) {
        if (Clip* clip = resolveTarget(name, a.target))
            return Value(clipObject(clip));
        Value out;
        return lookupScope(a, name, out, holder) ? out : Value();
    }
    // A dotted path; an empty part ("a.", ".b") names nothing.
    auto dot = name.find('.');
    if (dot != std::string::npos) {
        Value v = getVariable(a, name.substr(0, dot));
        std::size_t pos = dot + 1;
        while (pos <= name.size()) {
            std::size_t next = name.find('.', pos);
            if (next == std::string::npos)
                next = name.size();
            v = getMember(v, name.substr(pos, next - pos));
            pos = next + 1;
        }
        return v;
    }
    Value out;
    if (lookupScope(a, name, out, holder))
        return out;
    if (name == "super" && a.callee && m_version >= 6)
        return superFor(a);
    if (equalsIgnoreCase(name, "_parent")) {
        Clip* p = a.target ? m_host.parentOf(a.target) : nullptr;
        return p ? Value(clipObject(p)) : Value();
    }
    return Value();
}

void Interpreter::setVariable(Activation& a, const std::string& name, Value v)
{
    auto colon = name.rfind(':');
    if (colon != std::string::npos) {
        Clip* clip = resolveTarget(name.substr(0, colon), a.target);
        if (clip)
            setMember(Value(clipObject(clip)), name.substr(colon + 1), std::move(v));
        return;
    }
    auto dot = name.rfind('.');
    if (dot != std::string::npos && dot > 0 && dot + 1 < name.size()) {
        Value holder = getVariable(a, name.substr(0, dot));
        setMember(holder, name.substr(dot + 1), std::move(v));
        return;
    }
    // An existing variable anywhere on the chain takes the value; a new one
    // goes on the timeline, not into the function's locals.
    for (auto it = a.scope.rbegin(); it != a.scope.rend(); ++it) {
        Object* o = *it;
        if (o == m_global)
            break;
        if (o->find(name) || (o->kind() == ObjectKind::Clip && propertyIndex(name) >= 0)) {
            setMember(Value(o), name, std::move(v));
            return;
        }
    }
    // A SetTarget that found nothing leaves variables on the original
    // timeline.
    Clip* where = a.target ? a.target : a.targetMissing ? a.originalTarget : nullptr;
    Object* timeline = where ? clipObject(where) : nullptr;
    if (!timeline) {
        // The clip has gone: the assignment lands nowhere.
        return;
    }
    setMember(Value(timeline), name, std::move(v));
}

// ---------------------------------------------------------------------------
// Frames

void Interpreter::gotoFrameValue(Activation& a, const Value& frame, GotoPlay play, std::size_t bias)
{
    Clip* clip = a.target;
    // Text may name a clip before the last colon: "menu:5" goes to frame 5 of menu, index 4 for
    // the host, plus the bias. Text that reads as a number is a frame number and is never tried as
    // a label.
    if (frame.isString()) {
        std::string s = frame.asString();
        auto colon = s.rfind(':');
        if (colon != std::string::npos) {
            clip = resolveTarget(s.substr(0, colon), a.target);
            s = s.substr(colon + 1);
        }
        if (!clip)
            return;
        double n = stringToNumber(s, m_version);
        if (!std::isnan(n)) {
            // Frame numbers below 1 are ignored, which also keeps the subtraction from wrapping.
            // The cap at 1e9 keeps huge or infinite values in range for the cast, and fractions
            // are cut: "2.7" means frame 2.
            if (n >= 1)
                m_host.gotoFrame(clip, static_cast<std::size_t>(std::min(n, 1e9)) - 1 + bias, play);
            return;
        }
        m_host.gotoLabel(clip, s, play);
        return;
    }
    if (!clip)
        return;
    double n = toNumber(frame);
    if (std::isnan(n) || n < 1)
        return;
    n = std::min(n, 1e9);
    m_host.gotoFrame(clip, static_cast<std::size_t>(n) - 1 + bias, play);
}

}
