// The MovieClip methods that change the display list (attachMovie,
// createEmptyMovieClip, duplicateMovieClip, removeMovieClip, swapDepths and
// the depth queries), measure clips (getBounds, getRect, localToGlobal,
// globalToLocal), draw into them (beginFill ... clear) and set how
// they show (blendMode, cacheAsBitmap), and Object.registerClass.

#include "Internal.h"

#include <velmora/swf/GradientFill.h>
#include <velmora/swf/Bounds.h>

#include <algorithm>
#include <cmath>

namespace velmora::swf::script {

namespace {

using Args = ValueList;

// A missing argument reads as undefined, so the methods below can ask for an optional argument
// past the end of the list without testing the count first.
Value arg(const Args& args, std::size_t i) { return i < args.size() ? args[i] : Value(); }

// Null for no object, for an object of another kind, and for a clip object whose clip pointer is
// null. The methods that use it test the result before they ask the host about the clip, so a call
// on a plain object ends in undefined or in that method's own fallback value.
Clip* clipOf(Object* self) { return self && self->kind() == ObjectKind::Clip ? self->clip : nullptr; }

void method(Interpreter& in, Object* on, const char* name, NativeFunction f)
{
    // DontEnum keeps the built-in names out of a script's for..in loop over a clip.
    on->define(name, in.newFunction(f), DontEnum);
}

// A depth argument: the number as an integer (toward zero); none when it is
// not a finite number in the range scripts may use.
std::optional<std::int32_t> depthArg(Interpreter& in, const Value& v)
{
    double d = in.toNumber(v);
    // The tests come before the cast because converting a double that does not fit an int32 is
    // undefined in C++. The range is tested before the fraction is cut: -16384.5 is refused
    // although it would truncate to -16384, while -0.5 passes and becomes 0.
    if (!std::isfinite(d) || d < -16384 || d > 2130690045.0)
        return std::nullopt;
    return static_cast<std::int32_t>(std::trunc(d));
}

// A null clip becomes undefined, which is how a creation or lookup that the host could not carry
// out shows in the script.
Value clipValue(Interpreter& in, Clip* clip) { return clip ? Value(in.clipObject(clip)) : Value(); }

// ---- Making and removing clips

Value clipAttachMovie(Interpreter& in, Object* self, Args& args)
{
    Clip* c = clipOf(self);
    if (!c || args.size() < 3)
        return Value();
    std::string linkage = in.toString(args[0]);
    std::string name = in.toString(args[1]);
    auto depth = depthArg(in, args[2]);
    if (!depth)
        return Value();
    Clip* made = in.host().attachClip(c, linkage, name, *depth);
    if (!made)
        return Value();
    // The new clip is initialised before the script gets its object back, under the linkage name
    // the host reports for it. The optional fourth argument goes along, as undefined when the
    // script gave none.
    in.initializeClip(made, in.host().linkageOf(made), arg(args, 3));
    return clipValue(in, made);
}

Value clipCreateEmptyMovieClip(Interpreter& in, Object* self, Args& args)
{
    Clip* c = clipOf(self);
    if (!c || args.size() < 2)
        return Value();
    // The depth is checked before the host is called, so a refused depth creates nothing.
    auto depth = depthArg(in, args[1]);
    if (!depth)
        return Value();
    return clipValue(in, in.host().createEmptyClip(c, in.toString(args[0]), *depth));
}

Value clipDuplicateMovieClip(Interpreter& in, Object* self, Args& args)
{
    Clip* c = clipOf(self);
    if (!c || args.size() < 2)
        return Value();
    auto depth = depthArg(in, args[1]);
    if (!depth)
        return Value();
    Clip* made = in.host().duplicateClip(c, in.toString(args[0]), *depth);
    if (!made)
        return Value();
    // The optional object is the third argument here, not the fourth as in attachMovie, because a
    // copy is made without naming a linkage. For the same reason an empty linkage name is passed.
    in.initializeClip(made, std::string(), arg(args, 2));
    return clipValue(in, made);
}

Value clipRemoveMovieClip(Interpreter& in, Object* self, Args&)
{
    if (Clip* c = clipOf(self))
        in.host().removeClip(c);
    return Value();
}

Value clipUnloadMovie(Interpreter& in, Object* self, Args&)
{
    if (Clip* c = clipOf(self))
        in.host().unloadClip(c);
    return Value();
}

// ---- Depths

Value clipGetDepth(Interpreter& in, Object* self, Args&)
{
    Clip* c = clipOf(self);
    auto depth = c ? in.host().depthOf(c) : std::nullopt;
    // A clip without a depth answers undefined rather than 0, since 0 is itself a depth a script
    // can use.
    return depth ? Value(static_cast<double>(*depth)) : Value();
}

Value clipSwapDepths(Interpreter& in, Object* self, Args& args)
{
    Clip* c = clipOf(self);
    if (!c || args.empty())
        return Value();
    // Another clip: the two change places, if they share a parent.
    if (Object* o = args[0].asObject(); o && o->kind() == ObjectKind::Clip) {
        // Depths have a meaning within one parent's display list, so clips of different parents
        // are left where they are. The null test covers a clip object that no longer has a clip
        // behind it.
        if (!o->clip || in.host().parentOf(o->clip) != in.host().parentOf(c))
            return Value();
        // The other clip's depth is looked up and handed to the same host call that a numeric
        // argument uses, so both forms of swapDepths share one path.
        if (auto depth = in.host().depthOf(o->clip))
            in.host().swapDepths(c, *depth);
        // Returning here keeps a clip argument from being converted to a number below.
        return Value();
    }
    if (auto depth = depthArg(in, args[0]))
        in.host().swapDepths(c, *depth);
    return Value();
}

Value clipGetNextHighestDepth(Interpreter& in, Object* self, Args&)
{
    Clip* c = clipOf(self);
    return c ? Value(static_cast<double>(in.host().nextHighestDepth(c))) : Value();
}

Value clipGetInstanceAtDepth(Interpreter& in, Object* self, Args& args)
{
    Clip* c = clipOf(self);
    if (!c || args.empty())
        return Value();
    double d = in.toNumber(args[0]);
    // NaN has to be caught first: both range comparisons below are false for it, so it would reach
    // the cast. Infinities need no test of their own, as they survive floor and then fail the
    // range.
    if (std::isnan(d))
        return Value();
    // Depths compare as integers, rounded toward minus infinity.
    d = std::floor(d);
    // Because of the floor, -0.5 looks at depth -1 here, whereas depthArg would turn the same
    // number into 0.
    if (d < -16384 || d > 2130690045.0)
        return Value();
    return clipValue(in, in.host().clipAtDepth(c, static_cast<std::int32_t>(d)));
}

// ---- Geometry

// Rectangles read as scripts see them: pixels, and the player's marker
// values for a clip with nothing in it.
Object* boundsObject(Interpreter& in, const std::optional<Rect>& r)
{
    Object* o = in.newObject();
    constexpr double none = 6710886.35;
    // Stored coordinates are twips, 20 to the pixel, so an edge at 50 reads as 2.5. An empty clip
    // gets the same marker in the four fields, which makes the width and height a script works out
    // from them 0.
    o->put("xMin", r ? r->xMin / 20.0 : none);
    o->put("xMax", r ? r->xMax / 20.0 : none);
    o->put("yMin", r ? r->yMin / 20.0 : none);
    o->put("yMax", r ? r->yMax / 20.0 : none);
    return o;
}

Value clipGetBounds(Interpreter& in, Object* self, Args& args)
{
    Clip* c = clipOf(self);
    if (!c)
        return Value();
    // Without an argument the clip is measured in its own coordinates.
    Clip* space = c;
    if (!args.empty()) {
        // A clip object is used directly; another value is turned into a string and resolved as a
        // target path starting from this clip. A target that leads to no clip makes the call
        // return undefined, not the empty marker values.
        Object* o = args[0].asObject();
        if (o && o->kind() == ObjectKind::Clip)
            space = o->clip;
        else
            space = in.resolveTarget(in.toString(args[0]), c);
        if (!space)
            return Value();
    }
    std::optional<Rect> local = in.host().localBounds(c);
    // An empty clip has no rectangle to transform, so the markers go out unchanged whatever the
    // target space is.
    if (!local)
        return boundsObject(in, local);
    // Maps the clip's coordinates to the stage, then from the stage back into the target space.
    // With plain translations, a clip at 100 pixels measured in a space at 30 pixels ends up
    // shifted by 70 pixels, or 1400 twips.
    Matrix m = concatenate(invert(in.host().toStage(space)), in.host().toStage(c));
    return boundsObject(in, transformRect(*local, m));
}

// A point object's x and y in twips; false when it has none.
bool readPoint(Interpreter& in, Object* point, double& x, double& y)
{
    // On false x and y are left unset, and the callers declare them without a value, so the result
    // must be tested before they are read.
    if (!point)
        return false;
    x = in.toNumber(in.getMember(Value(point), "x")) * 20;
    y = in.toNumber(in.getMember(Value(point), "y")) * 20;
    return true;
}

void writePoint(Interpreter& in, Object* point, double x, double y)
{
    // The result goes back into the script's own point object, divided by 20 to undo the scaling
    // in readPoint. Its other members are not touched.
    in.setMember(Value(point), "x", x / 20);
    in.setMember(Value(point), "y", y / 20);
}

Value clipLocalToGlobal(Interpreter& in, Object* self, Args& args)
{
    Clip* c = clipOf(self);
    Object* point = arg(args, 0).asObject();
    double x, y;
    if (!c || !readPoint(in, point, x, y))
        return Value();
    // toStage already combines the clip's matrix with those above it, so one apply takes the point
    // to stage coordinates.
    auto p = in.host().toStage(c).apply(x, y);
    writePoint(in, point, p.x, p.y);
    return Value();
}

Value clipGlobalToLocal(Interpreter& in, Object* self, Args& args)
{
    Clip* c = clipOf(self);
    Object* point = arg(args, 0).asObject();
    double x, y;
    if (!c || !readPoint(in, point, x, y))
        return Value();
    // The inverse of the matrix used by localToGlobal, so for an invertible matrix the two calls
    // undo each other up to rounding.
    auto p = invert(in.host().toStage(c)).apply(x, y);
    writePoint(in, point, p.x, p.y);
    return Value();
}

// ---- Drawing

Drawing* drawingOf(Interpreter& in, Object* self)
{
    Clip* c = clipOf(self);
    return c ? in.host().drawing(c) : nullptr;
}

Rgba colorArg(Interpreter& in, const Value& rgb, const Value& alpha)
{
    // Going through toInt32 gives a defined bit pattern for negative numbers: -1 becomes
    // 0xFFFFFFFF, and the shifts below keep its low 24 bits, which is white.
    auto v = static_cast<std::uint32_t>(toInt32(in.toNumber(rgb)));
    double a = alpha.isUndefined() ? 100 : in.toNumber(alpha);
    // clamp would hand NaN straight through, and rounding NaN to an integer has no defined result,
    // so it is made 0 beforehand.
    if (std::isnan(a))
        a = 0;
    a = std::clamp(a, 0.0, 100.0);
    // Alpha is a percentage for scripts and a byte in the colour: 100 gives 255, and 50 gives
    // 127.5, which rounds to 128.
    return Rgba { std::uint8_t(v >> 16), std::uint8_t(v >> 8), std::uint8_t(v),
        static_cast<std::uint8_t>(std::lround(a * 255 / 100)) };
}

Value clipBeginFill(Interpreter& in, Object* self, Args& args)
{
    Drawing* d = drawingOf(in, self);
    if (!d)
        return Value();
    // Without a colour the call closes the current fill instead of starting a black one.
    if (args.empty() || args[0].isUndefined()) {
        d->endFill();
        return Value();
    }
    FillStyle fill;
    fill.color = colorArg(in, args[0], arg(args, 1));
    d->beginFill(fill);
    return Value();
}

Value clipEndFill(Interpreter& in, Object* self, Args&)
{
    if (Drawing* d = drawingOf(in, self))
        d->endFill();
    return Value();
}

// A gradient from the arguments of beginGradientFill and lineGradientStyle:
// type, colors, alphas, ratios, matrix, spreadMethod, interpolationMethod,
// focalPointRatio. None when they do not make one.
std::optional<FillStyle> gradientArgs(Interpreter& in, const Args& args)
{
    // The first five arguments are required; the last three are optional and are read through arg
    // below.
    if (args.size() < 5)
        return std::nullopt;
    std::string type = in.toString(args[0]);
    Object* colors = args[1].asObject();
    Object* alphas = args[2].asObject();
    Object* ratios = args[3].asObject();
    Object* matrix = args[4].asObject();
    if ((type != "linear" && type != "radial") || !colors || !alphas || !ratios || !matrix)
        return std::nullopt;
    FillStyle fill;
    // The shortest of the three lists decides the number of stops, so the loop can index them
    // together: 4 colors, 4 alphas and 2 ratios make 2 stops.
    std::size_t count = std::min({ colors->elements.size(), alphas->elements.size(), ratios->elements.size() });
    if (colors->kind() != ObjectKind::Array || count == 0)
        return std::nullopt;
    // The format holds at most 15 stops.
    count = std::min<std::size_t>(count, 15);
    for (std::size_t i = 0; i < count; ++i) {
        GradientStop stop;
        stop.color = colorArg(in, colors->elements[i], alphas->elements[i]);
        stop.ratio = gradientRatio(in.toNumber(ratios->elements[i]));
        fill.gradient.stops.push_back(stop);
    }
    // A matrix member that does not convert to a finite number counts as 0, which keeps NaN and
    // infinity out of the fill's matrix.
    auto number = [&](const char* name) {
        double v = in.toNumber(in.getMember(Value(matrix), name));
        return std::isfinite(v) ? v : 0.0;
    };
    Matrix& m = fill.matrix;
    if (in.toString(in.getMember(Value(matrix), "matrixType")) == "box") {
        // A box of w by h pixels at x, y, turned by r: the gradient's square
        // of 1638.4 pixels scaled onto it, centred.
        double w = number("w"), h = number("h"), r = number("r");
        // With r at 0 the sines vanish and the scale is just the box size over the square's size:
        // a w of 819.2 gives a scaleX of 0.5.
        m.scaleX = w / 1638.4 * std::cos(r);
        m.rotateSkew0 = w / 1638.4 * std::sin(r);
        m.rotateSkew1 = -h / 1638.4 * std::sin(r);
        m.scaleY = h / 1638.4 * std::cos(r);
        // The translation is the middle of the box in twips, because the gradient square is
        // centred on its origin. For x 10 and w 100 it is (10 + 50) * 20 = 1200.
        m.translateX = (number("x") + w / 2) * 20;
        m.translateY = (number("y") + h / 2) * 20;
    } else {
        // a b c d tx ty in pixels; the gradient square is 1638.4 pixels wide
        // in the same units, so only the translation changes scale.
        m.scaleX = number("a");
        m.rotateSkew0 = number("b");
        m.rotateSkew1 = number("c");
        m.scaleY = number("d");
        m.translateX = number("tx") * 20;
        m.translateY = number("ty") * 20;
    }
    setGradientKind(fill, type, in.toString(arg(args, 5)), in.toString(arg(args, 6)), in.toNumber(arg(args, 7)));
    return fill;
}

Value clipBeginGradientFill(Interpreter& in, Object* self, Args& args)
{
    Drawing* d = drawingOf(in, self);
    if (!d)
        return Value();
    // Arguments that make no gradient end the current fill, so later shapes are not painted with
    // the fill that was set before.
    if (auto fill = gradientArgs(in, args))
        d->beginFill(*fill);
    else
        d->endFill();
    return Value();
}

CapStyle capArg(const std::string& s)
{
    // The comparison is exact and case-sensitive; an unknown name falls back to round.
    if (s == "none")
        return CapStyle::None;
    if (s == "square")
        return CapStyle::Square;
    return CapStyle::Round;
}

// lineStyle(thickness, rgb, alpha, pixelHinting, noScale, capsStyle,
// jointStyle, miterLimit); no thickness turns lines off.
Value clipLineStyle(Interpreter& in, Object* self, Args& args)
{
    Drawing* d = drawingOf(in, self);
    if (!d)
        return Value();
    if (args.empty() || args[0].isUndefined()) {
        d->lineStyle(std::nullopt);
        return Value();
    }
    LineStyle line;
    // Thickness goes from pixels to twips after clamping: 1.5 is stored as 30, and the upper limit
    // of 255 as 5100, which fits the 16-bit width.
    double thickness = in.toNumber(args[0]);
    if (std::isnan(thickness))
        thickness = 0;
    // 0 is a hairline; the format stores widths up to 255 pixels.
    line.width = static_cast<std::uint16_t>(std::lround(std::clamp(thickness, 0.0, 255.0) * 20));
    line.color = colorArg(in, arg(args, 1), arg(args, 2));
    line.pixelHinting = in.toBoolean(arg(args, 3));
    std::string scale = in.toString(arg(args, 4));
    // The argument names the direction in which the line keeps its thickness; "none" sets both
    // flags, and a value not listed here, or a missing one, sets neither.
    line.noHScale = scale == "none" || scale == "horizontal";
    line.noVScale = scale == "none" || scale == "vertical";
    // When the argument is missing the caps keep the defaults of LineStyle.
    if (args.size() > 5 && !args[5].isUndefined())
        line.startCap = line.endCap = capArg(in.toString(args[5]));
    std::string joint = in.toString(arg(args, 6));
    line.join = joint == "miter" ? JoinStyle::Miter : joint == "bevel" ? JoinStyle::Bevel : JoinStyle::Round;
    // A missing or non-finite limit becomes 3; a given one is held between 1 and 255.
    double miter = in.toNumber(arg(args, 7));
    line.miterLimit = std::isfinite(miter) ? std::clamp(miter, 1.0, 255.0) : 3.0;
    d->lineStyle(line);
    return Value();
}

Value clipLineGradientStyle(Interpreter& in, Object* self, Args& args)
{
    Drawing* d = drawingOf(in, self);
    if (!d)
        return Value();
    // Unlike beginGradientFill, arguments that make no gradient leave the current line style as it
    // is.
    if (auto fill = gradientArgs(in, args))
        d->lineFill(*fill);
    return Value();
}

bool coordinates(Interpreter& in, const Args& args, std::size_t count, double* out)
{
    // Extra arguments are ignored, but too few refuse the call.
    if (args.size() < count)
        return false;
    for (std::size_t i = 0; i < count; ++i) {
        // Pixels become twips here, so the drawing calls below pass the numbers on unchanged. One
        // NaN refuses the whole call, and a caller must not use out after false, as it may be
        // partly filled.
        out[i] = in.toNumber(args[i]) * 20;
        if (std::isnan(out[i]))
            return false;
    }
    return true;
}

Value clipMoveTo(Interpreter& in, Object* self, Args& args)
{
    double p[2];
    // The arguments are converted only when there is a drawing to receive them.
    if (Drawing* d = drawingOf(in, self); d && coordinates(in, args, 2, p))
        d->moveTo(p[0], p[1]);
    return Value();
}

Value clipLineTo(Interpreter& in, Object* self, Args& args)
{
    double p[2];
    if (Drawing* d = drawingOf(in, self); d && coordinates(in, args, 2, p))
        d->lineTo(p[0], p[1]);
    return Value();
}

Value clipCurveTo(Interpreter& in, Object* self, Args& args)
{
    double p[4];
    if (Drawing* d = drawingOf(in, self); d && coordinates(in, args, 4, p))
        d->curveTo(p[0], p[1], p[2], p[3]);
    return Value();
}

Value clipClear(Interpreter& in, Object* self, Args&)
{
    if (Drawing* d = drawingOf(in, self))
        d->clear();
    return Value();
}

// ---- How a clip shows

constexpr const char* blendNames[] = { "normal", "normal", "layer", "multiply", "screen", "lighten", "darken",
    "difference", "add", "subtract", "invert", "alpha", "erase", "overlay", "hardlight" };

Value clipGetBlendMode(Interpreter& in, Object* self, Args&)
{
    Clip* c = clipOf(self);
    DisplayObject* o = c ? in.host().placement(c) : nullptr;
    // A clip that has no placement still reads as "normal"; an object that is not a clip reads as
    // undefined.
    if (!o)
        return c ? Value("normal") : Value();
    // The stored mode indexes blendNames directly, where both 0 and 1 are "normal". The size test
    // covers a stored value beyond the table.
    auto index = static_cast<std::size_t>(o->blendMode);
    return index < std::size(blendNames) ? blendNames[index] : "normal";
}

Value clipSetBlendMode(Interpreter& in, Object* self, Args& args)
{
    Clip* c = clipOf(self);
    DisplayObject* o = c ? in.host().placement(c) : nullptr;
    if (!o || args.empty())
        return Value();
    const Value& v = args[0];
    if (v.isNumber()) {
        double n = v.asNumber();
        // A fraction is cut after the range test, so 2.7 selects mode 2 while 0.5 and 14.5 are
        // ignored.
        if (n >= 1 && n <= 14)
            o->blendMode = static_cast<BlendMode>(static_cast<int>(n));
        return Value();
    }
    std::string name = in.toString(v);
    // Starting at 1 makes "normal" store 1 rather than 0, and an unknown name leaves the mode
    // unchanged.
    for (std::size_t i = 1; i < std::size(blendNames); ++i)
        if (name == blendNames[i])
            o->blendMode = static_cast<BlendMode>(i);
    return Value();
}

Value clipGetCacheAsBitmap(Interpreter& in, Object* self, Args&)
{
    Clip* c = clipOf(self);
    DisplayObject* o = c ? in.host().placement(c) : nullptr;
    return o ? Value(o->cacheAsBitmap) : Value(false);
}

Value clipSetCacheAsBitmap(Interpreter& in, Object* self, Args& args)
{
    Clip* c = clipOf(self);
    if (DisplayObject* o = c ? in.host().placement(c) : nullptr; o && !args.empty())
        o->cacheAsBitmap = in.toBoolean(args[0]);
    return Value();
}

// scrollRect reads as a Rectangle where that class exists (a plain object
// with the same fields otherwise) and takes any object with x, y, width and
// height; anything else turns scrolling off.
Value clipGetScrollRect(Interpreter& in, Object* self, Args&)
{
    Clip* c = clipOf(self);
    DisplayObject* o = c ? in.host().placement(c) : nullptr;
    if (!o || !o->scrollRect)
        return Value();
    const Rect& r = *o->scrollRect;
    ValueList fields { r.xMin / 20.0, r.yMin / 20.0, r.width() / 20.0, r.height() / 20.0 };
    Value geom = in.getMember(in.getMember(Value(in.global()), "flash"), "geom");
    Value rectangle = in.getMember(geom, "Rectangle");
    // The class is looked up at each read, so the result follows what the script has under
    // flash.geom at that moment. The fields are passed in constructor order: x, y, width, height.
    if (rectangle.asObject() && rectangle.asObject()->isFunction())
        return in.construct(rectangle, fields);
    Object* plain = in.newObject();
    const char* names[] = { "x", "y", "width", "height" };
    for (std::size_t i = 0; i < 4; ++i)
        plain->put(names[i], fields[i]);
    return plain;
}

Value clipSetScrollRect(Interpreter& in, Object* self, Args& args)
{
    Clip* c = clipOf(self);
    DisplayObject* o = c ? in.host().placement(c) : nullptr;
    if (!o)
        return Value();
    Object* r = arg(args, 0).asObject();
    // A missing argument, null or a primitive value is no object and removes the scroll rectangle.
    if (!r) {
        o->scrollRect.reset();
        return Value();
    }
    double v[4];
    const char* names[] = { "x", "y", "width", "height" };
    for (std::size_t i = 0; i < 4; ++i) {
        v[i] = in.toNumber(in.getMember(Value(r), names[i])) * 20;
        // Leaving here keeps the earlier scroll rectangle whole, because the new one is stored
        // only after the four values have passed.
        if (!std::isfinite(v[i]))
            return Value();
        // With each value within 1e9 twips, a position plus a size is at most 2e9, which still
        // fits the int32 that twips casts to.
        v[i] = std::clamp(v[i], -1e9, 1e9);
    }
    auto twips = [](double x) { return static_cast<std::int32_t>(std::lround(x)); };
    // Rect takes xMin, xMax, yMin, yMax. An x of 10 and a width of 100 pixels give 200 and 2200; a
    // negative size counts as 0.
    o->scrollRect = Rect { twips(v[0]), twips(v[0] + std::max(0.0, v[2])), twips(v[1]), twips(v[1] + std::max(0.0, v[3])) };
    return Value();
}

void accessor(Interpreter& in, Object* on, const char* name, NativeFunction get, NativeFunction set)
{
    // The property has no stored value of its own; reads and writes go to the two functions, which
    // find the clip through self.
    Property& p = on->define(name, Value(), DontEnum);
    p.getter = in.newFunction(get);
    p.setter = in.newFunction(set);
}

Value clipSetMask(Interpreter& in, Object* self, Args& args)
{
    Clip* c = clipOf(self);
    if (!c || args.empty())
        return false;
    Object* o = args[0].asObject();
    Clip* mask = o && o->kind() == ObjectKind::Clip ? o->clip : nullptr;
    // Null and undefined skip the path lookup and leave mask null, so the host is called with no
    // mask.
    if (!mask && !args[0].isNullish())
        mask = in.resolveTarget(in.toString(args[0]), c);
    in.host().setMask(c, mask);
    return true;
}

Value clipGetSwfVersion(Interpreter& in, Object* self, Args&)
{
    return clipOf(self) ? Value(static_cast<double>(in.version())) : Value(-1);
}

// ---- Object.registerClass

Value objectRegisterClass(Interpreter& in, Object*, Args& args)
{
    if (args.size() < 2)
        return false;
    std::string name = in.toString(args[0]);
    Object* constructor = args[1].asObject();
    if (name.empty())
        return false;
    // A second argument that is not a function, such as null, takes the name out of the registry
    // again and still answers true.
    if (constructor && constructor->isFunction())
        in.classRegistry()->put(name, constructor);
    else
        in.classRegistry()->remove(name);
    return true;
}

}

void installMovieClip(Interpreter& in)
{
    // Each method exists from the player version that brought it in.
    struct Entry {
        const char* name;
        NativeFunction f;
        std::uint8_t since;
    };
    static constexpr Entry methods[] = {
        { "attachMovie", clipAttachMovie, 5 },
        { "duplicateMovieClip", clipDuplicateMovieClip, 5 },
        { "removeMovieClip", clipRemoveMovieClip, 5 },
        { "unloadMovie", clipUnloadMovie, 5 },
        { "swapDepths", clipSwapDepths, 5 },
        { "getBounds", clipGetBounds, 5 },
        { "localToGlobal", clipLocalToGlobal, 5 },
        { "globalToLocal", clipGlobalToLocal, 5 },
        { "createEmptyMovieClip", clipCreateEmptyMovieClip, 6 },
        { "getDepth", clipGetDepth, 6 },
        { "setMask", clipSetMask, 6 },
        { "beginFill", clipBeginFill, 6 },
        { "beginGradientFill", clipBeginGradientFill, 6 },
        { "endFill", clipEndFill, 6 },
        { "lineStyle", clipLineStyle, 6 },
        { "moveTo", clipMoveTo, 6 },
        { "lineTo", clipLineTo, 6 },
        { "curveTo", clipCurveTo, 6 },
        { "clear", clipClear, 6 },
        { "getNextHighestDepth", clipGetNextHighestDepth, 7 },
        { "getInstanceAtDepth", clipGetInstanceAtDepth, 7 },
        { "getSWFVersion", clipGetSwfVersion, 5 },
        { "getRect", clipGetBounds, 8 },
        { "lineGradientStyle", clipLineGradientStyle, 8 },
    };
    Object* p = in.clipPrototype();
    for (const Entry& e : methods)
        if (in.version() >= e.since)
            method(in, p, e.name, e.f);
    if (in.version() >= 8) {
        accessor(in, p, "blendMode", clipGetBlendMode, clipSetBlendMode);
        accessor(in, p, "cacheAsBitmap", clipGetCacheAsBitmap, clipSetCacheAsBitmap);
        accessor(in, p, "scrollRect", clipGetScrollRect, clipSetScrollRect);
    }
    Value object = in.getMember(Value(in.global()), "Object");
    if (Object* o = object.asObject())
        method(in, o, "registerClass", objectRegisterClass);
}

}
