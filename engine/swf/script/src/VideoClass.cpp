// Video: the class of video objects on the stage. Nothing here plays a
// stream into one yet: attachVideo and clear change nothing.

#include "Internal.h"

namespace velmora::swf::script {

namespace {

Value constructor(Interpreter&, Object*, ValueList&) { return Value(); }
Value nothing(Interpreter&, Object*, ValueList&) { return Value(); }

}

void installVideo(Interpreter& in)
{
    Object* cls = defineClass(in, in.global(), "Video", constructor);
    Object* proto = in.getMember(Value(cls), "prototype").asObject();
    defineMethod(in, proto, "attachVideo", nothing);
    defineMethod(in, proto, "clear", nothing);
}

}
