// The Sound class: event sounds that scripts attach by linkage name and start
// and stop. The host plays them; volume and pan are kept for scripts to read
// back but do not yet change what is heard.

#include "Internal.h"

#include <algorithm>
#include <cmath>

namespace velmora::swf::script {

namespace {

using Args = ValueList;

// The constant's address is passed as a template argument to soundGet and soundSet, so one pair of
// functions serves both volume and pan. Values are stored on the sound object under these names
// with DontEnum, so a for-in loop skips them.
constexpr const char* kVolume = "__volume";
constexpr const char* kPan = "__pan";

Value arg(const Args& args, std::size_t i) { return i < args.size() ? args[i] : Value(); }

// setKind in the constructor sets this mark, and the methods below test it before touching the
// object, so calling one on another kind of object has no effect and gives undefined.
bool isSound(Object* self) { return self && self->kind() == ObjectKind::Sound; }

// attachSound keeps the linkage name in the object's primitive slot. The empty string means no
// sound is attached yet, and soundStart relies on that.
std::string linkage(Object* self) { return isSound(self) && self->primitive.isString() ? self->primitive.asString() : ""; }

Value soundConstructor(Interpreter& in, Object* self, Args&)
{
    // Called as a plain function, Sound() must leave self alone, because it could be an unrelated
    // object.
    if (!self || !in.constructing())
        return Value();
    self->setKind(ObjectKind::Sound);
    self->define(kVolume, 100.0, DontEnum);
    self->define(kPan, 0.0, DontEnum);
    return Value();
}

Value soundAttach(Interpreter& in, Object* self, Args& args)
{
    if (isSound(self) && !args.empty())
        self->primitive = in.toString(args[0]);
    return Value();
}

// start(secondOffset, loops)
Value soundStart(Interpreter& in, Object* self, Args& args)
{
    std::string name = linkage(self);
    if (name.empty())
        return Value();
    double offset = args.empty() ? 0.0 : in.toNumber(args[0]);
    double loops = args.size() < 2 ? 1.0 : in.toNumber(args[1]);
    // The clamp comes before the cast, so the double fits in an int: 0 gives 1, 2.9 gives 2,
    // 100000 gives 65535. NaN and infinity are caught first and play once.
    int count = std::isfinite(loops) ? static_cast<int>(std::clamp(loops, 1.0, 65535.0)) : 1;
    in.host().startSound(name, std::isfinite(offset) ? offset : 0.0, count);
    return Value();
}

// stop() stops every sound; stop(name) the sound of that linkage name.
Value soundStop(Interpreter& in, Object* self, Args& args)
{
    if (!isSound(self))
        return Value();
    // The empty string is how the host is told to stop everything. The sound attached to self
    // plays no part here, so stop() without arguments reaches sounds started by other objects too.
    in.host().stopSounds(args.empty() ? std::string() : in.toString(args[0]));
    return Value();
}

template<const char* const* Key>
Value soundGet(Interpreter&, Object* self, Args&)
{
    if (!isSound(self))
        return Value();
    Property* p = self->find(*Key);
    return p ? p->value : Value();
}

template<const char* const* Key>
Value soundSet(Interpreter& in, Object* self, Args& args)
{
    if (isSound(self))
        self->define(*Key, in.toNumber(arg(args, 0)), DontEnum);
    return Value();
}

}

void installSound(Interpreter& in)
{
    Object* proto = in.newObject();
    Object* sound = in.newFunction(soundConstructor, proto);
    in.global()->define("Sound", sound, DontEnum);
    auto method = [&](const char* name, NativeFunction f) { proto->define(name, in.newFunction(f), DontEnum); };
    method("attachSound", soundAttach);
    method("start", soundStart);
    method("stop", soundStop);
    method("getVolume", soundGet<&kVolume>);
    method("setVolume", soundSet<&kVolume>);
    method("getPan", soundGet<&kPan>);
    method("setPan", soundSet<&kPan>);
}

}
