// BitmapData.draw(source, matrix, colorTransform, blendMode, clipRect,
// smoothing) for pixel sources: another BitmapData, or a Bitmap showing one.
// Each target pixel inside the clip takes the source pixel under its centre
// (through the inverse of the matrix), colour transformed, composited with
// the blend mode.

#include "BitmapDataObject.h"

#include "../display/Display.h"
#include "../geom/Geom.h"

#include <algorithm>
#include <cmath>
#include <string_view>

namespace velmora::swf::avm2 {

namespace {

enum class Blend : std::uint8_t { Normal, Multiply, Screen, Lighten, Darken, Difference, Add, Subtract, Invert, Alpha, Erase };

Blend blendNamed(std::string_view name)
{
    static const std::pair<std::string_view, Blend> names[] = { { "multiply", Blend::Multiply },
        { "screen", Blend::Screen }, { "lighten", Blend::Lighten }, { "darken", Blend::Darken },
        { "difference", Blend::Difference }, { "add", Blend::Add }, { "subtract", Blend::Subtract },
        { "invert", Blend::Invert }, { "alpha", Blend::Alpha }, { "erase", Blend::Erase } };
    for (const auto& [text, blend] : names)
        if (name == text)
            return blend;
    return Blend::Normal;
}

std::uint32_t channel(std::uint32_t p, int shift) { return (p >> shift) & 0xFF; }

std::uint32_t transformed(std::uint32_t premultiplied, const GeomObject* ct)
{
    if (!ct)
        return premultiplied;
    std::uint32_t argb = unpremultiply(premultiplied), out = 0;
    for (int i = 0; i < 4; ++i) {
        int shift = i == 3 ? 24 : 16 - 8 * i;
        double c = std::floor(double(channel(argb, shift)) * ct->v[i] + ct->v[i + 4]);
        out |= std::uint32_t(std::clamp(c, 0.0, 255.0)) << shift;
    }
    return premultiply(out);
}

// The blended colour of one channel, unmultiplied, for the separable modes.
std::uint32_t mix(Blend blend, std::uint32_t s, std::uint32_t d)
{
    switch (blend) {
    case Blend::Multiply: return s * d / 255;
    case Blend::Screen: return 255 - (255 - s) * (255 - d) / 255;
    case Blend::Lighten: return std::max(s, d);
    case Blend::Darken: return std::min(s, d);
    case Blend::Difference: return s > d ? s - d : d - s;
    case Blend::Add: return std::min<std::uint32_t>(s + d, 255);
    case Blend::Subtract: return d > s ? d - s : 0;
    case Blend::Invert: return 255 - d;
    default: return s;
    }
}

// Premultiplied source composited with premultiplied dest.
std::uint32_t composite(Blend blend, std::uint32_t src, std::uint32_t dst)
{
    std::uint32_t sa = src >> 24, da = dst >> 24;
    if (blend == Blend::Alpha || blend == Blend::Erase) {
        std::uint32_t keep = blend == Blend::Alpha ? sa : 255 - sa;
        std::uint32_t out = 0;
        for (int shift = 0; shift < 32; shift += 8)
            out |= (channel(dst, shift) * keep / 255) << shift;
        return out;
    }
    if (sa == 0)
        return dst;
    std::uint32_t out = 0;
    std::uint32_t alpha = sa + da - sa * da / 255;
    std::uint32_t s = unpremultiply(src), d = unpremultiply(dst);
    for (int shift = 0; shift < 24; shift += 8) {
        // Source over dest, where both show the blended colour.
        std::uint32_t cs = channel(src, shift), cd = channel(dst, shift);
        std::uint32_t both = blend == Blend::Normal ? cs * da : mix(blend, channel(s, shift), channel(d, shift)) * sa * da / 255;
        std::uint32_t c = (cs * (255 - da) + cd * (255 - sa) + both) / 255;
        if (blend == Blend::Normal)
            c = cs + cd * (255 - sa) / 255;
        out |= std::min(c, alpha) << shift;
    }
    return out | (alpha << 24);
}

}

Value drawIntoBitmap(Vm& vm, Value v, Args a)
{
    BitmapDataObject* b = asBitmapData(vm, v, "this");
    const Value& sourceValue = arg(a, 0);
    if (sourceValue.isNullish())
        vm.throwError(ErrorType::TypeError, 2007, "Parameter source must be non-null.");
    BitmapDataObject* source = nullptr;
    bool displayed = false;
    if (!sourceValue.isObject())
        vm.throwError(ErrorType::TypeError, 1034, "Type Coercion failed: cannot convert " + vm.describeForError(sourceValue)
                + " to flash.display.IBitmapDrawable.");
    if (dynamic_cast<BitmapDataObject*>(sourceValue.o)) {
        source = asBitmapData(vm, sourceValue, "source");
    } else if (auto* node = dynamic_cast<DisplayNode*>(sourceValue.o)) {
        source = static_cast<BitmapDataObject*>(node->bitmapData);
        displayed = true;
    }
    if (!source || source->disposed || source->pixels.empty())
        return Value(); // Shapes, text and containers are not drawn into pixels yet.
    double m[6] { 1, 0, 0, 1, 0, 0 };
    if (!arg(a, 1).isNullish())
        std::copy_n(asGeom(vm, arg(a, 1), GeomClass::Matrix, "matrix")->v, 6, m);
    const GeomObject* ct = arg(a, 2).isNullish() ? nullptr : asGeom(vm, arg(a, 2), GeomClass::ColorTransform, "colorTransform");
    Blend blend = arg(a, 3).isNullish() ? Blend::Normal : blendNamed(vm.toStdString(arg(a, 3)));
    // A blend mode that works on what is beneath a layer needs a display
    // object to carry it; a BitmapData source draws nothing with them.
    if (!displayed && (blend == Blend::Alpha || blend == Blend::Erase))
        return Value();
    double det = m[0] * m[3] - m[1] * m[2];
    if (!std::isfinite(det) || det == 0)
        return Value();
    double x0 = 0, y0 = 0, x1 = b->width, y1 = b->height;
    if (!arg(a, 4).isNullish()) {
        const GeomObject* clip = asGeom(vm, arg(a, 4), GeomClass::Rectangle, "clipRect");
        x0 = std::max(x0, std::nearbyint(clip->v[0]));
        y0 = std::max(y0, std::nearbyint(clip->v[1]));
        x1 = std::min(x1, std::nearbyint(clip->v[0] + clip->v[2]));
        y1 = std::min(y1, std::nearbyint(clip->v[1] + clip->v[3]));
    }
    if (!(x1 > x0 && y1 > y0))
        return Value();
    std::vector<std::uint32_t> copy = source->pixels;
    std::uint32_t sw = source->width, sh = source->height;
    for (auto y = std::int64_t(y0); y < std::int64_t(y1); ++y)
        for (auto x = std::int64_t(x0); x < std::int64_t(x1); ++x) {
            double px = double(x) + 0.5 - m[4], py = double(y) + 0.5 - m[5];
            double sx = (m[3] * px - m[2] * py) / det, sy = (m[0] * py - m[1] * px) / det;
            if (!(sx >= 0 && sy >= 0 && sx < sw && sy < sh))
                continue;
            std::uint32_t p = copy[std::size_t(std::int64_t(sy)) * sw + std::size_t(std::int64_t(sx))];
            if (!source->transparent)
                p |= 0xFF000000u;
            std::uint32_t& out = b->pixels[std::size_t(y) * b->width + std::size_t(x)];
            std::uint32_t r = composite(blend, transformed(p, ct), out);
            out = b->transparent ? r : (r | 0xFF000000u);
        }
    b->touched();
    return Value();
}

}
