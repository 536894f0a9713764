// EventDispatcher: listeners by type, with priorities and a capture flag,
// and dispatch along the display list: the capture phase from the stage
// down to the target's parent, the target, then (for events that bubble)
// back up to the stage.

#include "Display.h"

#include <algorithm>

namespace velmora::swf::avm2 {

namespace {

// The method name serves only the error text. As with events, the callers use the result untested
// and rely on throwError not returning.
DispatcherObject* asDispatcher(Vm& vm, const Value& self, const char* method)
{
    if (self.isObject())
        if (auto* d = dynamic_cast<DispatcherObject*>(self.o))
            return d;
    vm.throwError(ErrorType::TypeError, 1034, std::string("Type Coercion failed: cannot convert ")
            + vm.describeForError(self) + " in " + method + ".");
}

// The same listener: the same function, or a method of the same object
// taken twice (each access makes a new closure).
bool sameListener(Vm& vm, const Value& a, const Value& b)
{
    // Settles the plain case of one and the same object. For a class used as a listener this is
    // the only way to match.
    if (vm.strictEquals(a, b))
        return true;
    if (!a.isObject() || !b.isObject() || a.o->kind != ObjectKind::Function || b.o->kind != ObjectKind::Function)
        return false;
    auto* fa = static_cast<FunctionObject*>(a.o);
    auto* fb = static_cast<FunctionObject*>(b.o);
    // Two closures count as one listener only if both are bound, to the same method and the same
    // receiver. The same method taken from two different objects stays two listeners.
    return fa->bound && fb->bound && fa->method == fb->method && vm.strictEquals(fa->boundThis, fb->boundThis);
}

// The types for which a display node is entered in displayState's frameListeners. addEventListener
// and removeEventListener both ask here, so the list and the listeners stay in step.
bool isFrameEvent(const std::string& type)
{
    return type == "enterFrame" || type == "exitFrame" || type == "frameConstructed";
}

Value addEventListener(Vm& vm, Value self, Args args)
{
    DispatcherObject* d = asDispatcher(vm, self, "addEventListener");
    // Interned so that listeners can be compared by pointer here, in runListeners and in
    // hasListener.
    String* type = vm.intern(vm.toStdString(arg(args, 0)));
    Value fn = arg(args, 1);
    // A class passes as well as a function; anything else, null and undefined included, raises
    // error 2007.
    if (!fn.isObject() || (fn.o->kind != ObjectKind::Function && fn.o->kind != ObjectKind::Class))
        vm.throwError(ErrorType::TypeError, 2007, "Parameter listener must be non-null.");
    bool capture = vm.toBoolean(arg(args, 2));
    std::int32_t priority = vm.toInt32(arg(args, 3));
    // Adding a listener again changes nothing, not even its priority: the first one stands until
    // the listener is removed. The capture flag is part of the comparison, so one function may be
    // registered once for each of its two values.
    for (const Listener& l : d->listeners)
        if (l.type == type && l.useCapture == capture && sameListener(vm, l.function, fn))
            return Value();
    // Higher priorities first; equal ones in the order they were added.
    auto at = std::find_if(d->listeners.begin(), d->listeners.end(), [&](const Listener& l) { return l.priority < priority; });
    // The position is before the first listener of lower priority. With priorities 5, 0, 0 in the
    // list, a new 3 goes in after the 5, and a new 0 goes to the end. runListeners relies on this
    // order and doesn't sort.
    d->listeners.insert(at, Listener { type, fn, capture, priority });
    vm.charge(sizeof(Listener));
    // Only display nodes enter the frame list, and each at most once, however many frame listeners
    // it has.
    if (isFrameEvent(type->utf8) && dynamic_cast<DisplayNode*>(d)) {
        auto& list = displayState(vm).frameListeners;
        if (std::find(list.begin(), list.end(), d) == list.end())
            list.push_back(d);
    }
    return Value();
}

Value removeEventListener(Vm& vm, Value self, Args args)
{
    DispatcherObject* d = asDispatcher(vm, self, "removeEventListener");
    String* type = vm.intern(vm.toStdString(arg(args, 0)));
    Value fn = arg(args, 1);
    bool capture = vm.toBoolean(arg(args, 2));
    // Type, capture flag and function must all match, as when adding. If nothing matches, the call
    // has no effect.
    std::erase_if(d->listeners, [&](const Listener& l) {
        return l.type == type && l.useCapture == capture && sameListener(vm, l.function, fn);
    });
    // The node leaves the frame list only when its last frame listener of any of the three types
    // is gone. Removing "enterFrame" while "exitFrame" remains keeps it in.
    bool stillFrame = std::any_of(d->listeners.begin(), d->listeners.end(), [](const Listener& l) { return isFrameEvent(l.type->utf8); });
    if (!stillFrame)
        std::erase(displayState(vm).frameListeners, d);
    return Value();
}

// A plain function listener runs with its script's global object as
// `this`; methods keep their own.
Value receiverOf(const Value& fn)
{
    if (!fn.isObject() || fn.o->kind != ObjectKind::Function)
        return Value::null();
    auto* f = static_cast<FunctionObject*>(fn.o);
    Scope* s = f->scope;
    if (f->bound || !s)
        return Value::null();
    for (int guard = 0; s->parent && guard < 4096; ++guard)
        s = s->parent;
    return s->object;
}

// The listeners of one object for one phase, run in order. A copy is
// taken first: listeners added now wait for the next event.
void runListeners(Vm& vm, DispatcherObject* at, EventObject* event, bool capturePhase)
{
    std::vector<Value> functions;
    for (const Listener& l : at->listeners)
        if (l.type == event->type && l.useCapture == capturePhase)
            functions.push_back(l.function);
    if (functions.empty())
        return;
    event->currentTarget = Value::object(at);
    Value e = Value::object(event);
    for (const Value& fn : functions) {
        vm.call(fn, receiverOf(fn), std::span<const Value>(&e, 1));
        if (event->stoppedNow)
            return;
    }
}

Value dispatchMethod(Vm& vm, Value self, Args args)
{
    DispatcherObject* d = asDispatcher(vm, self, "dispatchEvent");
    Value e = arg(args, 0);
    auto* event = e.isObject() ? dynamic_cast<EventObject*>(e.o) : nullptr;
    if (!event)
        vm.throwError(ErrorType::TypeError, 2007, "Parameter event must be non-null.");
    // An event dispatched again goes out as a copy (clone).
    if (!event->target.isNullish()) {
        // Called by name through the script object, so a subclass that overrides clone supplies
        // its own copy. If the result isn't an event, the original is dispatched after all.
        Value copy = vm.callProperty(e, vm.publicName("clone"), {});
        if (copy.isObject())
            if (auto* c = dynamic_cast<EventObject*>(copy.o))
                event = c;
    }
    return Value::boolean(dispatchEvent(vm, d, event));
}

Value hasEventListener(Vm& vm, Value self, Args args)
{
    DispatcherObject* d = asDispatcher(vm, self, "hasEventListener");
    // hasListener ignores the capture flag, so a listener for either phase counts.
    return Value::boolean(hasListener(d, vm.intern(vm.toStdString(arg(args, 0)))));
}

Value willTrigger(Vm& vm, Value self, Args args)
{
    DispatcherObject* d = asDispatcher(vm, self, "willTrigger");
    String* type = vm.intern(vm.toStdString(arg(args, 0)));
    // Looks at the node itself and then at its ancestors, whose listeners could also see the
    // event. For a dispatcher outside the display list the cast gives null, the loop is skipped,
    // and the last line checks the object alone.
    for (auto* n = dynamic_cast<DisplayNode*>(d); n; n = n->parent)
        if (hasListener(n, type))
            return Value::boolean(true);
    return Value::boolean(hasListener(d, type));
}

Object* factory(Vm& vm, ClassObject*) { return vm.allocate<DispatcherObject>(); }

}

// Marks the types and functions, so a listener stays alive as long as its dispatcher does, even if
// the script holds no other reference to it.
void DispatcherObject::trace(Vm& vm)
{
    Object::trace(vm);
    for (const Listener& l : listeners) {
        vm.mark(reinterpret_cast<Cell*>(l.type));
        vm.mark(l.function);
    }
}

// Compares pointers, so the caller must pass an interned string.
bool hasListener(DispatcherObject* d, const String* type)
{
    for (const Listener& l : d->listeners)
        if (l.type == type)
            return true;
    return false;
}

// Does the walk for script calls, through dispatchMethod, and for native callers. The event must
// be ready, with its type interned. The result is false if a listener prevented the default.
bool dispatchEvent(Vm& vm, DispatcherObject* target, EventObject* event)
{
    // The target stays set after the dispatch; dispatchMethod recognises an event that has already
    // been sent by it.
    event->target = Value::object(target);
    event->stopped = event->stoppedNow = false;
    // The way from the stage down to the target's parent.
    std::vector<DispatcherObject*> path;
    // A target outside the display list has an empty path and so only the target phase. The path
    // is fixed before any listener runs, so moving nodes in a listener doesn't change who gets
    // this event. The 4096 limit bounds the walk up the parents.
    if (auto* node = dynamic_cast<DisplayNode*>(target))
        for (DisplayNode* p = node->parent; p && path.size() < 4096; p = p->parent)
            path.push_back(p);
    // Collected from the parent upwards: for a target in B, with B in A, the path is B, A and
    // becomes A, B.
    std::reverse(path.begin(), path.end());
    event->phase = EventPhase::Capturing;
    for (DispatcherObject* at : path) {
        runListeners(vm, at, event, true);
        if (event->stopped)
            break;
    }
    if (!event->stopped) {
        event->phase = EventPhase::AtTarget;
        // The flag is false here, so capture listeners on the target itself are not called; they
        // serve only events aimed at its descendants.
        runListeners(vm, target, event, false);
    }
    if (event->bubbles && !event->stopped) {
        event->phase = EventPhase::Bubbling;
        // The same path read backwards, from the parent up to the outermost ancestor.
        for (auto it = path.rbegin(); it != path.rend(); ++it) {
            runListeners(vm, *it, event, false);
            if (event->stopped)
                break;
        }
    }
    // Phase and currentTarget hold only during a dispatch, so they are cleared even when it was
    // stopped early.
    event->phase = EventPhase::None;
    event->currentTarget = Value::null();
    return !event->defaultPrevented;
}

void installEventDispatcherClass(Vm& vm)
{
    ClassObject* cls = vm.defineNativeClass("flash.events", "EventDispatcher", vm.objectClass, factory, nullptr, true);
    setInit(vm, cls, [](Vm&, Value, Args) { return Value(); }, 1);
    vm.addInstanceMethod(cls, "addEventListener", addEventListener, 5);
    vm.addInstanceMethod(cls, "removeEventListener", removeEventListener, 3);
    vm.addInstanceMethod(cls, "dispatchEvent", dispatchMethod, 1);
    vm.addInstanceMethod(cls, "hasEventListener", hasEventListener, 1);
    vm.addInstanceMethod(cls, "willTrigger", willTrigger, 1);
    // The interface name is bound to the very same class object.
    vm.defineGlobal("flash.events", "IEventDispatcher", Value::object(cls));
}

}
