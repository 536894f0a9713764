// Accessibility: no screen reader is ever active here. Its methods are
// fixed (permanent and read-only) but not hidden.

#include "Internal.h"

namespace velmora::swf::script {

namespace {

Value isActive(Interpreter&, Object*, ValueList&) { return false; }
Value nothing(Interpreter&, Object*, ValueList&) { return Value(); }

}

void installAccessibility(Interpreter& in)
{
    Object* o = in.newObject();
    if (in.version() >= 6)
        o->define("constructor", in.getMember(Value(in.global()), "Object"), DontEnum);
    o->define("isActive", in.newFunction(isActive), 0);
    o->define("sendEvent", in.newFunction(nothing), 0);
    o->define("updateProperties", in.newFunction(nothing), 0);
    // As ASSetPropFlags(Accessibility, null, 6) leaves it.
    for (const Property& p : o->properties())
        if (Property* q = o->findAny(p.name))
            q->flags |= DontDelete | ReadOnly;
    o->protoFlags |= ReadOnly;
    in.global()->define("Accessibility", o, DontEnum);
}

}
