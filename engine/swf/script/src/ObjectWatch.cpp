// Object.prototype.watch and unwatch: a callback that sees, and may change,
// each value assigned to one property of an object.

#include "Services.h"

#include <algorithm>
#include <cctype>

namespace velmora::swf::script {

namespace {

using Args = ValueList;

// Names match exactly from version 7 on. Below that letter case is ignored, so "Score" and "score"
// are one watched name in version 6 and two in version 8.
bool sameName(Interpreter& in, const std::string& a, const std::string& b)
{
    if (in.version() >= 7)
        return a == b;
    return a.size() == b.size()
        && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

Value watch(Interpreter& in, Object* self, Args& args)
{
    Object* callback = argAt(args, 1).asObject();
    if (!self || args.size() < 2 || !callback || !callback->isFunction())
        return false;
    std::string name = in.toString(args[0]);
    // An earlier watcher on the same name is dropped first, so a property has at most one and the
    // newest callback wins.
    std::erase_if(self->watchers, [&](const Watcher& w) { return sameName(in, w.name, name); });
    if (self->watchers.size() < 10000)
        self->watchers.push_back(Watcher { name, callback, argAt(args, 2) });
    return true;
}

Value unwatch(Interpreter& in, Object* self, Args& args)
{
    if (!self || args.empty())
        return false;
    std::string name = in.toString(args[0]);
    auto before = self->watchers.size();
    std::erase_if(self->watchers, [&](const Watcher& w) { return sameName(in, w.name, name); });
    // The size differs only if a watcher was removed, so an unknown name gives false.
    return self->watchers.size() != before;
}

}

// Gives the callback's result when `name` is watched, otherwise `v` unchanged; it stores nothing
// on the object itself.
Value applyWatcher(Interpreter& in, Object* o, const std::string& name, Value v)
{
    // A watcher that assigns to its own property would call itself without
    // end: an assignment inside a watcher is plain.
    int& depth = in.services().watchDepth;
    if (depth > 0)
        return v;
    auto it = std::find_if(o->watchers.begin(), o->watchers.end(), [&](const Watcher& w) { return sameName(in, w.name, name); });
    if (it == o->watchers.end())
        return v;
    // A copy, because the callback may call watch or unwatch on this object and leave `it`
    // dangling.
    Watcher w = *it;
    Value old = in.getMember(Value(o), name);
    ++depth;
    // The destructor lowers the count on every way out, a throwing call included. A count left
    // above zero would silence every watcher.
    struct Leave {
        int& depth;
        ~Leave() { --depth; }
    } leave { depth };
    return in.call(Value(w.callback), o, { Value(name), old, std::move(v), w.userData });
}

void installWatch(Interpreter& in)
{
    // Both came with version 6.
    in.objectPrototype()->define("watch", in.newFunction(watch), DontEnum | DontDelete | OnlyFrom6);
    in.objectPrototype()->define("unwatch", in.newFunction(unwatch), DontEnum | DontDelete | OnlyFrom6);
}

}
