// Broadcasters (Key, Mouse, Selection): objects that keep a list of
// listeners and call a method of each when something happens.

#include "Internal.h"

#include <algorithm>

namespace velmora::swf::script {

namespace {

constexpr const char* kListeners = "_listeners";
// A movie adding listeners without end stops growing the list here.
constexpr std::size_t kMaxListeners = 100000;

Object* listenerArray(Interpreter& in, Object* self)
{
    if (!self)
        return nullptr;
    Property* p = self->find(kListeners);
    if (p && p->value.asObject() && p->value.asObject()->kind() == ObjectKind::Array)
        return p->value.asObject();
    Object* array = in.newArray();
    self->define(kListeners, array, DontEnum);
    return array;
}

// addListener(o): true; a listener added twice is there once.
Value addListener(Interpreter& in, Object* self, std::vector<Value>& args)
{
    Object* array = listenerArray(in, self);
    Object* listener = args.empty() ? nullptr : args[0].asObject();
    if (!array || !listener)
        return false;
    for (const auto& v : array->elements)
        if (v.asObject() == listener)
            return true;
    if (array->elements.size() < kMaxListeners)
        array->elements.push_back(listener);
    return true;
}

Value removeListener(Interpreter& in, Object* self, std::vector<Value>& args)
{
    Object* array = listenerArray(in, self);
    Object* listener = args.empty() ? nullptr : args[0].asObject();
    if (!array || !listener)
        return false;
    auto it = std::find_if(array->elements.begin(), array->elements.end(), [&](const Value& v) { return v.asObject() == listener; });
    if (it == array->elements.end())
        return false;
    array->elements.erase(it);
    return true;
}

}

void makeBroadcaster(Interpreter& in, Object* broadcaster)
{
    broadcaster->define("addListener", in.newFunction(addListener), DontEnum);
    broadcaster->define("removeListener", in.newFunction(removeListener), DontEnum);
    broadcaster->define(kListeners, in.newArray(), DontEnum);
}

std::vector<Object*> listenersOf(Object* broadcaster)
{
    std::vector<Object*> out;
    Property* p = broadcaster ? broadcaster->find(kListeners) : nullptr;
    Object* array = p ? p->value.asObject() : nullptr;
    if (!array)
        return out;
    for (const auto& v : array->elements)
        if (v.asObject())
            out.push_back(v.asObject());
    return out;
}

}
