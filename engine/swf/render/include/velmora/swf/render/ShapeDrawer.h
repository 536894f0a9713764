#pragma once
// Draws shape geometry with cairo: fills, then strokes, group by group.

#include <velmora/swf/render/Paint.h>
#include <velmora/swf/render/ShapeGeometry.h>

namespace velmora::swf::render {

enum class DrawMode {
    Normal,
    // Coverage only, for clip layers: every fill and line opaque black.
    Mask,
};

struct DrawContext {
    cairo_t* cr { nullptr };
    BitmapLibrary* bitmaps { nullptr };
    Quality quality { Quality::High };
    DrawMode mode { DrawMode::Normal };
    // Twips to device pixels at the stage level, for strokes that do not
    // scale with their shape.
    double stageScale { 1.0 / 20.0 };
};

// `deviceFromShape` maps shape twips to device pixels.
void drawGeometry(const ShapeGeometry& geometry, const cairo_matrix_t& deviceFromShape, const ColorTransform& transform,
    DrawContext& context);

// Appends a contour to cairo's current path.
void appendContour(cairo_t* cr, const Contour& contour, bool close);

bool isInvertible(const cairo_matrix_t& m);

}
