// flash.geom.Rectangle: x, y, width and height, with left/right/top/bottom
// and the corner points as properties that read and move those four.

#include "Internal.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace velmora::swf::script {

namespace {

using Args = ValueList;

Value get(Interpreter& in, Object* o, const char* name) { return in.getMember(Value(o), name); }
double num(Interpreter& in, const Value& o, const char* name) { return in.toNumber(in.getMember(o, name)); }
void set(Interpreter& in, Object* o, const char* name, Value v) { in.setMember(Value(o), name, std::move(v)); }

// The four members as numbers, read once so that a geometry test works on one fixed state.
struct Box {
    double x, y, w, h;
};

// Takes any value, so a method's argument needs only the four members and not the Rectangle class.
Box boxOf(Interpreter& in, const Value& o)
{
    return { num(in, o, "x"), num(in, o, "y"), num(in, o, "width"), num(in, o, "height") };
}

Value make(Interpreter& in, Box b) { return newGeom(in, "Rectangle", { b.x, b.y, b.w, b.h }); }

Value constructor(Interpreter& in, Object* self, Args& args)
{
    if (!self)
        return Value();
    // No arguments give an all-zero rectangle. With one or more, the values are stored as given
    // and the missing ones take what argAt returns.
    if (args.empty()) {
        for (const char* n : { "x", "y", "width", "height" })
            set(in, self, n, 0);
        return Value();
    }
    set(in, self, "x", args[0]);
    set(in, self, "y", argAt(args, 1));
    set(in, self, "width", argAt(args, 2));
    set(in, self, "height", argAt(args, 3));
    return Value();
}

Value toStringMethod(Interpreter& in, Object* self, Args&)
{
    return concatenate(in, { "(x=", get(in, self, "x"), ", y=", get(in, self, "y"), ", w=", get(in, self, "width"), ", h=",
                               get(in, self, "height"), ")" });
}

Value getLeft(Interpreter& in, Object* self, Args&) { return get(in, self, "x"); }
// Moves the left edge and keeps the right one in place. From x = 10 and width = 100, left = 30
// gives width 80 and x 30, with the right edge still at 110.
Value setLeft(Interpreter& in, Object* self, Args& args)
{
    // The width must be set first because it needs the old x. The sum uses the number v, while x
    // receives the argument unconverted.
    double v = in.toNumber(argAt(args, 0));
    set(in, self, "width", num(in, Value(self), "width") + num(in, Value(self), "x") - v);
    set(in, self, "x", argAt(args, 0));
    return Value();
}
Value getTop(Interpreter& in, Object* self, Args&) { return get(in, self, "y"); }
Value setTop(Interpreter& in, Object* self, Args& args)
{
    // Same order as setLeft: the height is worked out from the old y, so the bottom edge stays.
    double v = in.toNumber(argAt(args, 0));
    set(in, self, "height", num(in, Value(self), "height") + num(in, Value(self), "y") - v);
    set(in, self, "y", argAt(args, 0));
    return Value();
}
// Adds as a script would, so text in x or width is joined and not summed.
Value getRight(Interpreter& in, Object* self, Args&) { return addValues(in, get(in, self, "x"), get(in, self, "width")); }
// Changes the width alone. With x = 10, right = 50 gives width 40, and right = 5 gives -5, which
// isEmpty then counts as empty.
Value setRight(Interpreter& in, Object* self, Args& args)
{
    set(in, self, "width", in.toNumber(argAt(args, 0)) - num(in, Value(self), "x"));
    return Value();
}
Value getBottom(Interpreter& in, Object* self, Args&) { return addValues(in, get(in, self, "y"), get(in, self, "height")); }
// Changes the height alone, leaving y in place; like the width, it can become negative.
Value setBottom(Interpreter& in, Object* self, Args& args)
{
    set(in, self, "height", in.toNumber(argAt(args, 0)) - num(in, Value(self), "y"));
    return Value();
}
Value getSize(Interpreter& in, Object* self, Args&) { return newGeom(in, "Point", { get(in, self, "width"), get(in, self, "height") }); }
// Takes the point's x as width and y as height, unconverted; the position stays.
Value setSize(Interpreter& in, Object* self, Args& args)
{
    set(in, self, "width", in.getMember(argAt(args, 0), "x"));
    set(in, self, "height", in.getMember(argAt(args, 0), "y"));
    return Value();
}
Value getTopLeft(Interpreter& in, Object* self, Args&) { return newGeom(in, "Point", { get(in, self, "x"), get(in, self, "y") }); }
Value setTopLeft(Interpreter& in, Object* self, Args& args)
{
    // Setting the corner resizes rather than moves: through setLeft and setTop the opposite corner
    // stays where it is. Both coordinates are read before either setter runs.
    Args x { in.getMember(argAt(args, 0), "x") };
    Args y { in.getMember(argAt(args, 0), "y") };
    setLeft(in, self, x);
    setTop(in, self, y);
    return Value();
}
Value getBottomRight(Interpreter& in, Object* self, Args& args)
{
    // The two getters ignore args; it is passed only because their signature asks for it.
    return newGeom(in, "Point", { getRight(in, self, args), getBottom(in, self, args) });
}
Value setBottomRight(Interpreter& in, Object* self, Args& args)
{
    // Each coordinate is wrapped in a list because the edge setters take script arguments. x and y
    // of the rectangle stay, and only its size changes.
    Args x { in.getMember(argAt(args, 0), "x") };
    Args y { in.getMember(argAt(args, 0), "y") };
    setRight(in, self, x);
    setBottom(in, self, y);
    return Value();
}

Value clone(Interpreter& in, Object* self, Args&)
{
    return newGeom(in, "Rectangle", { get(in, self, "x"), get(in, self, "y"), get(in, self, "width"), get(in, self, "height") });
}

// x >= left && x < right && y >= top && y < bottom as a script computes it:
// a comparison with NaN on either side is undefined, and && stops at the
// first side that is not true and gives that side.
Value containsXY(Box b, double x, double y)
{
    const std::pair<double, double> atLeast[] = { { x, b.x }, { b.x + b.w, x }, { y, b.y }, { b.y + b.h, y } };
    for (std::size_t i = 0; i < 4; ++i) {
        auto [l, r] = atLeast[i];
        if (std::isnan(l) || std::isnan(r))
            return Value();
        bool holds = i % 2 == 0 ? l >= r : l > r;
        if (!holds)
            return false;
    }
    return true;
}

Value contains(Interpreter& in, Object* self, Args& args)
{
    // Fewer than two arguments give undefined, not false.
    if (args.size() < 2)
        return Value();
    return containsXY(boxOf(in, Value(self)), in.toNumber(args[0]), in.toNumber(args[1]));
}

Value containsPoint(Interpreter& in, Object* self, Args& args)
{
    Value p = argAt(args, 0);
    return containsXY(boxOf(in, Value(self)), num(in, p, "x"), num(in, p, "y"));
}

Value containsRectangle(Interpreter& in, Object* self, Args& args)
{
    Box a = boxOf(in, Value(self));
    Box b = boxOf(in, argAt(args, 0));
    const std::pair<double, double> atLeast[] = { { b.x, a.x }, { b.y, a.y }, { a.x + a.w, b.x + b.w }, { a.y + a.h, b.y + b.h } };
    for (auto [l, r] : atLeast) {
        if (std::isnan(l) || std::isnan(r))
            return Value();
        if (!(l >= r))
            return false;
    }
    return true;
}

Value equals(Interpreter& in, Object* self, Args& args)
{
    Object* o = argAt(args, 0).asObject();
    // An object with another prototype is never equal, even if its four members match.
    if (!o || o->proto() != self->proto())
        return false;
    for (const char* n : { "x", "y", "width", "height" })
        if (!in.looseEquals(get(in, self, n), get(in, o, n)))
            return false;
    return true;
}

// Written as a negation so that a NaN size counts as empty; testing for w <= 0 would let it
// through.
bool emptyBox(Box b) { return !(b.w > 0 && b.h > 0); }

Value isEmpty(Interpreter& in, Object* self, Args&) { return emptyBox(boxOf(in, Value(self))); }

Value setEmpty(Interpreter& in, Object* self, Args&)
{
    // Clears the position as well as the size.
    for (const char* n : { "x", "y", "width", "height" })
        set(in, self, n, 0);
    return Value();
}

Value inflate(Interpreter& in, Object* self, Args& args)
{
    // Every old value is read before the first write. The growth goes to both sides, so the centre
    // stays: x = 10, width = 20 and dx = 5 give x = 5 and width = 30. Negative amounts shrink the
    // rectangle and may take its size below zero.
    Box b = boxOf(in, Value(self));
    double dx = in.toNumber(argAt(args, 0));
    double dy = in.toNumber(argAt(args, 1));
    set(in, self, "x", b.x - dx);
    set(in, self, "width", b.w + 2 * dx);
    set(in, self, "y", b.y - dy);
    set(in, self, "height", b.h + 2 * dy);
    return Value();
}

Value inflatePoint(Interpreter& in, Object* self, Args& args)
{
    // Unpacks the point into two arguments, so inflate does the work and the conversion.
    Args xy { in.getMember(argAt(args, 0), "x"), in.getMember(argAt(args, 0), "y") };
    return inflate(in, self, xy);
}

// Moves the rectangle in place and leaves its size; text is joined as by the script's +.
Value offset(Interpreter& in, Object* self, Args& args)
{
    set(in, self, "x", addValues(in, get(in, self, "x"), argAt(args, 0)));
    set(in, self, "y", addValues(in, get(in, self, "y"), argAt(args, 1)));
    return Value();
}

Value offsetPoint(Interpreter& in, Object* self, Args& args)
{
    // The values go on unconverted, so offset can still join text.
    Args xy { in.getMember(argAt(args, 0), "x"), in.getMember(argAt(args, 0), "y") };
    return offset(in, self, xy);
}

Value intersection(Interpreter& in, Object* self, Args& args)
{
    Box a = boxOf(in, Value(self));
    Box b = boxOf(in, argAt(args, 0));
    // The overlap runs from the larger start to the smaller end: 0 to 10 and 5 to 15 share 5 to
    // 10, a width of 5.
    double x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
    double x1 = std::min(a.x + a.w, b.x + b.w), y1 = std::min(a.y + a.h, b.y + b.h);
    // Rectangles that only touch have x1 equal to x0 and count as apart. Every case without
    // overlap gives the same all-zero rectangle, not a negative size.
    if (emptyBox(a) || emptyBox(b) || x1 <= x0 || y1 <= y0)
        return make(in, { 0, 0, 0, 0 });
    return make(in, { x0, y0, x1 - x0, y1 - y0 });
}

Value intersects(Interpreter& in, Object* self, Args& args)
{
    Box a = boxOf(in, Value(self));
    Box b = boxOf(in, argAt(args, 0));
    if (emptyBox(a) || emptyBox(b))
        return false;
    // Strict comparison, so a shared edge is no overlap, in agreement with intersection.
    return std::max(a.x, b.x) < std::min(a.x + a.w, b.x + b.w) && std::max(a.y, b.y) < std::min(a.y + a.h, b.y + b.h);
}

Value unionMethod(Interpreter& in, Object* self, Args& args)
{
    Box a = boxOf(in, Value(self));
    Box b = boxOf(in, argAt(args, 0));
    // An empty side is left out, so its position can't stretch the result. If both are empty, the
    // argument's box is returned.
    if (emptyBox(a))
        return make(in, b);
    if (emptyBox(b))
        return make(in, a);
    // The result covers any gap between the two: 0 to 10 and 20 to 30 give 0 to 30, a width of 30.
    double x0 = std::min(a.x, b.x), y0 = std::min(a.y, b.y);
    double x1 = std::max(a.x + a.w, b.x + b.w), y1 = std::max(a.y + a.h, b.y + b.h);
    return make(in, { x0, y0, x1 - x0, y1 - y0 });
}

}

