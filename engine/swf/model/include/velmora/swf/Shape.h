#pragma once
// Shapes: fill and line styles and the records that draw the outlines.
// Edge records are stored with ABSOLUTE coordinates in twips (the file stores
// deltas; the parser resolves them), so a consumer can draw them directly.

#include <velmora/swf/Geometry.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <variant>
#include <vector>

namespace velmora::swf {

enum class SpreadMode : std::uint8_t { Pad, Reflect, Repeat };
enum class InterpolationMode : std::uint8_t { Rgb, LinearRgb };

struct GradientStop {
    std::uint8_t ratio { 0 }; // 0..255 along the gradient
    Rgba color;
    bool operator==(const GradientStop&) const = default;
};

struct Gradient {
    SpreadMode spread { SpreadMode::Pad };
    InterpolationMode interpolation { InterpolationMode::Rgb };
    std::vector<GradientStop> stops;
    // Focal gradients only: -1.0 .. 1.0 along the radius.
    double focalPoint { 0 };
};

struct PixelBitmap;

enum class FillKind : std::uint8_t {
    Solid,
    LinearGradient,
    RadialGradient,
    FocalRadialGradient,
    Bitmap,
};

enum class BitmapWrap : std::uint8_t { Repeat, Clip };
enum class BitmapSmoothing : std::uint8_t { Smoothed, NotSmoothed };

struct FillStyle {
    FillKind kind { FillKind::Solid };
    Rgba color; // Solid
    // Gradients map the square -16384..16384 twips onto the shape; bitmaps map
    // one bitmap pixel to 20 units before this matrix.
    Matrix matrix;
    Gradient gradient;
    CharacterId bitmapId { 0 };
    BitmapWrap bitmapWrap { BitmapWrap::Repeat };
    BitmapSmoothing bitmapSmoothing { BitmapSmoothing::Smoothed };
    // A script's pixels, painted in place of bitmap character bitmapId.
    std::shared_ptr<const PixelBitmap> pixels;
    // The raw fill type byte (0x00, 0x10, 0x12, 0x13, 0x40..0x43).
    std::uint8_t typeCode { 0 };
};

enum class CapStyle : std::uint8_t { Round, None, Square };
enum class JoinStyle : std::uint8_t { Round, Bevel, Miter };

struct LineStyle {
    std::uint16_t width { 0 }; // twips
    Rgba color;
    // LINESTYLE2 (DefineShape4) fields; LINESTYLE gives round caps and joins.
    CapStyle startCap { CapStyle::Round };
    CapStyle endCap { CapStyle::Round };
    JoinStyle join { JoinStyle::Round };
    double miterLimit { 3 }; // 8.8 in the file, only for Miter joins
    bool noHScale { false };
    bool noVScale { false };
    bool pixelHinting { false };
    bool noClose { false };
    // When set the stroke is painted with `fill` instead of `color`.
    std::optional<FillStyle> fill;
};

struct StyleArrays {
    std::vector<FillStyle> fills;
    std::vector<LineStyle> lines;
};

// STYLECHANGERECORD. Style indices are 1-based into the style arrays in force;
// 0 means "none". A record with newStyles replaces the arrays in force (shared
// and immutable, which keeps every record small).
struct StyleChangeRecord {
    std::optional<Point> moveTo; // absolute
    std::optional<std::uint32_t> fillStyle0;
    std::optional<std::uint32_t> fillStyle1;
    std::optional<std::uint32_t> lineStyle;
    std::shared_ptr<const StyleArrays> newStyles;
};

struct StraightEdgeRecord {
    Point to; // absolute
};

struct CurvedEdgeRecord {
    Point control; // absolute
    Point anchor; // absolute
};

using ShapeRecord = std::variant<StyleChangeRecord, StraightEdgeRecord, CurvedEdgeRecord>;

struct Shape {
    std::uint8_t version { 1 }; // DefineShape 1..4
    Rect bounds;
    Rect edgeBounds; // DefineShape4 only, else equal to bounds
    bool usesFillWindingRule { false };
    bool usesNonScalingStrokes { false };
    bool usesScalingStrokes { false };
    StyleArrays styles;
    std::vector<ShapeRecord> records;
};

}
