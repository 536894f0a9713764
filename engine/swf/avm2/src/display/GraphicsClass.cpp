// flash.display.Graphics: the drawing of a Sprite or Shape, in pixels,
// kept as the shape records that the renderer and the hit tester read.
// Rectangles, rounded rectangles, circles and ellipses are built from
// straight edges and quadratic curves, each quarter turn from two curves.

#include "Display.h"
#include "../bitmap/BitmapDataObject.h"

#include <velmora/swf/GradientFill.h>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace velmora::swf::avm2 {

namespace {

// The script's handle on a drawing. It holds no shapes itself: they live in the owner's timeline,
// and drawingOf looks them up on each call.
struct GraphicsObject final : Object {
    DisplayNode* owner { nullptr };
    void trace(Vm& vm) override
    {
        Object::trace(vm);
        // Keeps the node alive while a script holds only its Graphics object.
        vm.mark(reinterpret_cast<Cell*>(owner));
    }
};

// Each drawing method starts here. A receiver that isn't a Graphics object raises an error, while
// one without an owner or timeline gives null, and the callers then do nothing.
Drawing* drawingOf(Vm& vm, const Value& v)
{
    auto* g = v.isObject() ? dynamic_cast<GraphicsObject*>(v.o) : nullptr;
    if (!g)
        vm.throwError(ErrorType::TypeError, 1034, "Type Coercion failed: cannot convert " + vm.describeForError(v) + " to flash.display.Graphics.");
    if (!g->owner || !g->owner->timeline)
        return nullptr;
    // Drawings count against the movie's memory (DisplayNode::size); a call
    // adds at most a few dozen records.
    vm.charge(kBytesPerRecord * 32);
    return &g->owner->timeline->mutableDrawing();
}

// Reads an optional number. A missing or undefined argument, NaN and the infinities all become the
// fallback, so no such value reaches the shape coordinates.
double num(Vm& vm, Args args, std::size_t i, double fallback = 0)
{
    if (i >= args.size() || args[i].isUndefined())
        return fallback;
    double d = vm.toNumber(args[i]);
    return std::isfinite(d) ? d : fallback;
}

// The colour is 0xRRGGBB and any bits above that are dropped; alpha comes separately as 0 to 1,
// opaque if undefined. 0x336699 with alpha 0.5 gives 51, 102, 153, 128.
Rgba colorOf(Vm& vm, const Value& rgb, const Value& alpha)
{
    std::uint32_t c = vm.toUint32(rgb);
    double a = alpha.isUndefined() ? 1.0 : vm.toNumber(alpha);
    // NaN has to go before the clamp, which would let it through to lround.
    if (std::isnan(a))
        a = 0;
    a = std::clamp(a, 0.0, 1.0);
    return Rgba { std::uint8_t(c >> 16), std::uint8_t(c >> 8), std::uint8_t(c), std::uint8_t(std::lround(a * 255)) };
}

// An elliptic arc from the pen (which stands at its start) around
// (cx, cy), in 45-degree curves; angles in degrees, y downwards.
void arc(Drawing& d, double cx, double cy, double rx, double ry, double start, double sweep)
{
    // 90 degrees give two curves and 360 give eight. The small subtraction keeps a rounding error
    // just above a whole number from adding a curve, and max leaves at least one for a sweep of 0.
    int segments = std::max(1, int(std::ceil(std::fabs(sweep) / 45 - 1e-9)));
    double step = sweep / segments * std::numbers::pi / 180;
    double a = start * std::numbers::pi / 180;
    // The control point lies where the tangents at both ends of the curve meet, which is this
    // factor times the radius from the centre. For 45 degrees it is 1 / cos(22.5°), about 1.082.
    double k = 1 / std::cos(step / 2);
    for (int i = 0; i < segments; ++i) {
        double mid = a + step / 2;
        double end = a + step;
        // Control point first, then end point, scaled from pixels to twentieths of a pixel as in
        // the other drawing calls.
        d.curveTo((cx + rx * k * std::cos(mid)) * 20, (cy + ry * k * std::sin(mid)) * 20,
            (cx + rx * std::cos(end)) * 20, (cy + ry * std::sin(end)) * 20);
        a = end;
    }
}

void ellipse(Drawing& d, double x, double y, double w, double h)
{
    double rx = w / 2, ry = h / 2, cx = x + rx, cy = y + ry;
    // The rightmost point is angle 0, where the arc begins. arc never moves the pen to its start,
    // so without this the first curve would set out from wherever the pen was. For x 10 and w 20
    // the centre is 20 and the pen goes to 30.
    d.moveTo((cx + rx) * 20, cy * 20);
    arc(d, cx, cy, rx, ry, 0, 360);
}

// A rectangle with rounded corners, radii (rx, ry) per corner in the order
// top left, top right, bottom left, bottom right, drawn clockwise from the
// bottom right.
void roundRect(Drawing& d, double x, double y, double w, double h, const double (&rx)[4], const double (&ry)[4])
{
    // Right and bottom edges. Each line below ends exactly where the next corner's arc begins, so
    // line and arc have to be changed together.
    double r = x + w, b = y + h;
    d.moveTo(r * 20, (b - ry[3]) * 20);
    // With both radii 0 the pen already stands on the corner itself, so no arc is needed and the
    // corner stays sharp. The start angles run 0, 90, 180, 270 because y points down, which makes
    // growing angles turn clockwise on screen.
    if (rx[3] > 0 && ry[3] > 0)
        arc(d, r - rx[3], b - ry[3], rx[3], ry[3], 0, 90);
    d.lineTo((x + rx[2]) * 20, b * 20);
    if (rx[2] > 0 && ry[2] > 0)
        arc(d, x + rx[2], b - ry[2], rx[2], ry[2], 90, 90);
    d.lineTo(x * 20, (y + ry[0]) * 20);
    if (rx[0] > 0 && ry[0] > 0)
        arc(d, x + rx[0], y + ry[0], rx[0], ry[0], 180, 90);
    d.lineTo((r - rx[1]) * 20, y * 20);
    if (rx[1] > 0 && ry[1] > 0)
        arc(d, r - rx[1], y + ry[1], rx[1], ry[1], 270, 90);
    // Back to the starting point, so that the outline is closed along the right edge.
    d.lineTo(r * 20, (b - ry[3]) * 20);
}

// A missing alpha means opaque, by way of colorOf.
Value beginFill(Vm& vm, Value v, Args args)
{
    if (Drawing* d = drawingOf(vm, v)) {
        FillStyle fill;
        fill.color = colorOf(vm, arg(args, 0), arg(args, 1));
        d->beginFill(fill);
    }
    return Value();
}

// beginGradientFill(type, colors, alphas, ratios, matrix, spreadMethod,
// interpolationMethod, focalPointRatio); the matrix maps the gradient's
// square of 1638.4 pixels onto the shape.
Value beginGradientFill(Vm& vm, Value v, Args args)
{
    Drawing* d = drawingOf(vm, v);
    if (!d)
        return Value();
    std::string type = vm.toStdString(arg(args, 0));
    // Accepts only real Array objects; anything else counts as missing.
    auto list = [&](std::size_t i) -> ArrayObject* {
        Value a = arg(args, i);
        return a.isObject() && a.o->kind == ObjectKind::Array ? static_cast<ArrayObject*>(a.o) : nullptr;
    };
    ArrayObject *colors = list(1), *alphas = list(2), *ratios = list(3);
    // With a list missing there is no gradient to build. The current fill is ended, so shapes
    // drawn next don't go on using the earlier one.
    if (!colors || !alphas || !ratios) {
        d->endFill();
        return Value();
    }
    FillStyle fill;
    // The shortest list decides, with 15 stops at most: three colours, two alphas and three ratios
    // give two stops.
    std::size_t count = std::min({ colors->items.size(), alphas->items.size(), ratios->items.size(), std::size_t(15) });
    for (std::size_t i = 0; i < count; ++i) {
        GradientStop stop;
        stop.color = colorOf(vm, colors->items[i], alphas->items[i]);
        stop.ratio = gradientRatio(vm.toNumber(ratios->items[i]));
        fill.gradient.stops.push_back(stop);
    }
    Value m = arg(args, 4);
    if (m.isObject()) {
        // Reads the matrix by property name, so any object with these names will do. A value that
        // isn't finite falls back to that of the identity matrix.
        auto field = [&](const char* name, double fallback) {
            double x = vm.toNumber(vm.getProperty(m, vm.publicName(name)));
            return std::isfinite(x) ? x : fallback;
        };
        fill.matrix.scaleX = field("a", 1);
        fill.matrix.rotateSkew0 = field("b", 0);
        fill.matrix.rotateSkew1 = field("c", 0);
        fill.matrix.scaleY = field("d", 1);
        // Only the translation is in pixels and needs the factor 20; the other four are plain
        // ratios.
        fill.matrix.translateX = field("tx", 0) * 20;
        fill.matrix.translateY = field("ty", 0) * 20;
    } else {
        // No matrix: the gradient spans 100 pixels from the origin.
        fill.matrix.scaleX = fill.matrix.scaleY = 100 / 1638.4;
        // The gradient square is centred on the origin. Scaled to 100 pixels it would reach from
        // -50 to 50, and moving it by 50 makes that 0 to 100.
        fill.matrix.translateX = fill.matrix.translateY = 50 * 20;
    }
    setGradientKind(fill, type, vm.toStdString(arg(args, 5)), vm.toStdString(arg(args, 6)), num(vm, args, 7));
    d->beginFill(fill);
    return Value();
}

// lineStyle(thickness, color, alpha, pixelHinting, scaleMode, caps,
// joints, miterLimit); no thickness ends outlining.
Value lineStyle(Vm& vm, Value v, Args args)
{
    Drawing* d = drawingOf(vm, v);
    if (!d)
        return Value();
    // No argument and an undefined one both end up as NaN, which ends outlining. A thickness of 0
    // doesn't: it sets a line of width 0.
    double thickness = args.empty() ? NAN : vm.toNumber(args[0]);
    if (std::isnan(thickness)) {
        d->lineStyle(std::nullopt);
        return Value();
    }
    LineStyle line;
    // In twentieths of a pixel: 1.5 becomes 30. The clamp turns negative values into 0 and holds
    // the largest width to 5100, which fits the 16 bits.
    line.width = std::uint16_t(std::lround(std::clamp(thickness, 0.0, 255.0) * 20));
    line.color = colorOf(vm, arg(args, 1), arg(args, 2));
    line.pixelHinting = vm.toBoolean(arg(args, 3));
    std::string scale = args.size() > 4 ? vm.toStdString(args[4]) : "normal";
    line.noHScale = scale == "none" || scale == "vertical";
    line.noVScale = scale == "none" || scale == "horizontal";
    // Without a caps argument, or with null, the caps keep LineStyle's own defaults. An unknown
    // name gives round caps.
    if (args.size() > 5 && !args[5].isNullish()) {
        std::string caps = vm.toStdString(args[5]);
        line.startCap = line.endCap = caps == "none" ? CapStyle::None : caps == "square" ? CapStyle::Square : CapStyle::Round;
    }
    std::string joints = args.size() > 6 && !args[6].isNullish() ? vm.toStdString(args[6]) : "round";
    line.join = joints == "miter" ? JoinStyle::Miter : joints == "bevel" ? JoinStyle::Bevel : JoinStyle::Round;
    // 3 if missing or not finite, then held between 1 and 255.
    line.miterLimit = std::clamp(num(vm, args, 7, 3), 1.0, 255.0);
    d->lineStyle(line);
    return Value();
}

Value drawRoundRect(Vm& vm, Value v, Args args)
{
    Drawing* d = drawingOf(vm, v);
    if (!d)
        return Value();
    double x = num(vm, args, 0), y = num(vm, args, 1), w = num(vm, args, 2), h = num(vm, args, 3);
    double ew = num(vm, args, 4);
    // A missing, null or NaN height takes the width's value, giving round corners from one number.
    double eh = args.size() > 5 && !args[5].isNullish() && !std::isnan(vm.toNumber(args[5])) ? num(vm, args, 5) : ew;
    // The arguments are full widths of the corner ellipse, hence the halving, and no radius may
    // pass half the side. A 100 by 20 rectangle with 30 gets rx 15 and ry 10. fabs keeps the upper
    // bound from going below 0 for a negative size, which clamp doesn't allow.
    double rx = std::clamp(ew / 2, 0.0, std::fabs(w) / 2), ry = std::clamp(eh / 2, 0.0, std::fabs(h) / 2);
    const double rxs[4] = { rx, rx, rx, rx }, rys[4] = { ry, ry, ry, ry };
    roundRect(*d, x, y, w, h, rxs, rys);
    return Value();
}

Value drawRoundRectComplex(Vm& vm, Value v, Args args)
{
    Drawing* d = drawingOf(vm, v);
    if (!d)
        return Value();
    double x = num(vm, args, 0), y = num(vm, args, 1), w = num(vm, args, 2), h = num(vm, args, 3);
    // Here the arguments are radii already and aren't halved. One limit, half the shorter side,
    // holds for all four, so two neighbouring corners can't overlap.
    double limit = std::min(std::fabs(w), std::fabs(h)) / 2;
    double r[4];
    for (int i = 0; i < 4; ++i)
        r[i] = std::clamp(num(vm, args, 4 + std::size_t(i)), 0.0, limit);
    // The script's order, top left, top right, bottom left, bottom right, is the one roundRect
    // expects. The array serves both axes, so the corners are circular.
    const double rxs[4] = { r[0], r[1], r[2], r[3] };
    roundRect(*d, x, y, w, h, rxs, rxs);
    return Value();
}

// The fill of beginBitmapFill and lineBitmapStyle(bitmap, matrix, repeat,
// smooth): the BitmapData's own pixels, so that later edits show. The
// matrix maps bitmap pixels onto the drawing's pixels.
FillStyle bitmapFill(Vm& vm, Args args)
{
    BitmapDataObject* bitmap = asBitmapData(vm, arg(args, 0), "bitmap");
    FillStyle fill;
    fill.kind = FillKind::Bitmap;
    fill.pixels = bitmap->shared;
    double a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;
    Value m = arg(args, 1);
    if (m.isObject()) {
        auto field = [&](const char* name, double fallback) {
            double x = vm.toNumber(vm.getProperty(m, vm.publicName(name)));
            return std::isfinite(x) ? x : fallback;
        };
        a = field("a", 1), b = field("b", 0), c = field("c", 0), d = field("d", 1);
        tx = field("tx", 0), ty = field("ty", 0);
    }
    // Drawing units are twips: twenty to a pixel on both sides.
    fill.matrix.scaleX = a * 20;
    fill.matrix.rotateSkew0 = b * 20;
    fill.matrix.rotateSkew1 = c * 20;
    fill.matrix.scaleY = d * 20;
    fill.matrix.translateX = tx * 20;
    fill.matrix.translateY = ty * 20;
    bool repeat = args.size() < 3 || vm.toBoolean(args[2]);
    bool smooth = args.size() > 3 && vm.toBoolean(args[3]);
    fill.bitmapWrap = repeat ? BitmapWrap::Repeat : BitmapWrap::Clip;
    fill.bitmapSmoothing = smooth ? BitmapSmoothing::Smoothed : BitmapSmoothing::NotSmoothed;
    fill.typeCode = std::uint8_t(0x40 | (repeat ? 0 : 1) | (smooth ? 0 : 2));
    return fill;
}

Value beginBitmapFill(Vm& vm, Value v, Args args)
{
    Drawing* d = drawingOf(vm, v);
    FillStyle fill = bitmapFill(vm, args);
    if (d)
        d->beginFill(fill);
    return Value();
}

Value lineBitmapStyle(Vm& vm, Value v, Args args)
{
    Drawing* d = drawingOf(vm, v);
    FillStyle fill = bitmapFill(vm, args);
    if (d)
        d->lineFill(fill);
    return Value();
}

// drawTriangles(vertices, indices, uvtData, culling): each triangle an
// outline of its own in the current fill, from vertex pairs (x, y) taken by
// index, or three at a time without indices. Texture coordinates are not
// applied: the fill's own matrix places a bitmap. Culling drops the
// triangles that wind the other way on screen.
Value drawTriangles(Vm& vm, Value v, Args args)
{
    Drawing* d = drawingOf(vm, v);
    auto* vertices = arg(args, 0).isObject() ? dynamic_cast<ArrayObject*>(arg(args, 0).o) : nullptr;
    if (!d || !vertices)
        return Value();
    auto* indices = arg(args, 1).isObject() ? dynamic_cast<ArrayObject*>(arg(args, 1).o) : nullptr;
    std::string culling = args.size() > 3 && !args[3].isNullish() ? vm.toStdString(args[3]) : "none";
    int keep = culling == "positive" ? -1 : culling == "negative" ? 1 : 0;
    std::size_t points = vertices->items.size() / 2;
    std::size_t corners = indices ? indices->items.size() : points;
    auto point = [&](std::size_t corner, double& x, double& y) {
        double i = indices ? vm.toNumber(indices->items[corner]) : double(corner);
        if (!(i >= 0 && i < double(points)))
            return false;
        auto k = std::size_t(i) * 2;
        x = vm.toNumber(vertices->items[k]);
        y = vm.toNumber(vertices->items[k + 1]);
        return std::isfinite(x) && std::isfinite(y);
    };
    for (std::size_t c = 0; c + 2 < corners; c += 3) {
        double x[3], y[3];
        if (!point(c, x[0], y[0]) || !point(c + 1, x[1], y[1]) || !point(c + 2, x[2], y[2]))
            continue;
        double cross = (x[1] - x[0]) * (y[2] - y[0]) - (y[1] - y[0]) * (x[2] - x[0]);
        if (keep != 0 && cross * keep < 0)
            continue;
        d->moveTo(x[0] * 20, y[0] * 20);
        d->lineTo(x[1] * 20, y[1] * 20);
        d->lineTo(x[2] * 20, y[2] * 20);
        d->lineTo(x[0] * 20, y[0] * 20);
        if (c % 3000 == 2997)
            vm.charge(kBytesPerRecord * 4000);
    }
    return Value();
}

}

