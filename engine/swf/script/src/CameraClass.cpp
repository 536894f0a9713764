// Camera: this player has no camera to give, so Camera.get() is null, and
// the methods of a camera object change nothing.

#include "Internal.h"

namespace velmora::swf::script {

namespace {

Value constructor(Interpreter&, Object*, ValueList&) { return Value(); }
Value get(Interpreter&, Object*, ValueList&) { return Value::null(); }
Value nothing(Interpreter&, Object*, ValueList&) { return Value(); }

}

void installCamera(Interpreter& in)
{
    Object* cls = defineClass(in, in.global(), "Camera", constructor);
    // A function of the player's own script: plain, with a prototype.
    cls->define("get", in.newFunction(get, in.newObject()), 0);
    cls->define("names", in.newArray(), DontEnum | DontDelete);
    Object* proto = in.getMember(Value(cls), "prototype").asObject();
    for (const char* name : { "setCursor", "setKeyFrameInterval", "setLoopback", "setMode", "setMotionLevel", "setQuality" })
        defineMethod(in, proto, name, nothing);
}

}
