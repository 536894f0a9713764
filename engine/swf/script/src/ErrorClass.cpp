// Error: what scripts throw. The constructor keeps its message; the
// prototype's message and name are both "Error", and toString gives the
// message.

#include "Internal.h"

namespace velmora::swf::script {

namespace {

Value errorConstructor(Interpreter& in, Object* self, ValueList& args)
{
    if (!in.constructing() || !self)
        return Value();
    Value message = argAt(args, 0);
    if (!message.isUndefined())
        self->put("message", message);
    return Value();
}

Value errorToString(Interpreter& in, Object* self, ValueList&)
{
    if (!self)
        return Value();
    return in.toString(in.getMember(Value(self), "message"));
}

}

void installError(Interpreter& in)
{
    Object* cls = defineClass(in, in.global(), "Error", errorConstructor);
    Object* proto = in.getMember(Value(cls), "prototype").asObject();
    if (!proto)
        return;
    proto->define("message", "Error", DontEnum);
    proto->define("name", "Error", DontEnum);
    defineMethod(in, proto, "toString", errorToString);
}

}