// Made on first use and then kept on the node, so a script gets the same object each time.
// installGraphicsClass must have run before, as the class is read from displayState without a
// test.
Object* graphicsOf(Vm& vm, DisplayNode* node)
{
    if (!node->graphics) {
        auto* g = vm.allocate<GraphicsObject>();
        ClassObject* cls = displayState(vm).graphicsClass;
        // The object is allocated directly, not through makeInstance, and the class is registered
        // without a factory, so its class, traits and prototype are filled in by hand.
        g->klass = cls;
        g->traits = cls->instanceTraits;
        g->proto = cls->prototype;
        g->dynamic = false;
        // The link drawingOf needs; without it every drawing call on this object would do nothing.
        g->owner = node;
        node->graphics = g;
    }
    return node->graphics;
}

void installGraphicsClass(Vm& vm)
{
    ClassObject* cls = vm.defineNativeClass("flash.display", "Graphics", vm.objectClass, nullptr, nullptr, true);
    cls->isFinal = true;
    displayState(vm).graphicsClass = cls;
    vm.addInstanceMethod(cls, "beginFill", beginFill, 2);
    vm.addInstanceMethod(cls, "beginGradientFill", beginGradientFill, 8);
    vm.addInstanceMethod(cls, "endFill", [](Vm& vm, Value v, Args) {
        if (Drawing* d = drawingOf(vm, v))
            d->endFill();
        return Value();
    }, 0);
    vm.addInstanceMethod(cls, "lineStyle", lineStyle, 8);
    vm.addInstanceMethod(cls, "beginBitmapFill", beginBitmapFill, 4);
    vm.addInstanceMethod(cls, "lineBitmapStyle", lineBitmapStyle, 4);
    vm.addInstanceMethod(cls, "drawTriangles", drawTriangles, 4);
    vm.addInstanceMethod(cls, "clear", [](Vm& vm, Value v, Args) {
        if (Drawing* d = drawingOf(vm, v))
            d->clear();
        return Value();
    }, 0);
    vm.addInstanceMethod(cls, "moveTo", [](Vm& vm, Value v, Args a) {
        if (Drawing* d = drawingOf(vm, v))
            d->moveTo(num(vm, a, 0) * 20, num(vm, a, 1) * 20);
        return Value();
    }, 2);
    vm.addInstanceMethod(cls, "lineTo", [](Vm& vm, Value v, Args a) {
        if (Drawing* d = drawingOf(vm, v))
            d->lineTo(num(vm, a, 0) * 20, num(vm, a, 1) * 20);
        return Value();
    }, 2);
    vm.addInstanceMethod(cls, "curveTo", [](Vm& vm, Value v, Args a) {
        if (Drawing* d = drawingOf(vm, v))
            d->curveTo(num(vm, a, 0) * 20, num(vm, a, 1) * 20, num(vm, a, 2) * 20, num(vm, a, 3) * 20);
        return Value();
    }, 4);
    vm.addInstanceMethod(cls, "drawRect", [](Vm& vm, Value v, Args a) {
        if (Drawing* d = drawingOf(vm, v)) {
            double x = num(vm, a, 0), y = num(vm, a, 1), w = num(vm, a, 2), h = num(vm, a, 3);
            d->moveTo(x * 20, y * 20);
            d->lineTo((x + w) * 20, y * 20);
            d->lineTo((x + w) * 20, (y + h) * 20);
            d->lineTo(x * 20, (y + h) * 20);
            d->lineTo(x * 20, y * 20);
        }
        return Value();
    }, 4);
    vm.addInstanceMethod(cls, "drawCircle", [](Vm& vm, Value v, Args a) {
        if (Drawing* d = drawingOf(vm, v)) {
            double r = num(vm, a, 2);
            ellipse(*d, num(vm, a, 0) - r, num(vm, a, 1) - r, 2 * r, 2 * r);
        }
        return Value();
    }, 3);
    vm.addInstanceMethod(cls, "drawEllipse", [](Vm& vm, Value v, Args a) {
        if (Drawing* d = drawingOf(vm, v))
            ellipse(*d, num(vm, a, 0), num(vm, a, 1), num(vm, a, 2), num(vm, a, 3));
        return Value();
    }, 4);
    vm.addInstanceMethod(cls, "drawRoundRect", drawRoundRect, 6);
    vm.addInstanceMethod(cls, "drawRoundRectComplex", drawRoundRectComplex, 8);
}

}
