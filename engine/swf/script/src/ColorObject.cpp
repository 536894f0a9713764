// Color: reads and sets the colour transform of the clip it was made for.
// Multipliers are percentages, adds are -255..255 style offsets; the clip
// keeps both as the format stores them, 8.8 fixed point and whole numbers
// in 16 bits, so what is read back is what was kept.

#include "Internal.h"

#include <cmath>

namespace velmora::swf::script {

namespace {

using Args = ValueList;

// Resolved anew at each call, so a path given to the constructor can lead to a different clip
// later on. An object without exactly one internal value was not set up by the constructor and has
// no target.
Clip* targetOf(Interpreter& in, Object* self)
{
    if (!self || self->internals.size() != 1)
        return nullptr;
    const Value& t = self->internals[0];
    if (Object* o = t.asObject(); o && o->kind() == ObjectKind::Clip)
        return o->clip;
    if (t.isNullish())
        return nullptr;
    return in.resolveTarget(in.toString(t), in.host().rootClip());
}

// Truncates towards zero and wraps into signed 16 bits: 3.7 becomes 3 and 40000 becomes -25536.
// The fmod comes first because converting a double outside the 32-bit range to an integer is
// undefined.
double fixed16(double v)
{
    if (!std::isfinite(v))
        return 0;
    return static_cast<double>(static_cast<std::int16_t>(static_cast<std::int32_t>(std::trunc(std::fmod(v, 65536.0)))));
}

// A multiplier in percent, as 8.8 fixed point keeps it.
double keepMultiplier(double percent) { return fixed16(percent * 256.0 / 100.0) / 256.0; }

double keepAdd(double v) { return fixed16(v); }

// Stores the target unresolved, as the single internal value that targetOf expects.
Value constructor(Interpreter&, Object* self, Args& args)
{
    if (self)
        self->internals = { argAt(args, 0) };
    return Value();
}

Value getRGB(Interpreter& in, Object* self, Args&)
{
    Clip* clip = targetOf(in, self);
    if (!clip)
        return Value();
    ColorTransform t = in.host().colorTransform(clip);
    // Masking stops a negative add from spilling into the other channels: -1 reads as 255.
    auto c = [](double v) { return static_cast<std::int32_t>(v) & 0xFF; };
    // Built from the adds alone, without the multipliers: adds of 255, 128 and 0 give 0xFF8000.
    return static_cast<double>(c(t.redAdd) << 16 | c(t.greenAdd) << 8 | c(t.blueAdd));
}

Value setRGB(Interpreter& in, Object* self, Args& args)
{
    Clip* clip = targetOf(in, self);
    if (!clip || args.empty())
        return Value();
    auto rgb = static_cast<std::uint32_t>(toInt32(in.toNumber(args[0])));
    ColorTransform t = in.host().colorTransform(clip);
    // With zero multipliers the adds alone decide the colour, so the clip becomes one flat tint.
    // Both alpha fields keep their values.
    t.redMult = t.greenMult = t.blueMult = 0;
    t.redAdd = (rgb >> 16) & 0xFF;
    t.greenAdd = (rgb >> 8) & 0xFF;
    t.blueAdd = rgb & 0xFF;
    in.host().setColorTransform(clip, t);
    return Value();
}

// Returns a fresh object, so editing it does nothing to the clip until it is passed to
// setTransform.
Value getTransform(Interpreter& in, Object* self, Args&)
{
    Clip* clip = targetOf(in, self);
    if (!clip)
        return Value();
    ColorTransform t = in.host().colorTransform(clip);
    Object* o = in.newObject();
    o->put("ra", t.redMult * 100);
    o->put("rb", t.redAdd);
    o->put("ga", t.greenMult * 100);
    o->put("gb", t.greenAdd);
    o->put("ba", t.blueMult * 100);
    o->put("bb", t.blueAdd);
    o->put("aa", t.alphaMult * 100);
    o->put("ab", t.alphaAdd);
    return o;
}

// setTransform({ra, rb, ...}): only the fields the object has change.
Value setTransform(Interpreter& in, Object* self, Args& args)
{
    Clip* clip = targetOf(in, self);
    Object* from = argAt(args, 0).asObject();
    if (!clip || !from)
        return Value();
    // Starting from the current transform is what preserves the fields that the object leaves out.
    ColorTransform t = in.host().colorTransform(clip);
    auto take = [&](const char* name, double& field, bool multiplier) {
        Value v = in.getMember(Value(from), name);
        if (v.isUndefined())
            return;
        // Rounding shows when the value is read back: 33 percent is 84.48 steps of 1/256, kept as
        // 84, and getTransform then reports 32.8125.
        double n = in.toNumber(v);
        field = multiplier ? keepMultiplier(n) : keepAdd(n);
    };
    take("ra", t.redMult, true);
    take("rb", t.redAdd, false);
    take("ga", t.greenMult, true);
    take("gb", t.greenAdd, false);
    take("ba", t.blueMult, true);
    take("bb", t.blueAdd, false);
    take("aa", t.alphaMult, true);
    take("ab", t.alphaAdd, false);
    // Stored once, after the eight fields have been read, so the host sees a single change.
    in.host().setColorTransform(clip, t);
    return Value();
}

}

void installColor(Interpreter& in)
{
    Object* cls = defineClass(in, in.global(), "Color", constructor);
    Object* proto = in.getMember(Value(cls), "prototype").asObject();
    defineMethod(in, proto, "getRGB", getRGB);
    defineMethod(in, proto, "setRGB", setRGB);
    defineMethod(in, proto, "getTransform", getTransform);
    defineMethod(in, proto, "setTransform", setTransform);
}

}
