// flash.geom.ColorTransform: four multipliers and four offsets; `rgb` reads
// the colour offsets as one number and, set, makes that the colour.

#include "Internal.h"

namespace velmora::swf::script {

namespace {

using Args = ValueList;

constexpr const char* kNames[] = { "redMultiplier", "greenMultiplier", "blueMultiplier", "alphaMultiplier",
    "redOffset", "greenOffset", "blueOffset", "alphaOffset" };

Value constructor(Interpreter& in, Object* self, Args& args)
{
    if (!self)
        return Value();
    // With no arguments the result is the identity, multipliers 1 and offsets 0. One argument is
    // enough to turn these defaults off: the rest then take what argAt gives for a missing
    // argument. Values are stored unconverted.
    for (int i = 0; i < 8; ++i) {
        auto index = static_cast<std::size_t>(i);
        Value v = args.empty() ? Value(i < 4 ? 1 : 0) : argAt(args, index);
        in.setMember(Value(self), kNames[i], v);
    }
    return Value();
}

Value toStringMethod(Interpreter& in, Object* self, Args&)
{
    Value s("(");
    for (int i = 0; i < 8; ++i)
        s = concatenate(in, { s, std::string(i ? ", " : "") + kNames[i] + "=", in.getMember(Value(self), kNames[i]) });
    return concatenate(in, { s, ")" });
}

// Members hold whatever a script put there, so they are converted to numbers at each use.
double num(Interpreter& in, const Value& o, const char* name) { return in.toNumber(in.getMember(o, name)); }

Value getRgb(Interpreter& in, Object* self, Args&)
{
    // Keeps the low eight bits of each offset, so 256 reads as 0 and -1 as 255, and no channel
    // spills into its neighbour.
    auto c = [&](const char* n) { return static_cast<std::uint32_t>(toInt32(num(in, Value(self), n))) & 0xFF; };
    // Offsets 255, 128 and 0 give 0xFF8000, which is 16744448.
    return static_cast<double>(c("redOffset") << 16 | c("greenOffset") << 8 | c("blueOffset"));
}

Value setRgb(Interpreter& in, Object* self, Args& args)
{
    auto rgb = static_cast<std::uint32_t>(toInt32(in.toNumber(argAt(args, 0))));
    // Zero multipliers remove the source colour, so the offsets alone decide the result. The alpha
    // multiplier and offset stay as they were.
    in.setMember(Value(self), "redMultiplier", 0);
    in.setMember(Value(self), "greenMultiplier", 0);
    in.setMember(Value(self), "blueMultiplier", 0);
    in.setMember(Value(self), "redOffset", static_cast<double>((rgb >> 16) & 0xFF));
    in.setMember(Value(self), "greenOffset", static_cast<double>((rgb >> 8) & 0xFF));
    in.setMember(Value(self), "blueOffset", static_cast<double>(rgb & 0xFF));
    return Value();
}

// this = the second applied after this one.
Value concat(Interpreter& in, Object* self, Args& args)
{
    Value o = argAt(args, 0);
    if (!o.asObject())
        return Value();
    Value me(self);
    // For a channel value v the result is m1 * (m2 * v + o2) + o1, so the argument acts on the
    // colour first and this object on its result. With m1 = 2, o1 = 10, m2 = 0.5 and o2 = 20 the
    // new multiplier is 1 and the new offset 50.
    for (int i = 0; i < 4; ++i) {
        double m1 = num(in, me, kNames[i]);
        double o1 = num(in, me, kNames[i + 4]);
        double m2 = num(in, o, kNames[i]);
        double o2 = num(in, o, kNames[i + 4]);
        // Both old multipliers and offsets are in locals by now, so the writes can't disturb the
        // sums, even when the argument is this same object.
        in.setMember(me, kNames[i + 4], o2 * m1 + o1);
        in.setMember(me, kNames[i], m1 * m2);
    }
    return Value();
}

}

void installColorTransform(Interpreter& in)
{
    Object* cls = defineClass(in, packageObject(in, "flash.geom"), "ColorTransform", constructor);
    Object* proto = in.getMember(Value(cls), "prototype").asObject();
    // An accessor on the prototype: rgb is worked out from the offsets at each read and holds no
    // value of its own.
    Property& p = proto->define("rgb", Value(), DontEnum);
    p.getter = in.newFunction(getRgb);
    p.setter = in.newFunction(setRgb);
    defineMethod(in, proto, "toString", toStringMethod);
    defineMethod(in, proto, "concat", concat);
}

}
