#pragma once
// Cairo sources for fill styles: solid colours, linear, radial and focal
// gradients, and bitmaps, each with a colour transform applied.

#include <velmora/swf/Shape.h>
#include <velmora/swf/render/BitmapLibrary.h>
#include <velmora/swf/render/Cairo.h>

namespace velmora::swf::render {

enum class Quality {
    Low,  // no anti-aliasing, bitmaps never smoothed
    High, // anti-aliased edges, smoothed bitmaps where the movie asks for it
};

// Gradients are defined on a square of -16384..16384 units that the fill's
// matrix maps onto the shape.
constexpr double kGradientHalfSize = 16384.0;

cairo_matrix_t toCairo(const Matrix& m);

// A source pattern in shape coordinates (the pattern's matrix maps shape
// space to the gradient square or bitmap pixels). Null when the fill draws
// nothing (a missing bitmap, a singular matrix).
CairoPattern makeFillPattern(const FillStyle& fill, const ColorTransform& transform, BitmapLibrary& bitmaps,
    Quality quality);

Rgba transformColor(const Rgba& color, const ColorTransform& transform);
void setSourceColor(cairo_t* cr, const Rgba& color);

}
