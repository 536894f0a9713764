#include <velmora/swf/render/Filters.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace velmora::swf::render {

namespace {

// Filters larger than this (in device pixels) are clamped: the work of a box
// blur does not grow with its size, but offsets and plane copies do.
constexpr double kMaxFilterSize = 512;

// A single-channel float plane, the size of the image.
struct Plane {
    int width { 0 };
    int height { 0 };
    std::vector<float> values;

    Plane(int w, int h)
        : width(w)
        , height(h)
        , values(std::size_t(w) * std::size_t(h), 0.0f)
    {
    }
    float& at(int x, int y) { return values[std::size_t(y) * std::size_t(width) + std::size_t(x)]; }
    float get(int x, int y) const
    {
        if (x < 0 || y < 0 || x >= width || y >= height)
            return 0.0f;
        return values[std::size_t(y) * std::size_t(width) + std::size_t(x)];
    }
};

struct Image {
    uint32_t* pixels;
    int width;
    int height;
    int stride; // in pixels

    uint32_t& at(int x, int y) { return pixels[std::ptrdiff_t(y) * stride + x]; }
};

// One pass of a box blur along a line of `count` values spaced `step` apart.
void boxLine(float* line, int count, std::ptrdiff_t step, int box, std::vector<float>& scratch)
{
    if (box <= 1 || count <= 0)
        return;
    scratch.resize(std::size_t(count));
    const int before = box / 2;
    const int after = box - 1 - before;
    double sum = 0;
    for (int i = -before; i <= after; ++i) {
        if (i >= 0 && i < count)
            sum += line[std::ptrdiff_t(i) * step];
    }
    for (int i = 0; i < count; ++i) {
        scratch[std::size_t(i)] = float(sum / box);
        int leaving = i - before;
        int entering = i + after + 1;
        if (leaving >= 0 && leaving < count)
            sum -= line[std::ptrdiff_t(leaving) * step];
        if (entering >= 0 && entering < count)
            sum += line[std::ptrdiff_t(entering) * step];
    }
    for (int i = 0; i < count; ++i)
        line[std::ptrdiff_t(i) * step] = scratch[std::size_t(i)];
}

int boxSize(double size, double scale) { return int(std::lround(std::clamp(size * scale, 0.0, kMaxFilterSize))); }

void blurPlane(Plane& plane, int boxX, int boxY, int passes)
{
    std::vector<float> scratch;
    for (int pass = 0; pass < passes; ++pass) {
        if (boxX > 1) {
            for (int y = 0; y < plane.height; ++y)
                boxLine(&plane.at(0, y), plane.width, 1, boxX, scratch);
        }
        if (boxY > 1) {
            for (int x = 0; x < plane.width; ++x)
                boxLine(&plane.at(x, 0), plane.height, plane.width, boxY, scratch);
        }
    }
}

Plane alphaPlane(Image& image)
{
    Plane plane(image.width, image.height);
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x)
            plane.at(x, y) = float(image.at(x, y) >> 24) / 255.0f;
    }
    return plane;
}

Plane shifted(const Plane& plane, double dx, double dy)
{
    Plane out(plane.width, plane.height);
    int ix = int(std::lround(dx)), iy = int(std::lround(dy));
    for (int y = 0; y < plane.height; ++y) {
        for (int x = 0; x < plane.width; ++x)
            out.at(x, y) = plane.get(x - ix, y - iy);
    }
    return out;
}

struct Premultiplied {
    float a, r, g, b;
};

Premultiplied unpack(uint32_t p)
{
    return { float(p >> 24) / 255.0f, float((p >> 16) & 0xff) / 255.0f, float((p >> 8) & 0xff) / 255.0f,
        float(p & 0xff) / 255.0f };
}

