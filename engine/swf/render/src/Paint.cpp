#include <velmora/swf/render/Paint.h>

#include <algorithm>
#include <cmath>

namespace velmora::swf::render {

namespace {

double toLinear(double c)
{
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

double fromLinear(double c)
{
    return c <= 0.0031308 ? c * 12.92 : 1.055 * std::pow(c, 1 / 2.4) - 0.055;
}

void addStop(cairo_pattern_t* pattern, double offset, const Rgba& c)
{
    cairo_pattern_add_color_stop_rgba(pattern, offset, c.r / 255.0, c.g / 255.0, c.b / 255.0, c.a / 255.0);
}

// Linear-RGB interpolation is approximated with extra stops between each pair,
// interpolated in linear light, since cairo interpolates in sRGB.
void addStops(cairo_pattern_t* pattern, const Gradient& gradient, const ColorTransform& transform)
{
    std::vector<GradientStop> stops = gradient.stops;
    for (GradientStop& stop : stops)
        stop.color = transformColor(stop.color, transform);
    for (std::size_t i = 0; i < stops.size(); ++i) {
        const GradientStop& stop = stops[i];
        double offset = stop.ratio / 255.0;
        if (gradient.interpolation != InterpolationMode::LinearRgb || i == 0) {
            addStop(pattern, offset, stop.color);
            continue;
        }
        const GradientStop& previous = stops[i - 1];
        constexpr int kSteps = 8;
        for (int step = 1; step <= kSteps; ++step) {
            double t = double(step) / kSteps;
            auto mix = [&](uint8_t a, uint8_t b) {
                double v = fromLinear(toLinear(a / 255.0) * (1 - t) + toLinear(b / 255.0) * t);
                return uint8_t(std::clamp(std::lround(v * 255), 0L, 255L));
            };
            Rgba c { mix(previous.color.r, stop.color.r), mix(previous.color.g, stop.color.g),
                mix(previous.color.b, stop.color.b),
                uint8_t(std::lround(previous.color.a * (1 - t) + stop.color.a * t)) };
            addStop(pattern, (previous.ratio + (stop.ratio - previous.ratio) * t) / 255.0, c);
        }
    }
}

cairo_extend_t extendFor(SpreadMode mode)
{
    switch (mode) {
    case SpreadMode::Reflect: return CAIRO_EXTEND_REFLECT;
    case SpreadMode::Repeat: return CAIRO_EXTEND_REPEAT;
    case SpreadMode::Pad: break;
    }
    return CAIRO_EXTEND_PAD;
}

// Sets the pattern's matrix to map shape space into the fill's own space.
bool setInverseMatrix(cairo_pattern_t* pattern, const Matrix& fillMatrix)
{
    cairo_matrix_t m = toCairo(fillMatrix);
    if (cairo_matrix_invert(&m) != CAIRO_STATUS_SUCCESS)
        return false;
    cairo_pattern_set_matrix(pattern, &m);
    return true;
}

CairoPattern solid(const Rgba& c)
{
    return CairoPattern(cairo_pattern_create_rgba(c.r / 255.0, c.g / 255.0, c.b / 255.0, c.a / 255.0));
}

}

cairo_matrix_t toCairo(const Matrix& m)
{
    cairo_matrix_t out;
    cairo_matrix_init(&out, m.scaleX, m.rotateSkew0, m.rotateSkew1, m.scaleY, m.translateX, m.translateY);
    return out;
}

Rgba transformColor(const Rgba& color, const ColorTransform& transform)
{
    if (transform.isIdentity())
        return color;
    return transform.apply(color);
}

void setSourceColor(cairo_t* cr, const Rgba& c)
{
    cairo_set_source_rgba(cr, c.r / 255.0, c.g / 255.0, c.b / 255.0, c.a / 255.0);
}

CairoPattern makeFillPattern(const FillStyle& fill, const ColorTransform& transform, BitmapLibrary& bitmaps,
    Quality quality)
{
    switch (fill.kind) {
    case FillKind::Solid:
        return solid(transformColor(fill.color, transform));
    case FillKind::LinearGradient:
    case FillKind::RadialGradient:
    case FillKind::FocalRadialGradient: {
        const Gradient& gradient = fill.gradient;
        if (gradient.stops.empty())
            return nullptr;
        CairoPattern pattern;
        if (fill.kind == FillKind::LinearGradient) {
            pattern.reset(cairo_pattern_create_linear(-kGradientHalfSize, 0, kGradientHalfSize, 0));
        } else {
            double focal = fill.kind == FillKind::FocalRadialGradient
                ? std::clamp(gradient.focalPoint, -0.998, 0.998) * kGradientHalfSize
                : 0.0;
            pattern.reset(cairo_pattern_create_radial(focal, 0, 0, 0, 0, kGradientHalfSize));
        }
        addStops(pattern.get(), gradient, transform);
        cairo_pattern_set_extend(pattern.get(), extendFor(gradient.spread));
        if (!setInverseMatrix(pattern.get(), fill.matrix)) {
            // A gradient squeezed to nothing shows its outermost colour.
            return solid(transformColor(gradient.stops.back().color, transform));
        }
        return pattern;
    }
    case FillKind::Bitmap: {
        CairoSurface transformed;
        cairo_surface_t* surface = nullptr;
        if (transform.isIdentity()) {
            surface = bitmaps.surface(fill.bitmapId);
        } else {
            transformed = bitmaps.transformed(fill.bitmapId, transform);
            surface = transformed.get();
        }
        if (!surface)
            return nullptr;
        CairoPattern pattern(cairo_pattern_create_for_surface(surface));
        // Clipped bitmaps continue their edge pixels outside the image.
        cairo_pattern_set_extend(pattern.get(), fill.bitmapWrap == BitmapWrap::Repeat ? CAIRO_EXTEND_REPEAT : CAIRO_EXTEND_PAD);
        bool smooth = quality == Quality::High && fill.bitmapSmoothing == BitmapSmoothing::Smoothed;
        cairo_pattern_set_filter(pattern.get(), smooth ? CAIRO_FILTER_GOOD : CAIRO_FILTER_NEAREST);
        if (!setInverseMatrix(pattern.get(), fill.matrix))
            return nullptr;
        return pattern;
    }
    }
    return nullptr;
}

}
