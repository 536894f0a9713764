/*
 * Turns the body of a shape or morph shape tag into a Shape or MorphShape. readShape and
 * readMorphShape read bounds first, then the style tables, then hand the edges to readRecords;
 * readShapeRecords enters at that last step for outlines that carry no styles. They all move one
 * BitReader forward, so the order of the reads is the layout of the data: a field skipped or read
 * twice shifts everything after it. Counts are checked against the bytes left before their loops
 * run, and a failed read or check comes back as an error instead of a half-filled shape.
 */
#include "Check.h"

#include <velmora/swf/TagParsers.h>

#include <algorithm>
#include <climits>

namespace velmora::swf {

namespace {

Result<Rgba> readColor(BitReader& r, bool withAlpha)
{
    return withAlpha ? readRgba(r) : readRgb(r);
}

// Array counts: one byte, or 0xFF followed by a 16-bit count.
Result<std::uint16_t> readCount(BitReader& r, bool extendedAllowed)
{
    // The bytes FF 2C 01 give 300. When extendedAllowed is false, 0xFF is the plain count 255 and
    // the two bytes after it are left for the next read.
    std::uint8_t count = VELMORA_TRY(r.u8());
    if (count == 0xff && extendedAllowed)
        return VELMORA_TRY(r.u16());
    return count;
}

// Each style needs at least one byte; a count beyond the bytes left is a lie.
Result<void> checkCount(std::size_t count, const BitReader& r)
{
    // Runs before the caller reserves or loops, so a count of 60000 with 100 bytes left fails
    // before memory is set aside for it. A count equal to the bytes left still passes; the reads
    // of the styles themselves then find the real end.
    if (count > r.remaining())
        return Error::make("style count exceeds the tag");
    return {};
}

// The two low bits of the type choose the variant: 0x40 repeats and smooths, 0x41 clips and
// smooths, 0x42 repeats unsmoothed, 0x43 clips unsmoothed. Callers must have checked that the type
// lies in 0x40 to 0x43, since nothing is rejected here.
void setBitmapKind(std::uint8_t type, FillKind& kind, BitmapWrap& wrap, BitmapSmoothing& smoothing)
{
    kind = FillKind::Bitmap;
    wrap = (type & 1) ? BitmapWrap::Clip : BitmapWrap::Repeat;
    smoothing = (type & 2) ? BitmapSmoothing::NotSmoothed : BitmapSmoothing::Smoothed;
}

// Both fill readers call this last, after solid and bitmap types are ruled out, so the error here
// is also the answer to every type code that is unknown altogether.
Result<FillKind> gradientKind(std::uint8_t type)
{
    switch (type) {
    case 0x10:
        return FillKind::LinearGradient;
    case 0x12:
        return FillKind::RadialGradient;
    case 0x13:
        return FillKind::FocalRadialGradient;
    default:
        return Error::make("unknown fill style type " + std::to_string(type));
    }
}

Result<Gradient> readGradient(BitReader& r, bool withAlpha, bool focal)
{
    // One byte packs three fields: the top two bits are the spread, the next two the
    // interpolation, the low four the number of stops. 0x52 gives Reflect, LinearRgb and 2 stops.
    // Spread 3 falls back to Pad and interpolation values other than 1 to Rgb, so these never fail
    // the parse.
    std::uint8_t head = VELMORA_TRY(r.u8());
    Gradient g;
    std::uint8_t spread = head >> 6;
    g.spread = spread == 1 ? SpreadMode::Reflect : spread == 2 ? SpreadMode::Repeat : SpreadMode::Pad;
    g.interpolation = ((head >> 4) & 3) == 1 ? InterpolationMode::LinearRgb : InterpolationMode::Rgb;
    unsigned count = head & 0x0f;
    g.stops.reserve(count);
    for (unsigned i = 0; i < count; ++i) {
        GradientStop stop;
        stop.ratio = VELMORA_TRY(r.u8());
        stop.color = VELMORA_TRY(readColor(r, withAlpha));
        g.stops.push_back(stop);
    }
    // The focal point is stored after the stops and only for type 0x13. Reading it for another
    // gradient would swallow the first bytes of the next style.
    if (focal)
        g.focalPoint = VELMORA_TRY(r.fixed8());
    return g;
}

Result<FillStyle> readFillStyle(BitReader& r, std::uint8_t shapeVersion)
{
    // Colours carry an alpha byte from shape version 3 on. The same choice goes down to the
    // gradient stops, because a wrong one puts each later read off by a byte per colour.
    bool withAlpha = shapeVersion >= 3;
    FillStyle f;
    f.typeCode = VELMORA_TRY(r.u8());
    if (f.typeCode == 0x00) {
        f.kind = FillKind::Solid;
        f.color = VELMORA_TRY(readColor(r, withAlpha));
    } else if (f.typeCode >= 0x40 && f.typeCode <= 0x43) {
        setBitmapKind(f.typeCode, f.kind, f.bitmapWrap, f.bitmapSmoothing);
        f.bitmapId = VELMORA_TRY(r.u16());
        f.matrix = VELMORA_TRY(readMatrix(r));
    } else {
        f.kind = VELMORA_TRY(gradientKind(f.typeCode));
        f.matrix = VELMORA_TRY(readMatrix(r));
        f.gradient = VELMORA_TRY(readGradient(r, withAlpha, f.kind == FillKind::FocalRadialGradient));
    }
    return f;
}

// The codes come from two-bit fields, so 3 can occur; it gives Round, as 0 does. joinStyle treats
// its codes the same way.
CapStyle capStyle(unsigned code)
{
    return code == 1 ? CapStyle::None : code == 2 ? CapStyle::Square : CapStyle::Round;
}

JoinStyle joinStyle(unsigned code)
{
    return code == 1 ? JoinStyle::Bevel : code == 2 ? JoinStyle::Miter : JoinStyle::Round;
}

// The LINESTYLE2 flag bits shared by shapes and morph shapes.
template<typename Style>
Result<bool> readLineStyle2Flags(BitReader& r, Style& l)
{
    // The low byte of the 16-bit value is the first byte in the data. With flags 0x0168, first is
    // 0x68 (start cap None, join Miter, a fill follows) and second is 0x01 (end cap None, noClose
    // unset).
    std::uint16_t flags = VELMORA_TRY(r.u16());
    // Stored as two bytes read most significant bit first.
    std::uint8_t first = flags & 0xff;
    std::uint8_t second = flags >> 8;
    l.startCap = capStyle(first >> 6);
    l.join = joinStyle((first >> 4) & 3);
    bool hasFill = first & 0x08;
    l.noHScale = first & 0x04;
    l.noVScale = first & 0x02;
    l.pixelHinting = first & 0x01;
    l.noClose = second & 0x04;
    l.endCap = capStyle(second & 3);
    // The miter limit is present only for miter joins and comes before the colour or fill, so it
    // has to be read here, before the caller acts on the returned flag.
    if (l.join == JoinStyle::Miter)
        l.miterLimit = VELMORA_TRY(r.fixed8());
    return hasFill;
}

Result<LineStyle> readLineStyle(BitReader& r, std::uint8_t shapeVersion)
{
    LineStyle l;
    l.width = VELMORA_TRY(r.u16());
    // Before version 4 a line is only a width and a colour, and the colour has alpha in version 3
    // alone. Later versions put the flags between the two.
    if (shapeVersion < 4) {
        l.color = VELMORA_TRY(readColor(r, shapeVersion >= 3));
        return l;
    }
    bool hasFill = VELMORA_TRY(readLineStyle2Flags(r, l));
    // A line has either a fill or a plain colour, never both. The fill is a complete fill style
    // and may itself be a gradient or bitmap.
    if (hasFill)
        l.fill = VELMORA_TRY(readFillStyle(r, shapeVersion));
    else
        l.color = VELMORA_TRY(readRgba(r));
    return l;
}

Result<StyleArrays> readStyles(BitReader& r, std::uint8_t shapeVersion)
{
    StyleArrays styles;
    // Version 1 has no extended count for fills, so there 0xFF means 255 fills. The line count
    // below accepts the extended form in every version.
    std::uint16_t fills = VELMORA_TRY(readCount(r, shapeVersion >= 2));
    // Each table is checked just before its own loop, since the fills use up bytes that the line
    // count must then be measured against.
    VELMORA_CHECK(checkCount(fills, r));
    styles.fills.reserve(fills);
    for (unsigned i = 0; i < fills; ++i)
        styles.fills.push_back(VELMORA_TRY(readFillStyle(r, shapeVersion)));
    std::uint16_t lines = VELMORA_TRY(readCount(r, true));
    VELMORA_CHECK(checkCount(lines, r));
    styles.lines.reserve(lines);
    for (unsigned i = 0; i < lines; ++i)
        styles.lines.push_back(VELMORA_TRY(readLineStyle(r, shapeVersion)));
    return styles;
}

// Edge deltas accumulate; a hostile shape could push the pen past 32 bits,
// so positions saturate instead of wrapping.
std::int32_t offset(std::int32_t from, std::int32_t delta)
{
    // The sum is made in 64 bits, where two 32-bit values cannot overflow, and then clamped:
    // 2147483647 plus 5 stays 2147483647.
    std::int64_t sum = std::int64_t(from) + delta;
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(sum, INT32_MIN, INT32_MAX));
}

// No real shape comes near this; it bounds what one hostile tag can cost.
constexpr std::size_t maxRecordsPerShape = 1u << 20;

Result<void> checkRecordCount(const std::vector<ShapeRecord>& records)
{
    // Called after each push, so exactly 1048576 records are accepted and the next one fails.
    if (records.size() > maxRecordsPerShape)
        return Error::make("shape has too many records");
    return {};
}

// Reads records up to the end-of-shape record. `styles`, when given, reads new
// style arrays in style-change records (SHAPEWITHSTYLE); glyphs and morph
// edges have none.
Result<std::vector<ShapeRecord>> readRecords(BitReader& r, std::uint8_t shapeVersion, bool stylesAllowed)
{
    r.align();
    // The widths of the fill and line indexes in the style changes that follow. They hold until a
    // record brings new style arrays. A width of 0 is possible.
    unsigned fillBits = VELMORA_TRY(r.ub(4));
    unsigned lineBits = VELMORA_TRY(r.ub(4));
    std::vector<ShapeRecord> records;
    // The pen carries the absolute position from record to record. Edges are stored as deltas, but
    // the records produced hold absolute points, so a reader of them need not add anything up.
    Point pen;
    while (true) {
        bool isEdge = VELMORA_TRY(r.flag());
        if (!isEdge) {
            // The five flags say which fields follow, and the fields are stored in the order of
            // the tests below, from the lowest bit to the highest. All five clear means the end of
            // the shape, so an empty style change cannot occur.
            unsigned flags = VELMORA_TRY(r.ub(5));
            if (flags == 0)
                break; // EndShapeRecord
            StyleChangeRecord change;
            if (flags & 0x01) {
                unsigned bits = VELMORA_TRY(r.ub(5));
                // A move sets the pen outright instead of adding to it. Both coordinates share the
                // one width read before them.
                pen.x = VELMORA_TRY(r.sb(bits));
                pen.y = VELMORA_TRY(r.sb(bits));
                change.moveTo = pen;
            }
            if (flags & 0x02)
                change.fillStyle0 = VELMORA_TRY(r.ub(fillBits));
            if (flags & 0x04)
                change.fillStyle1 = VELMORA_TRY(r.ub(fillBits));
            if (flags & 0x08)
                change.lineStyle = VELMORA_TRY(r.ub(lineBits));
            // The indexes above were read with the old widths; the new widths count only from the
            // next record, so this step has to stay last. When stylesAllowed is false the bit is
            // ignored and nothing is read for it.
            if ((flags & 0x10) && stylesAllowed) {
                change.newStyles = std::make_shared<const StyleArrays>(VELMORA_TRY(readStyles(r, shapeVersion)));
                fillBits = VELMORA_TRY(r.ub(4));
                lineBits = VELMORA_TRY(r.ub(4));
            }
            records.push_back(std::move(change));
            VELMORA_CHECK(checkRecordCount(records));
            continue;
        }
        bool straight = VELMORA_TRY(r.flag());
        // The stored width is two less than the real one, so 0 to 15 stands for deltas of 2 to 17
        // bits.
        unsigned bits = VELMORA_TRY(r.ub(4)) + 2;
        if (straight) {
            bool general = VELMORA_TRY(r.flag());
            std::int32_t dx = 0, dy = 0;
            if (general) {
                dx = VELMORA_TRY(r.sb(bits));
                dy = VELMORA_TRY(r.sb(bits));
            } else if (VELMORA_TRY(r.flag())) {
                dy = VELMORA_TRY(r.sb(bits));
            } else {
                dx = VELMORA_TRY(r.sb(bits));
            }
            pen.x = offset(pen.x, dx);
            pen.y = offset(pen.y, dy);
            records.push_back(StraightEdgeRecord { pen });
        } else {
            CurvedEdgeRecord curve;
            // The control point is relative to the pen, the anchor to the control point. From pen
            // (100, 50), the deltas 10, 0, 10, 20 give control (110, 50) and anchor (120, 70),
            // where the next edge starts.
            curve.control.x = offset(pen.x, VELMORA_TRY(r.sb(bits)));
            curve.control.y = offset(pen.y, VELMORA_TRY(r.sb(bits)));
            curve.anchor.x = offset(curve.control.x, VELMORA_TRY(r.sb(bits)));
            curve.anchor.y = offset(curve.control.y, VELMORA_TRY(r.sb(bits)));
            pen = curve.anchor;
            records.push_back(curve);
        }
        VELMORA_CHECK(checkRecordCount(records));
    }
    r.align();
    return records;
}

// Morph styles -------------------------------------------------------------

Result<MorphFillStyle> readMorphFillStyle(BitReader& r)
{
    // Every property is stored as a start and end pair, and morph colours have alpha in all
    // versions, so no version is needed here.
    MorphFillStyle f;
    f.typeCode = VELMORA_TRY(r.u8());
    if (f.typeCode == 0x00) {
        f.startColor = VELMORA_TRY(readRgba(r));
        f.endColor = VELMORA_TRY(readRgba(r));
    } else if (f.typeCode >= 0x40 && f.typeCode <= 0x43) {
        setBitmapKind(f.typeCode, f.kind, f.bitmapWrap, f.bitmapSmoothing);
        f.bitmapId = VELMORA_TRY(r.u16());
        f.startMatrix = VELMORA_TRY(readMatrix(r));
        f.endMatrix = VELMORA_TRY(readMatrix(r));
    } else {
        f.kind = VELMORA_TRY(gradientKind(f.typeCode));
        f.startMatrix = VELMORA_TRY(readMatrix(r));
        f.endMatrix = VELMORA_TRY(readMatrix(r));
        std::uint8_t head = VELMORA_TRY(r.u8());
        std::uint8_t spread = head >> 6;
        f.spread = spread == 1 ? SpreadMode::Reflect : spread == 2 ? SpreadMode::Repeat : SpreadMode::Pad;
        f.interpolation = ((head >> 4) & 3) == 1 ? InterpolationMode::LinearRgb : InterpolationMode::Rgb;
        unsigned count = head & 0x0f;
        // The two ends of a stop are interleaved: start ratio and colour, then end ratio and
        // colour. Both gradients therefore have the same number of stops.
        for (unsigned i = 0; i < count; ++i) {
            MorphGradientStop stop;
            stop.start.ratio = VELMORA_TRY(r.u8());
            stop.start.color = VELMORA_TRY(readRgba(r));
            stop.end.ratio = VELMORA_TRY(r.u8());
            stop.end.color = VELMORA_TRY(readRgba(r));
            f.stops.push_back(stop);
        }
    }
    return f;
}

Result<MorphLineStyle> readMorphLineStyle(BitReader& r, std::uint8_t version)
{
    MorphLineStyle l;
    l.startWidth = VELMORA_TRY(r.u16());
    l.endWidth = VELMORA_TRY(r.u16());
    bool hasFill = false;
    // Version 1 has no flags, so hasFill stays false and the two colours are read directly.
    if (version >= 2)
        hasFill = VELMORA_TRY(readLineStyle2Flags(r, l));
    if (hasFill) {
        l.fill = VELMORA_TRY(readMorphFillStyle(r));
    } else {
        l.startColor = VELMORA_TRY(readRgba(r));
        l.endColor = VELMORA_TRY(readRgba(r));
    }
    return l;
}

}

