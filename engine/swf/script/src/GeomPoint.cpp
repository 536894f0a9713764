// flash.geom.Point: x and y with the arithmetic of scripts (+ joins text).

#include "Internal.h"

#include <cmath>

namespace velmora::swf::script {

namespace {

using Args = ValueList;

// Gives the raw member, for methods that must keep text as text; num is for those that need
// arithmetic.
Value get(Interpreter& in, const Value& o, const char* name) { return in.getMember(o, name); }

double num(Interpreter& in, const Value& o, const char* name) { return in.toNumber(in.getMember(o, name)); }

Value constructor(Interpreter& in, Object* self, Args& args)
{
    if (!self)
        return Value();
    // Only an empty call gives (0, 0). A single argument sets x and leaves y to what argAt gives
    // for a missing one; neither is converted.
    if (args.empty()) {
        in.setMember(Value(self), "x", 0);
        in.setMember(Value(self), "y", 0);
    } else {
        in.setMember(Value(self), "x", args[0]);
        in.setMember(Value(self), "y", argAt(args, 1));
    }
    return Value();
}

Value length(Interpreter& in, Object* self, Args&)
{
    // Worked out from x and y at each read, so it follows any change to them.
    double x = num(in, Value(self), "x");
    double y = num(in, Value(self), "y");
    return std::sqrt(x * x + y * y);
}

Value toStringMethod(Interpreter& in, Object* self, Args&)
{
    return concatenate(in, { "(x=", get(in, Value(self), "x"), ", y=", get(in, Value(self), "y"), ")" });
}

Value add(Interpreter& in, Object* self, Args& args)
{
    Value p = argAt(args, 0);
    // The script's own + is used, so "1" and 2 give "12" where two numbers would be summed. The
    // result is a new point and both operands stay as they are.
    return newGeom(in, "Point", { addValues(in, get(in, Value(self), "x"), get(in, p, "x")),
        addValues(in, get(in, Value(self), "y"), get(in, p, "y")) });
}

Value subtract(Interpreter& in, Object* self, Args& args)
{
    Value p = argAt(args, 0);
    // Subtraction has no text form, so both sides are converted to numbers first.
    return newGeom(in, "Point", { num(in, Value(self), "x") - num(in, p, "x"), num(in, Value(self), "y") - num(in, p, "y") });
}

Value equals(Interpreter& in, Object* self, Args& args)
{
    Object* p = argAt(args, 0).asObject();
    // The argument must share this object's prototype: a plain object with the same x and y is not
    // equal.
    if (!p || p->proto() != self->proto())
        return false;
    // Compares by the script's loose equality, so a coordinate "1" matches 1.
    return in.looseEquals(get(in, Value(self), "x"), get(in, Value(p), "x"))
        && in.looseEquals(get(in, Value(self), "y"), get(in, Value(p), "y"));
}

Value normalize(Interpreter& in, Object* self, Args& args)
{
    double x = num(in, Value(self), "x");
    double y = num(in, Value(self), "y");
    double len = std::sqrt(x * x + y * y);
    // A point at the origin has no direction and stays put, which avoids a division by zero; a NaN
    // length fails this test too. For (3, 4) and a wanted length of 10 the scale is 2 and the
    // point becomes (6, 8).
    if (len > 0) {
        double scale = in.toNumber(argAt(args, 0)) / len;
        in.setMember(Value(self), "x", x * scale);
        in.setMember(Value(self), "y", y * scale);
    }
    return Value();
}

Value offset(Interpreter& in, Object* self, Args& args)
{
    // Changes this point in place, with the same joining of text as add.
    in.setMember(Value(self), "x", addValues(in, get(in, Value(self), "x"), argAt(args, 0)));
    in.setMember(Value(self), "y", addValues(in, get(in, Value(self), "y"), argAt(args, 1)));
    return Value();
}

Value clone(Interpreter& in, Object* self, Args&)
{
    return newGeom(in, "Point", { get(in, Value(self), "x"), get(in, Value(self), "y") });
}

Value distance(Interpreter& in, Object*, Args& args)
{
    Value a = argAt(args, 0);
    Value b = argAt(args, 1);
    // Only the first argument is tested; without an object there the result is undefined, not a
    // number.
    if (!a.asObject())
        return Value();
    double dx = num(in, a, "x") - num(in, b, "x");
    double dy = num(in, a, "y") - num(in, b, "y");
    return std::sqrt(dx * dx + dy * dy);
}

Value interpolate(Interpreter& in, Object*, Args& args)
{
    Value a = argAt(args, 0);
    Value b = argAt(args, 1);
    double f = in.toNumber(argAt(args, 2));
    double bx = num(in, b, "x");
    double by = num(in, b, "y");
    // Runs from b to a: f = 0 gives b and f = 1 gives a. With a.x = 10, b.x = 0 and f = 0.25, x is
    // 2.5. f is not clamped, so values outside 0 to 1 go beyond the two points.
    return newGeom(in, "Point", { bx + f * (num(in, a, "x") - bx), by + f * (num(in, a, "y") - by) });
}

Value polar(Interpreter& in, Object*, Args& args)
{
    double len = in.toNumber(argAt(args, 0));
    double angle = in.toNumber(argAt(args, 1));
    // The angle is in radians, measured from the x axis towards the y axis.
    return newGeom(in, "Point", { len * std::cos(angle), len * std::sin(angle) });
}

}

void installPoint(Interpreter& in)
{
    Object* cls = defineClass(in, packageObject(in, "flash.geom"), "Point", constructor);
    Object* proto = in.getMember(Value(cls), "prototype").asObject();
    // Gets a getter and no setter here, since the length follows from x and y.
    Property& p = proto->define("length", Value(), DontEnum);
    p.getter = in.newFunction(length);
    defineMethod(in, proto, "toString", toStringMethod);
    defineMethod(in, proto, "add", add);
    defineMethod(in, proto, "subtract", subtract);
    defineMethod(in, proto, "equals", equals);
    defineMethod(in, proto, "normalize", normalize);
    defineMethod(in, proto, "offset", offset);
    defineMethod(in, proto, "clone", clone);
    // These three go on the class itself, not the prototype: they take their points as arguments
    // and ignore self.
    defineMethod(in, cls, "distance", distance);
    defineMethod(in, cls, "interpolate", interpolate);
    defineMethod(in, cls, "polar", polar);
}

}
