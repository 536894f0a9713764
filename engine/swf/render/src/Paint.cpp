#include <velmora/swf/render/Paint.h>

#include <velmora/swf/PixelBitmap.h>

#include <algorithm>
#include <array>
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


struct Color4 {
    double r, g, b, a;
};

Color4 toColor4(const Rgba& c, bool linear)
{
    auto channel = [linear](uint8_t v) { return linear ? toLinear(v / 255.0) : v / 255.0; };
    return { channel(c.r), channel(c.g), channel(c.b), c.a / 255.0 };
}

// The gradient as a table of 256 colours, built the way the player reads
// the stops: each pair of consecutive stops paints the entries between their
// ratios that no earlier pair has painted, so a stop whose ratio goes
// backwards only shapes the ramp after it, several stops at one ratio step
// sharply to the last of them, and the last stop's colour pads the end.
std::array<Color4, 256> gradientTable(const std::vector<GradientStop>& stops, bool linear)
{
    std::array<Color4, 256> table {};
    int written = stops.front().ratio;
    Color4 first = toColor4(stops.front().color, linear);
    for (int i = 0; i <= written; ++i)
        table[std::size_t(i)] = first;
    for (std::size_t k = 1; k < stops.size(); ++k) {
        const GradientStop& a = stops[k - 1];
        const GradientStop& b = stops[k];
        if (b.ratio <= written)
            continue;
        Color4 ca = toColor4(a.color, linear), cb = toColor4(b.color, linear);
        for (int i = std::max(written + 1, int(a.ratio)); i <= b.ratio; ++i) {
            double t = b.ratio == a.ratio ? 1.0 : double(i - a.ratio) / double(b.ratio - a.ratio);
            table[std::size_t(i)] = { ca.r + (cb.r - ca.r) * t, ca.g + (cb.g - ca.g) * t, ca.b + (cb.b - ca.b) * t,
                ca.a + (cb.a - ca.a) * t };
        }
        written = b.ratio;
    }
    Color4 last = toColor4(stops.back().color, linear);
    for (int i = written + 1; i < 256; ++i)
        table[std::size_t(i)] = last;
    if (linear) {
        for (Color4& c : table)
            c = { fromLinear(c.r), fromLinear(c.g), fromLinear(c.b), c.a };
    }
    return table;
}

void addStops(cairo_pattern_t* pattern, const Gradient& gradient, const ColorTransform& transform)
{
    std::vector<GradientStop> stops = gradient.stops;
    for (GradientStop& stop : stops)
        stop.color = transformColor(stop.color, transform);
    auto table = gradientTable(stops, gradient.interpolation == InterpolationMode::LinearRgb);
    // Only the entries where the ramp bends need a stop of their own: an
    // entry is left out while the straight line from the last stop kept to the
    // entry after it passes within a fraction of a level of every entry between.
    auto close = [](const Color4& x, const Color4& y) {
        constexpr double kLevel = 0.25 / 255.0;
        return std::fabs(x.r - y.r) < kLevel && std::fabs(x.g - y.g) < kLevel && std::fabs(x.b - y.b) < kLevel
            && std::fabs(x.a - y.a) < kLevel;
    };
    auto emit = [&](std::size_t i) {
        const Color4& c = table[i];
        cairo_pattern_add_color_stop_rgba(pattern, double(i) / 255.0, c.r, c.g, c.b, c.a);
    };
    std::size_t kept = 0;
    emit(0);
    for (std::size_t i = 1; i + 1 < table.size(); ++i) {
        const Color4 &from = table[kept], &to = table[i + 1];
        bool fits = true;
        for (std::size_t j = kept + 1; j <= i && fits; ++j) {
            double t = double(j - kept) / double(i + 1 - kept);
            Color4 line { from.r + (to.r - from.r) * t, from.g + (to.g - from.g) * t, from.b + (to.b - from.b) * t,
                from.a + (to.a - from.a) * t };
            fits = close(line, table[j]);
        }
        if (!fits) {
            emit(i);
            kept = i;
        }
    }
    emit(table.size() - 1);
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

namespace {

// A surface over a script's pixels: cairo reads them in place unless a
// colour transform needs a copy. The fill that holds the pixels outlives
// the pattern drawn from them.
CairoSurface scriptSurface(const PixelBitmap& bitmap, const ColorTransform& transform)
{
    std::size_t count = std::size_t(bitmap.width) * bitmap.height;
    if (bitmap.width == 0 || bitmap.height == 0 || bitmap.pixels.size() < count)
        return CairoSurface();
    int stride = int(bitmap.width) * 4;
    if (transform.isIdentity()) {
        auto* data = reinterpret_cast<unsigned char*>(const_cast<std::uint32_t*>(bitmap.pixels.data()));
        return CairoSurface(cairo_image_surface_create_for_data(data, CAIRO_FORMAT_ARGB32, int(bitmap.width),
            int(bitmap.height), stride));
    }
    CairoSurface copy = createImageSurface(CAIRO_FORMAT_ARGB32, int(bitmap.width), int(bitmap.height));
    if (!copy || cairo_image_surface_get_stride(copy.get()) != stride)
        return CairoSurface();
    auto* data = reinterpret_cast<std::uint32_t*>(cairo_image_surface_get_data(copy.get()));
    std::copy_n(bitmap.pixels.data(), count, data);
    applyColorTransform(data, count, transform);
    cairo_surface_mark_dirty(copy.get());
    return copy;
}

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
        // A gradient without stops fills black.
        if (gradient.stops.empty())
            return solid(transformColor(Rgba { 0, 0, 0, 255 }, transform));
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
        if (fill.pixels) {
            transformed = scriptSurface(*fill.pixels, transform);
            surface = transformed.get();
        } else if (transform.isIdentity()) {
            surface = bitmaps.surface(fill.bitmapId);
        } else {
            transformed = bitmaps.transformed(fill.bitmapId, transform);
            surface = transformed.get();
        }
        if (!surface || cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS)
            return nullptr;
        CairoPattern pattern(cairo_pattern_create_for_surface(surface));
        // Clipped bitmaps continue their edge pixels outside the image.
        cairo_pattern_set_extend(pattern.get(), fill.bitmapWrap == BitmapWrap::Repeat ? CAIRO_EXTEND_REPEAT : CAIRO_EXTEND_PAD);
        bool smooth = quality == Quality::High && fill.bitmapSmoothing == BitmapSmoothing::Smoothed
            && bitmaps.chargeSmoothing(surface);
        cairo_pattern_set_filter(pattern.get(), smooth ? CAIRO_FILTER_GOOD : CAIRO_FILTER_NEAREST);
        if (!setInverseMatrix(pattern.get(), fill.matrix))
            return nullptr;
        return pattern;
    }
    }
    return nullptr;
}

}