Result<std::vector<ShapeRecord>> readShapeRecords(BitReader& r, std::uint8_t shapeVersion)
{
    return readRecords(r, shapeVersion, false);
}

Result<Shape> readShape(BitReader& r, std::uint8_t version)
{
    Shape shape;
    shape.version = version;
    shape.bounds = VELMORA_TRY(readRect(r));
    // Before version 4 the data has no separate edge bounds, so the full bounds stand in and users
    // of edgeBounds need no version test.
    shape.edgeBounds = shape.bounds;
    if (version >= 4) {
        shape.edgeBounds = VELMORA_TRY(readRect(r));
        std::uint8_t flags = VELMORA_TRY(r.u8());
        shape.usesFillWindingRule = flags & 0x04;
        shape.usesNonScalingStrokes = flags & 0x02;
        shape.usesScalingStrokes = flags & 0x01;
    }
    shape.styles = VELMORA_TRY(readStyles(r, version));
    shape.records = VELMORA_TRY(readRecords(r, version, true));
    return shape;
}

Result<MorphShape> readMorphShape(BitReader& r, std::uint8_t version)
{
    MorphShape m;
    m.version = version;
    m.startBounds = VELMORA_TRY(readRect(r));
    m.endBounds = VELMORA_TRY(readRect(r));
    m.startEdgeBounds = m.startBounds;
    m.endEdgeBounds = m.endBounds;
    if (version >= 2) {
        m.startEdgeBounds = VELMORA_TRY(readRect(r));
        m.endEdgeBounds = VELMORA_TRY(readRect(r));
        std::uint8_t flags = VELMORA_TRY(r.u8());
        m.usesNonScalingStrokes = flags & 0x02;
        m.usesScalingStrokes = flags & 0x01;
    }
    // Offset to the end edges, from the position after this field.
    std::uint32_t offset = VELMORA_TRY(r.u32());
    // Worked out before anything else is read, because the offset counts from this position. If
    // the field ends at 40 and holds 100, the end edges are at 140.
    std::size_t endEdgesAt = r.position() + offset;

    std::uint16_t fills = VELMORA_TRY(readCount(r, true));
    VELMORA_CHECK(checkCount(fills, r));
    for (unsigned i = 0; i < fills; ++i)
        m.fills.push_back(VELMORA_TRY(readMorphFillStyle(r)));
    std::uint16_t lines = VELMORA_TRY(readCount(r, true));
    VELMORA_CHECK(checkCount(lines, r));
    for (unsigned i = 0; i < lines; ++i)
        m.lines.push_back(VELMORA_TRY(readMorphLineStyle(r, version)));
    // The 4 has no effect here: readRecords uses the version only to read new styles, which are
    // not allowed in morph edges.
    m.startRecords = VELMORA_TRY(readRecords(r, 4, false));

    // Trust the offset only when it points inside the tag; otherwise the end
    // edges simply follow the start edges.
    if (offset != 0 && endEdgesAt > r.position() && endEdgesAt < r.size())
        VELMORA_CHECK(r.skip(endEdgesAt - r.position()));
    // With no bytes left the end records stay empty and the morph shape is still returned.
    if (r.remaining() > 0)
        m.endRecords = VELMORA_TRY(readRecords(r, 4, false));
    return m;
}

}