uint32_t pack(const Premultiplied& c)
{
    auto byte = [](float v) { return uint32_t(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); };
    uint32_t a = byte(c.a);
    auto channel = [&](float v) { return std::min(byte(v), a); };
    return (a << 24) | (channel(c.r) << 16) | (channel(c.g) << 8) | channel(c.b);
}

Premultiplied colorWithAlpha(const Rgba& color, float alpha)
{
    float a = alpha * float(color.a) / 255.0f;
    return { a, a * color.r / 255.0f, a * color.g / 255.0f, a * color.b / 255.0f };
}

Premultiplied over(const Premultiplied& top, const Premultiplied& bottom)
{
    float k = 1 - top.a;
    return { top.a + bottom.a * k, top.r + bottom.r * k, top.g + bottom.g * k, top.b + bottom.b * k };
}

Premultiplied scaled(const Premultiplied& c, float f) { return { c.a * f, c.r * f, c.g * f, c.b * f }; }

void blurImage(Image& image, const BlurFilter& f, double scale)
{
    boxBlur(image.pixels, image.width, image.height, image.stride * 4, f.blurX * scale, f.blurY * scale,
        std::max(1, int(f.passes)));
}

enum class Side { Outer, Inner };

// Drop shadows and glows: the object's alpha, offset and blurred, coloured,
// and composited under the object (outer) or inside its shape (inner).
void shadowImage(Image& image, const Rgba& color, double blurX, double blurY, double angle, double distance,
    double strength, bool inner, bool knockout, bool compositeSource, int passes, double scale)
{
    Plane alpha = alphaPlane(image);
    Plane shadow = shifted(alpha, std::cos(angle) * distance * scale, std::sin(angle) * distance * scale);
    if (inner) {
        for (float& v : shadow.values)
            v = 1.0f - v;
    }
    blurPlane(shadow, boxSize(blurX, scale), boxSize(blurY, scale), std::max(1, passes));
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            Premultiplied source = unpack(image.at(x, y));
            float s = std::min(1.0f, shadow.at(x, y) * float(strength));
            Premultiplied result;
            if (inner) {
                Premultiplied glow = colorWithAlpha(color, s * source.a);
                if (knockout)
                    result = glow;
                else
                    result = over(glow, source);
            } else {
                Premultiplied glow = colorWithAlpha(color, s);
                if (knockout)
                    result = scaled(glow, 1 - source.a);
                else if (!compositeSource)
                    result = glow;
                else
                    result = over(source, glow);
            }
            image.at(x, y) = pack(result);
        }
    }
}

// Bevels: highlight where the object's alpha rises towards the light, shadow
// where it falls, inside the shape, outside it or both.
void bevelImage(Image& image, const BevelFilter& f, double scale)
{
    Plane alpha = alphaPlane(image);
    blurPlane(alpha, boxSize(f.blurX, scale), boxSize(f.blurY, scale), std::max(1, int(f.passes)));
    double dx = std::cos(f.angle) * f.distance * scale, dy = std::sin(f.angle) * f.distance * scale;
    Plane lit = shifted(alpha, dx, dy);
    Plane dark = shifted(alpha, -dx, -dy);
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            Premultiplied source = unpack(image.at(x, y));
            float delta = (dark.at(x, y) - lit.at(x, y)) * float(f.strength);
            float highlight = std::clamp(delta, 0.0f, 1.0f);
            float shadow = std::clamp(-delta, 0.0f, 1.0f);
            float region = f.onTop ? 1.0f : (f.inner ? source.a : 1.0f - source.a);
            Premultiplied effect = over(colorWithAlpha(f.highlightColor, highlight * region),
                colorWithAlpha(f.shadowColor, shadow * region));
            Premultiplied result;
            if (f.knockout)
                result = f.inner ? effect : scaled(effect, 1 - source.a);
            else if (f.inner || f.onTop)
                result = over(scaled(effect, source.a > 0 ? 1.0f : 0.0f), source);
            else
                result = over(source, effect);
            image.at(x, y) = pack(result);
        }
    }
}

