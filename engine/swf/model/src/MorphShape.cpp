/*
 * Builds the in-between shape of a morph for a given ratio. Bounds and styles are blended pair by
 * pair, then the start records are walked in order while a second index follows the end records.
 * Each edge is treated as a quadratic curve, so a straight edge can blend with a curved one. The
 * start form dictates the sequence of records and the style indices in the result.
 */
#include <velmora/swf/MorphShape.h>

#include <cmath>

namespace velmora::swf {

namespace {

double lerp(double a, double b, double t) { return a + (b - a) * t; }

std::int32_t lerpInt(std::int32_t a, std::int32_t b, double t)
{
    // Rounds to nearest, halves away from zero: from 0 to 5 at t 0.5 gives 2.5, stored as 3.
    return static_cast<std::int32_t>(std::lround(lerp(a, b, t)));
}

std::uint8_t lerpByte(std::uint8_t a, std::uint8_t b, double t)
{
    return static_cast<std::uint8_t>(std::lround(lerp(a, b, t)));
}

Rgba lerpColor(Rgba a, Rgba b, double t)
{
    return { lerpByte(a.r, b.r, t), lerpByte(a.g, b.g, t), lerpByte(a.b, b.b, t), lerpByte(a.a, b.a, t) };
}

Point lerpPoint(Point a, Point b, double t) { return { lerpInt(a.x, b.x, t), lerpInt(a.y, b.y, t) }; }

Matrix lerpMatrix(const Matrix& a, const Matrix& b, double t)
{
    return { lerp(a.scaleX, b.scaleX, t), lerp(a.rotateSkew0, b.rotateSkew0, t), lerp(a.rotateSkew1, b.rotateSkew1, t),
        lerp(a.scaleY, b.scaleY, t), lerp(a.translateX, b.translateX, t), lerp(a.translateY, b.translateY, t) };
}

Rect lerpRect(const Rect& a, const Rect& b, double t)
{
    return { lerpInt(a.xMin, b.xMin, t), lerpInt(a.xMax, b.xMax, t), lerpInt(a.yMin, b.yMin, t), lerpInt(a.yMax, b.yMax, t) };
}

FillStyle blendFill(const MorphFillStyle& m, double t)
{
    FillStyle f;
    f.kind = m.kind;
    f.typeCode = m.typeCode;
    f.color = lerpColor(m.startColor, m.endColor, t);
    f.matrix = lerpMatrix(m.startMatrix, m.endMatrix, t);
    f.gradient.spread = m.spread;
    f.gradient.interpolation = m.interpolation;
    f.gradient.focalPoint = lerp(m.startFocalPoint, m.endFocalPoint, t);
    for (const auto& stop : m.stops)
        f.gradient.stops.push_back({ lerpByte(stop.start.ratio, stop.end.ratio, t), lerpColor(stop.start.color, stop.end.color, t) });
    f.bitmapId = m.bitmapId;
    f.bitmapWrap = m.bitmapWrap;
    f.bitmapSmoothing = m.bitmapSmoothing;
    return f;
}

LineStyle blendLine(const MorphLineStyle& m, double t)
{
    LineStyle l;
    l.width = static_cast<std::uint16_t>(std::lround(lerp(m.startWidth, m.endWidth, t)));
    l.color = lerpColor(m.startColor, m.endColor, t);
    l.startCap = m.startCap;
    l.endCap = m.endCap;
    l.join = m.join;
    l.miterLimit = m.miterLimit;
    l.noHScale = m.noHScale;
    l.noVScale = m.noVScale;
    l.pixelHinting = m.pixelHinting;
    l.noClose = m.noClose;
    if (m.fill)
        l.fill = blendFill(*m.fill, t);
    return l;
}

// An edge as a quadratic curve from the current point, so straight and curved
// forms can be blended point by point.
struct Curve {
    Point control;
    Point anchor;
    // Remembers the original form, so that two straight edges blend into a straight edge again.
    bool straight;
};

std::int32_t midpoint(std::int32_t a, std::int32_t b)
{
    // The sum is made in 64 bits because two large 32-bit coordinates could overflow. Halves are
    // cut toward zero: 1 and 4 give 2.
    return static_cast<std::int32_t>((std::int64_t(a) + b) / 2);
}

// The record must be an edge; std::get throws if a style change is passed.
Curve asCurve(const ShapeRecord& record, Point from)
{
    if (auto* s = std::get_if<StraightEdgeRecord>(&record))
        return { { midpoint(from.x, s->to.x), midpoint(from.y, s->to.y) }, s->to, true };
    auto& c = std::get<CurvedEdgeRecord>(record);
    return { c.control, c.anchor, false };
}

}

Shape interpolate(const MorphShape& morph, std::uint16_t ratio)
{
    // Ratio 0 gives exactly the start form and 65535 exactly the end form.
    double t = ratio / 65535.0;
    Shape shape;
    shape.version = 3;
    shape.bounds = lerpRect(morph.startBounds, morph.endBounds, t);
    shape.edgeBounds = lerpRect(morph.startEdgeBounds, morph.endEdgeBounds, t);
    shape.usesNonScalingStrokes = morph.usesNonScalingStrokes;
    shape.usesScalingStrokes = morph.usesScalingStrokes;
    for (const auto& fill : morph.fills)
        shape.styles.fills.push_back(blendFill(fill, t));
    for (const auto& line : morph.lines)
        shape.styles.lines.push_back(blendLine(line, t));

    const auto& end = morph.endRecords;
    // Index of the next unused end record. It advances separately from the start records because
    // the two lists need not have style changes in the same places.
    std::size_t j = 0;
    Point startPen, endPen;
    shape.records.reserve(morph.startRecords.size());
    for (const auto& record : morph.startRecords) {
        if (auto* change = std::get_if<StyleChangeRecord>(&record)) {
            // The copy keeps the style selection of the start form. Without a move, the record
            // goes out unchanged and uses up nothing from the end list.
            StyleChangeRecord out = *change;
            if (change->moveTo) {
                // The matching move in the end form is the next style change there.
                while (j < end.size() && !std::holds_alternative<StyleChangeRecord>(end[j]))
                    ++j;
                if (j < end.size()) {
                    if (auto& endMove = std::get<StyleChangeRecord>(end[j]).moveTo)
                        endPen = *endMove;
                    ++j;
                } else {
                    // The end records have run out, so both forms move to the same point and the
                    // blend leaves it where the start form has it.
                    endPen = *change->moveTo;
                }
                startPen = *change->moveTo;
                out.moveTo = lerpPoint(startPen, endPen, t);
            }
            shape.records.push_back(std::move(out));
            continue;
        }
        // asCurve accepts edges only, so style changes in the end list are stepped over first.
        while (j < end.size() && std::holds_alternative<StyleChangeRecord>(end[j]))
            ++j;
        Curve a = asCurve(record, startPen);
        // When no end edge is left, the start edge is blended with itself and so stays as it is.
        Curve b = j < end.size() ? asCurve(end[j++], endPen) : a;
        // The pens follow the two unblended forms, since asCurve needs the true starting point of
        // each edge to find a straight edge's midpoint.
        startPen = a.anchor;
        endPen = b.anchor;
        // If either edge is curved, the result is a curve. A line from (0,0) to (100,0) has its
        // control at (50,0); blended halfway with a curve whose control is (50,40), it gets
        // (50,20).
        if (a.straight && b.straight)
            shape.records.push_back(StraightEdgeRecord { lerpPoint(a.anchor, b.anchor, t) });
        else
            shape.records.push_back(CurvedEdgeRecord { lerpPoint(a.control, b.control, t), lerpPoint(a.anchor, b.anchor, t) });
    }
    return shape;
}

}