void installRectangle(Interpreter& in)
{
    Object* cls = defineClass(in, packageObject(in, "flash.geom"), "Rectangle", constructor);
    Object* proto = in.getMember(Value(cls), "prototype").asObject();
    // Each name becomes a getter and setter pair with no value of its own, so x, y, width and
    // height remain the only state.
    auto property = [&](const char* name, NativeFunction g, NativeFunction s) {
        Property& p = proto->define(name, Value(), DontEnum);
        p.getter = in.newFunction(g);
        p.setter = in.newFunction(s);
    };
    property("left", getLeft, setLeft);
    property("top", getTop, setTop);
    property("right", getRight, setRight);
    property("bottom", getBottom, setBottom);
    property("size", getSize, setSize);
    property("topLeft", getTopLeft, setTopLeft);
    property("bottomRight", getBottomRight, setBottomRight);
    defineMethod(in, proto, "toString", toStringMethod);
    defineMethod(in, proto, "clone", clone);
    defineMethod(in, proto, "contains", contains);
    defineMethod(in, proto, "containsPoint", containsPoint);
    defineMethod(in, proto, "containsRectangle", containsRectangle);
    defineMethod(in, proto, "equals", equals);
    defineMethod(in, proto, "isEmpty", isEmpty);
    defineMethod(in, proto, "setEmpty", setEmpty);
    defineMethod(in, proto, "inflate", inflate);
    defineMethod(in, proto, "inflatePoint", inflatePoint);
    defineMethod(in, proto, "offset", offset);
    defineMethod(in, proto, "offsetPoint", offsetPoint);
    defineMethod(in, proto, "intersection", intersection);
    defineMethod(in, proto, "intersects", intersects);
    // The C++ function has a longer name because union is a keyword; scripts see "union".
    defineMethod(in, proto, "union", unionMethod);
}

}
