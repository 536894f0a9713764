// AsBroadcaster: gives objects a list of listeners (_listeners) and the
// methods addListener, removeListener and broadcastMessage, the same
// function objects for every broadcaster. Key, Mouse and Selection are
// broadcasters from the start.

#include "Internal.h"

#include <algorithm>

namespace velmora::swf::script {

namespace {

using Args = ValueList;

// Keeps the listener list as an ordinary array property on the broadcaster itself, so the native
// functions hold no list of their own and look it up again on each call. makeBroadcaster copies
// the shared function objects from the global AsBroadcaster, which broadcasterClass creates when
// it is not there yet, and gives the target an empty list. From then on addListener and
// removeListener edit that array, while broadcastMessage works from the snapshot that listenersOf
// returns.
constexpr const char* kListeners = "_listeners";
// A movie adding listeners without end stops growing the list here.
constexpr std::size_t kMaxListeners = 100000;

// Looks only at the object's own property, not its prototypes. A script can overwrite _listeners
// with something else, so anything but an Array counts as having no list, and callers must handle
// null.
Object* listenerArray(Object* self)
{
    Property* p = self ? self->find(kListeners) : nullptr;
    Object* array = p ? p->value.asObject() : nullptr;
    return array && array->kind() == ObjectKind::Array ? array : nullptr;
}

// addListener(o): true; a listener added again moves to the end.
Value addListener(Interpreter&, Object* self, Args& args)
{
    Object* array = listenerArray(self);
    Object* listener = args.empty() ? nullptr : args[0].asObject();
    if (!array || !listener)
        return true;
    // Compares by object identity. Erasing comes before the size check, so adding a listener again
    // succeeds even when the list is full: [a, b] plus a becomes [b, a].
    std::erase_if(array->elements, [&](const Value& v) { return v.asObject() == listener; });
    if (array->elements.size() < kMaxListeners)
        array->elements.push_back(listener);
    return true;
}

// Answers true only when an entry was really removed. Just the first match goes, which is enough
// for lists built by addListener, as that keeps one entry per object.
Value removeListener(Interpreter&, Object* self, Args& args)
{
    Object* array = listenerArray(self);
    Object* listener = args.empty() ? nullptr : args[0].asObject();
    if (!array || !listener)
        return false;
    auto it = std::find_if(array->elements.begin(), array->elements.end(), [&](const Value& v) { return v.asObject() == listener; });
    if (it == array->elements.end())
        return false;
    array->elements.erase(it);
    return true;
}

// broadcastMessage(name, args...): calls `name` on every listener.
Value broadcastMessage(Interpreter& in, Object* self, Args& args)
{
    if (args.empty())
        return Value();
    std::string name = in.toString(args[0]);
    // Needs at least one argument, which the early return above ensures; begin() + 1 would
    // otherwise pass the end.
    Args rest(args.begin() + 1, args.end());
    // listenersOf returns a separate vector, so a listener that adds or removes listeners while it
    // is called does not disturb this loop. Listeners without a function of that name are passed
    // over.
    for (Object* listener : listenersOf(self)) {
        Value method = in.getMember(Value(listener), name);
        if (method.asObject() && method.asObject()->isFunction())
            in.call(method, listener, rest);
    }
    return Value();
}

Value construct(Interpreter&, Object*, Args&) { return Value(); }

// initialize(o): makes o a broadcaster.
Value initialize(Interpreter& in, Object*, Args& args)
{
    if (Object* o = args.empty() ? nullptr : args[0].asObject())
        makeBroadcaster(in, o);
    return Value();
}

// Reuses whatever object the global name holds, and builds the class when the name is missing or
// holds something that is not an object.
Object* broadcasterClass(Interpreter& in)
{
    Property* p = in.global()->find("AsBroadcaster");
    if (p && p->value.asObject())
        return p->value.asObject();
    Object* cls = in.newFunction(construct, in.newObject());
    in.global()->define("AsBroadcaster", cls, DontEnum);
    cls->define("initialize", in.newFunction(initialize), DontEnum);
    cls->define("addListener", in.newFunction(addListener), DontEnum);
    cls->define("removeListener", in.newFunction(removeListener), DontEnum);
    cls->define("broadcastMessage", in.newFunction(broadcastMessage), DontEnum);
    return cls;
}

}

// Names that the class object no longer has are skipped. Calling this again on the same object
// installs a new empty list, so its earlier listeners are dropped.
void makeBroadcaster(Interpreter& in, Object* broadcaster)
{
    Object* cls = broadcasterClass(in);
    for (const char* name : { "addListener", "removeListener", "broadcastMessage" })
        if (Property* p = cls->find(name))
            broadcaster->define(name, p->value, DontEnum);
    broadcaster->define(kListeners, in.newArray(), DontEnum);
}

// Returns a copy of the object entries in list order; entries of other types are left out, and a
// null or non-broadcasting object gives an empty vector.
std::vector<Object*> listenersOf(Object* broadcaster)
{
    std::vector<Object*> out;
    Object* array = listenerArray(broadcaster);
    if (!array)
        return out;
    for (const auto& v : array->elements)
        if (v.asObject())
            out.push_back(v.asObject());
    return out;
}

}