void colorMatrixImage(Image& image, const ColorMatrixFilter& f)
{
    const auto& m = f.matrix;
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            Premultiplied p = unpack(image.at(x, y));
            // The matrix works on straight colour in 0..255 units.
            float a = p.a * 255.0f;
            float r = p.a > 0 ? p.r / p.a * 255.0f : 0, g = p.a > 0 ? p.g / p.a * 255.0f : 0,
                  b = p.a > 0 ? p.b / p.a * 255.0f : 0;
            auto row = [&](int i) { return m[std::size_t(i)] * r + m[std::size_t(i + 1)] * g + m[std::size_t(i + 2)] * b + m[std::size_t(i + 3)] * a + m[std::size_t(i + 4)]; };
            float nr = std::clamp(row(0), 0.0f, 255.0f) / 255.0f;
            float ng = std::clamp(row(5), 0.0f, 255.0f) / 255.0f;
            float nb = std::clamp(row(10), 0.0f, 255.0f) / 255.0f;
            float na = std::clamp(row(15), 0.0f, 255.0f) / 255.0f;
            image.at(x, y) = pack({ na, nr * na, ng * na, nb * na });
        }
    }
}

}

void boxBlur(uint32_t* pixels, int width, int height, int stride, double blurX, double blurY, int passes)
{
    int boxX = int(std::lround(std::clamp(blurX, 0.0, kMaxFilterSize)));
    int boxY = int(std::lround(std::clamp(blurY, 0.0, kMaxFilterSize)));
    if (boxX <= 1 && boxY <= 1)
        return;
    const int stridePixels = stride / 4;
    for (int shift = 0; shift < 32; shift += 8) {
        Plane plane(width, height);
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x)
                plane.at(x, y) = float((pixels[std::ptrdiff_t(y) * stridePixels + x] >> shift) & 0xff);
        }
        blurPlane(plane, boxX, boxY, passes);
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                uint32_t& p = pixels[std::ptrdiff_t(y) * stridePixels + x];
                uint32_t v = uint32_t(std::lround(std::clamp(plane.at(x, y), 0.0f, 255.0f)));
                p = (p & ~(0xffu << shift)) | (v << shift);
            }
        }
    }
}

void applyFilters(cairo_surface_t* surface, const std::vector<Filter>& filters, double scale)
{
    if (!surface || cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS
        || cairo_image_surface_get_format(surface) != CAIRO_FORMAT_ARGB32)
        return;
    cairo_surface_flush(surface);
    Image image { reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(surface)), cairo_image_surface_get_width(surface),
        cairo_image_surface_get_height(surface), cairo_image_surface_get_stride(surface) / 4 };
    if (!image.pixels)
        return;
    for (const Filter& filter : filters) {
        if (const auto* blur = std::get_if<BlurFilter>(&filter)) {
            blurImage(image, *blur, scale);
        } else if (const auto* shadow = std::get_if<DropShadowFilter>(&filter)) {
            shadowImage(image, shadow->color, shadow->blurX, shadow->blurY, shadow->angle, shadow->distance,
                shadow->strength, shadow->inner, shadow->knockout, shadow->compositeSource, shadow->passes, scale);
        } else if (const auto* glow = std::get_if<GlowFilter>(&filter)) {
            shadowImage(image, glow->color, glow->blurX, glow->blurY, 0, 0, glow->strength, glow->inner, glow->knockout,
                glow->compositeSource, glow->passes, scale);
        } else if (const auto* bevel = std::get_if<BevelFilter>(&filter)) {
            bevelImage(image, *bevel, scale);
        } else if (const auto* matrix = std::get_if<ColorMatrixFilter>(&filter)) {
            colorMatrixImage(image, *matrix);
        }
        // Convolution and the gradient filters are not drawn; the object
        // shows unfiltered for them.
    }
    cairo_surface_mark_dirty(surface);
}

}
