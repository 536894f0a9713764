// flash.geom.Matrix: the 2D affine transform (a, b, c, d, tx, ty) that maps
// (x, y) to (a x + c y + tx, b x + d y + ty).

#include "Internal.h"

#include <cmath>

namespace velmora::swf::script {

namespace {

using Args = ValueList;

// The six numbers of a matrix, taken out of the script object for the arithmetic. The defaults
// form the identity, so M {} is what the reset cases write.
struct M {
    double a { 1 }, b { 0 }, c { 0 }, d { 1 }, tx { 0 }, ty { 0 };
};

constexpr const char* kNames[] = { "a", "b", "c", "d", "tx", "ty" };

// Converts on reading, since the members may hold any script value.
M read(Interpreter& in, const Value& o)
{
    auto n = [&](const char* name) { return in.toNumber(in.getMember(o, name)); };
    return { n("a"), n("b"), n("c"), n("d"), n("tx"), n("ty") };
}

void write(Interpreter& in, Object* o, const M& m)
{
    // The order must match kNames, which pairs each number with its member by index.
    double values[] = { m.a, m.b, m.c, m.d, m.tx, m.ty };
    for (int i = 0; i < 6; ++i)
        in.setMember(Value(o), kNames[i], values[i]);
}

// this = this followed by n.
M multiply(const M& m, const M& n)
{
    // Row vectors: m acts first, then n. Scaling by 2 and then moving by 5 gives tx = 5, while
    // moving by 5 and then scaling by 2 gives tx = 10.
    return { m.a * n.a + m.b * n.c, m.a * n.b + m.b * n.d, m.c * n.a + m.d * n.c, m.c * n.b + m.d * n.d,
        m.tx * n.a + m.ty * n.c + n.tx, m.tx * n.b + m.ty * n.d + n.ty };
}

Value constructor(Interpreter& in, Object* self, Args& args)
{
    if (!self)
        return Value();
    // No arguments make the identity. Otherwise all six members are set from the arguments as
    // given, without conversion, and missing ones take what argAt returns.
    if (args.empty()) {
        write(in, self, M {});
        return Value();
    }
    for (int i = 0; i < 6; ++i)
        in.setMember(Value(self), kNames[i], argAt(args, static_cast<std::size_t>(i)));
    return Value();
}

Value toStringMethod(Interpreter& in, Object* self, Args&)
{
    Value s("(");
    for (int i = 0; i < 6; ++i)
        s = concatenate(in, { s, std::string(i ? ", " : "") + kNames[i] + "=", in.getMember(Value(self), kNames[i]) });
    return concatenate(in, { s, ")" });
}

Value clone(Interpreter& in, Object* self, Args&)
{
    // Copies the raw member values, so text in a member stays text in the copy.
    Args values;
    for (const char* n : kNames)
        values.push_back(in.getMember(Value(self), n));
    return newGeom(in, "Matrix", values);
}

Value concat(Interpreter& in, Object* self, Args& args)
{
    // Both operands are read in full before the write, so a matrix can be joined with itself.
    write(in, self, multiply(read(in, Value(self)), read(in, argAt(args, 0))));
    return Value();
}

Value identity(Interpreter& in, Object* self, Args&)
{
    write(in, self, M {});
    return Value();
}

Value invert(Interpreter& in, Object* self, Args&)
{
    M m = read(in, Value(self));
    double det = m.a * m.d - m.b * m.c;
    // A matrix that flattens the plane has no inverse; it becomes the identity, which also avoids
    // a division by zero.
    if (det == 0) {
        write(in, self, M {});
        return Value();
    }
    M r { m.d / det, -m.b / det, -m.c / det, m.a / det, 0, 0 };
    // The inverse must undo the translation after the linear part. With a = d = 2 and tx = 10, r.a
    // is 0.5 and r.tx is -5, so x = 3 goes to 16 and back to 3.
    r.tx = -(r.a * m.tx + r.c * m.ty);
    r.ty = -(r.b * m.tx + r.d * m.ty);
    write(in, self, r);
    return Value();
}

Value rotate(Interpreter& in, Object* self, Args& args)
{
    double angle = in.toNumber(argAt(args, 0));
    // The angle is in radians and takes the x axis towards the y axis. The turn comes after the
    // present transform, so it swings the translation too: a quarter turn moves (10, 0) to (0,
    // 10).
    M r { std::cos(angle), std::sin(angle), -std::sin(angle), std::cos(angle), 0, 0 };
    write(in, self, multiply(read(in, Value(self)), r));
    return Value();
}

Value scale(Interpreter& in, Object* self, Args& args)
{
    // The scale also applies to the translation: tx = 10 scaled by 2 becomes 20.
    M s { in.toNumber(argAt(args, 0)), 0, 0, in.toNumber(argAt(args, 1)), 0, 0 };
    write(in, self, multiply(read(in, Value(self)), s));
    return Value();
}

Value translate(Interpreter& in, Object* self, Args& args)
{
    M m = read(in, Value(self));
    // Adding to tx and ty equals a multiply by a pure translation on the right, so the other four
    // numbers stay.
    m.tx += in.toNumber(argAt(args, 0));
    m.ty += in.toNumber(argAt(args, 1));
    write(in, self, m);
    return Value();
}

// Only the two scales are expected; angle and translation default to 0. createBox and
// createGradientBox both build on this.
M box(Interpreter& in, Args& args)
{
    double sx = in.toNumber(argAt(args, 0));
    double sy = in.toNumber(argAt(args, 1));
    double angle = args.size() > 2 ? in.toNumber(args[2]) : 0;
    double tx = args.size() > 3 ? in.toNumber(args[3]) : 0;
    double ty = args.size() > 4 ? in.toNumber(args[4]) : 0;
    // This is the turn followed by the scale, so b carries sy and c carries sx. For sx = 2, sy = 1
    // and a quarter turn, b is 1 and c is -2.
    return { sx * std::cos(angle), sy * std::sin(angle), -sx * std::sin(angle), sy * std::cos(angle), tx, ty };
}

Value createBox(Interpreter& in, Object* self, Args& args)
{
    write(in, self, box(in, args));
    return Value();
}

// The box of a gradient: the gradient square (-819.2 to 819.2 twips, 1638.4
// pixels at 20 twips) scaled to width by height and centred on the box.
Value createGradientBox(Interpreter& in, Object* self, Args& args)
{
    double w = in.toNumber(argAt(args, 0));
    double h = in.toNumber(argAt(args, 1));
    double tx = args.size() > 3 ? in.toNumber(args[3]) : 0;
    double ty = args.size() > 4 ? in.toNumber(args[4]) : 0;
    // Argument 2, the angle, is passed on unconverted for box to convert. The centre goes in as
    // the translation: w = 200 and tx = 10 give 110, and the square's edges at -819.2 and 819.2
    // land on 10 and 210.
    Args scaled { w / 1638.4, h / 1638.4, args.size() > 2 ? args[2] : Value(0), tx + w / 2, ty + h / 2 };
    write(in, self, box(in, scaled));
    return Value();
}

Value transformPoint(Interpreter& in, Object* self, Args& args)
{
    M m = read(in, Value(self));
    double x = in.toNumber(in.getMember(argAt(args, 0), "x"));
    double y = in.toNumber(in.getMember(argAt(args, 0), "y"));
    return newGeom(in, "Point", { m.a * x + m.c * y + m.tx, m.b * x + m.d * y + m.ty });
}

Value deltaTransformPoint(Interpreter& in, Object* self, Args& args)
{
    M m = read(in, Value(self));
    double x = in.toNumber(in.getMember(argAt(args, 0), "x"));
    double y = in.toNumber(in.getMember(argAt(args, 0), "y"));
    // Leaves out tx and ty, as fits a distance or direction rather than a position.
    return newGeom(in, "Point", { m.a * x + m.c * y, m.b * x + m.d * y });
}

}

void installMatrix(Interpreter& in)
{
    // The constructor only fills in members; the methods sit once on the prototype, where every
    // Matrix finds them.
    Object* cls = defineClass(in, packageObject(in, "flash.geom"), "Matrix", constructor);
    Object* proto = in.getMember(Value(cls), "prototype").asObject();
    defineMethod(in, proto, "toString", toStringMethod);
    defineMethod(in, proto, "clone", clone);
    defineMethod(in, proto, "concat", concat);
    defineMethod(in, proto, "identity", identity);
    defineMethod(in, proto, "invert", invert);
    defineMethod(in, proto, "rotate", rotate);
    defineMethod(in, proto, "scale", scale);
    defineMethod(in, proto, "translate", translate);
    defineMethod(in, proto, "createBox", createBox);
    defineMethod(in, proto, "createGradientBox", createGradientBox);
    defineMethod(in, proto, "transformPoint", transformPoint);
    defineMethod(in, proto, "deltaTransformPoint", deltaTransformPoint);
}

}
