#pragma once
// DefineMorphShape 1 and 2: a shape with a start and an end form; an
// instance's ratio (0..65535) picks the blend between them.

#include <velmora/swf/Shape.h>

namespace velmora::swf {

struct MorphGradientStop {
    GradientStop start;
    GradientStop end;
};

struct MorphFillStyle {
    FillKind kind { FillKind::Solid };
    Rgba startColor;
    Rgba endColor;
    Matrix startMatrix;
    Matrix endMatrix;
    SpreadMode spread { SpreadMode::Pad };
    InterpolationMode interpolation { InterpolationMode::Rgb };
    std::vector<MorphGradientStop> stops;
    double startFocalPoint { 0 };
    double endFocalPoint { 0 };
    CharacterId bitmapId { 0 };
    BitmapWrap bitmapWrap { BitmapWrap::Repeat };
    BitmapSmoothing bitmapSmoothing { BitmapSmoothing::Smoothed };
    std::uint8_t typeCode { 0 };
};

struct MorphLineStyle {
    std::uint16_t startWidth { 0 };
    std::uint16_t endWidth { 0 };
    Rgba startColor;
    Rgba endColor;
    CapStyle startCap { CapStyle::Round };
    CapStyle endCap { CapStyle::Round };
    JoinStyle join { JoinStyle::Round };
    double miterLimit { 3 };
    bool noHScale { false };
    bool noVScale { false };
    bool pixelHinting { false };
    bool noClose { false };
    std::optional<MorphFillStyle> fill;
};

struct MorphShape {
    std::uint8_t version { 1 };
    Rect startBounds;
    Rect endBounds;
    Rect startEdgeBounds;
    Rect endEdgeBounds;
    bool usesNonScalingStrokes { false };
    bool usesScalingStrokes { false };
    std::vector<MorphFillStyle> fills;
    std::vector<MorphLineStyle> lines;
    // The start edges carry the style changes; the end edges only move-tos
    // and edges, matched one to one with the start edges.
    std::vector<ShapeRecord> startRecords;
    std::vector<ShapeRecord> endRecords;
};

// The plain shape at `ratio` (0 = start, 65535 = end). Edges that are straight
// in one form and curved in the other are blended as curves.
Shape interpolate(const MorphShape&, std::uint16_t ratio);

}
