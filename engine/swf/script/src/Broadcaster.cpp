// AsBroadcaster: gives any object a list of listeners (_listeners) and the
// methods to add and remove them and to call a method on each.

#include "Internal.h"

namespace velmora::swf::script {

namespace {

using Args = ValueList;

Object* listenersOf(Interpreter& in, Object* self)
{
    if (!self)
        return nullptr;
    Object* list = in.getMember(Value(self), "_listeners").asObject();
    return list && list->kind() == ObjectKind::Array ? list : nullptr;
}

// addListener(listener): one entry per listener (as == compares), at the end.
Value addListener(Interpreter& in, Object* self, Args& args)
{
    Object* list = listenersOf(in, self);
    if (!list)
        return true;
    Value listener = argAt(args, 0);
    auto& e = list->elements;
    for (auto it = e.begin(); it != e.end(); ++it) {
        if (in.looseEquals(*it, listener)) {
            e.erase(it);
            break;
        }
    }
    if (e.size() < in.limits().maxArrayLength)
        e.push_back(listener);
    return true;
}

Value removeListener(Interpreter& in, Object* self, Args& args)
{
    Object* list = listenersOf(in, self);
    if (!list)
        return false;
    Value listener = argAt(args, 0);
    auto& e = list->elements;
    for (auto it = e.begin(); it != e.end(); ++it) {
        if (in.looseEquals(*it, listener)) {
            e.erase(it);
            return true;
        }
    }
    return false;
}

// broadcastMessage(name, args...): each listener's method of that name, in
// the order they were added; a listener added or removed meanwhile does not
// change this round.
Value broadcastMessage(Interpreter& in, Object* self, Args& args)
{
    Object* list = listenersOf(in, self);
    if (!list || args.empty())
        return Value();
    std::string name = in.toString(args[0]);
    Args rest(args.begin() + 1, args.end());
    ValueList listeners = list->elements;
    for (const auto& l : listeners) {
        in.charge(1);
        if (Object* o = in.toObject(l))
            callMethod(in, o, name, rest);
    }
    return listeners.empty() ? Value() : Value(true);
}

Value initialize(Interpreter& in, Object*, Args& args)
{
    Object* target = argAt(args, 0).asObject();
    Object* broadcaster = in.global()->find("AsBroadcaster") ? in.global()->find("AsBroadcaster")->value.asObject() : nullptr;
    if (!target || !broadcaster)
        return Value();
    // addListener and removeListener are AsBroadcaster's as they are now (a
    // script may have replaced them); broadcastMessage is what
    // ASnative(101, 12) gives, a function object of its own for each
    // broadcaster (through _global.ASnative as it is now).
    Value asNative = in.getMember(Value(in.global()), "ASnative");
    Object* f = asNative.asObject();
    Value made;
    ValueList numbers { Value(101), Value(12) };
    if (f && f->isFunction() && f->native)
        made = f->native(in, nullptr, numbers); // also while the classes are installed, outside any run
    else if (f && f->isFunction())
        made = in.call(asNative, nullptr, std::move(numbers));
    target->define("broadcastMessage", made, DontEnum);
    for (const char* name : { "addListener", "removeListener" })
        target->define(name, in.getMember(Value(broadcaster), name), DontEnum);
    target->define("_listeners", in.newArray(), DontEnum);
    return Value();
}

Value constructor(Interpreter&, Object*, Args&) { return Value(); }

}

// Also used by Stage, Mouse, Key and the other objects that broadcast.
void makeBroadcaster(Interpreter& in, Object* target)
{
    Args args { Value(target) };
    initialize(in, nullptr, args);
}

void installBroadcaster(Interpreter& in)
{
    Object* cls = defineClass(in, in.global(), "AsBroadcaster", constructor);
    const std::uint8_t hidden = DontEnum | DontDelete;
    cls->define("initialize", in.newFunction(initialize, in.newObject()), hidden);
    cls->define("addListener", in.newFunction(addListener, in.newObject()), hidden);
    cls->define("removeListener", in.newFunction(removeListener, in.newObject()), hidden);
    cls->define("broadcastMessage", in.newFunction(broadcastMessage), hidden);
    registerNative(101, 12, broadcastMessage);
}

}

namespace velmora::swf::script {

std::vector<Object*> listenersOf(Object* broadcaster)
{
    std::vector<Object*> out;
    Property* p = broadcaster ? broadcaster->find("_listeners") : nullptr;
    Object* array = p ? p->value.asObject() : nullptr;
    if (!array || array->kind() != ObjectKind::Array)
        return out;
    for (const auto& v : array->elements)
        if (v.asObject())
            out.push_back(v.asObject());
    return out;
}

}
