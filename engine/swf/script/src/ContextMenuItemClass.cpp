// ContextMenuItem(caption, onSelect, separatorBefore, enabled, visible): an
// entry of a ContextMenu, its settings plain properties of the item.

#include "Internal.h"

namespace velmora::swf::script {

namespace {

Value constructor(Interpreter& in, Object* self, ValueList& args)
{
    if (!self)
        return Value();
    auto flag = [&](std::size_t i, bool fallback) {
        return i < args.size() && !args[i].isUndefined() ? Value(in.toBoolean(args[i])) : Value(fallback);
    };
    self->put("caption", argAt(args, 0));
    self->put("onSelect", argAt(args, 1));
    self->put("separatorBefore", flag(2, false));
    self->put("enabled", flag(3, true));
    self->put("visible", flag(4, true));
    return Value();
}

// A new item with the same settings, made through the class as it is now.
Value copy(Interpreter& in, Object* self, ValueList&)
{
    Value cls = in.getMember(Value(in.global()), "ContextMenuItem");
    ValueList args;
    for (const char* name : { "caption", "onSelect", "separatorBefore", "enabled", "visible" })
        args.push_back(in.getMember(Value(self), name));
    return in.construct(cls, std::move(args));
}

}

void installContextMenuItem(Interpreter& in)
{
    Object* cls = defineClass(in, in.global(), "ContextMenuItem", constructor);
    Object* proto = in.getMember(Value(cls), "prototype").asObject();
    // A function of the player's own script: it has a prototype.
    proto->define("copy", in.newFunction(copy, in.newObject()), DontEnum | DontDelete);
}

}
