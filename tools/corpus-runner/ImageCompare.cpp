/*
 * Loads PNG files, compares two cairo surfaces pixel by pixel and paints where they differ.
 * pixelAt reads raw 32-bit pixels, so it needs ARGB32 or RGB24 surfaces; loadPng converts other
 * formats to meet that. The count and the difference picture measure pixels with the same
 * function, so for equal sizes and an equal limit the red pixels are the counted ones.
 */
#include "ImageCompare.h"

#include <algorithm>
#include <cstdlib>

namespace velmora::conformance {

using swf::render::CairoSurface;

namespace {

struct Rgba {
    int r, g, b, a;
};

// Reads a pixel of an ARGB32 or RGB24 image surface as straight colour.
Rgba pixelAt(cairo_surface_t* surface, int x, int y)
{
    const unsigned char* data = cairo_image_surface_get_data(surface);
    int stride = cairo_image_surface_get_stride(surface);
    uint32_t p = reinterpret_cast<const uint32_t*>(data + std::ptrdiff_t(y) * stride)[x];
    // The top byte of an RGB24 pixel is unused, so the pixel counts as opaque.
    int a = cairo_image_surface_get_format(surface) == CAIRO_FORMAT_RGB24 ? 255 : int(p >> 24);
    int r = int((p >> 16) & 0xff), g = int((p >> 8) & 0xff), b = int(p & 0xff);
    // With alpha 0 there is no colour to recover, and the division below would be by zero.
    if (a == 0)
        return { 0, 0, 0, 0 };
    // Cairo stores colour multiplied by alpha; this divides it out again, rounded. A stored 64 at
    // alpha 128 gives (64 * 255 + 64) / 128 = 128.
    if (a < 255) {
        r = std::min(255, (r * 255 + a / 2) / a);
        g = std::min(255, (g * 255 + a / 2) / a);
        b = std::min(255, (b * 255 + a / 2) / a);
    }
    return { r, g, b, a };
}

int difference(const Rgba& p, const Rgba& q)
{
    return std::max({ std::abs(p.r - q.r), std::abs(p.g - q.g), std::abs(p.b - q.b), std::abs(p.a - q.a) });
}

bool sameSize(cairo_surface_t* a, cairo_surface_t* b)
{
    return cairo_image_surface_get_width(a) == cairo_image_surface_get_width(b)
        && cairo_image_surface_get_height(a) == cairo_image_surface_get_height(b);
}

}

Comparison compareImages(cairo_surface_t* actual, cairo_surface_t* expected, int perChannel)
{
    // Cairo may still hold back drawing, so it must be flushed before the pixels are read
    // directly.
    cairo_surface_flush(actual);
    cairo_surface_flush(expected);
    Comparison result;
    int width = cairo_image_surface_get_width(expected);
    int height = cairo_image_surface_get_height(expected);
    result.pixels = (long long)width * height;
    if (!sameSize(actual, expected)) {
        result.sizeMatches = false;
        result.outliers = result.pixels;
        return result;
    }
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            int d = difference(pixelAt(actual, x, y), pixelAt(expected, x, y));
            result.maxDifference = std::max(result.maxDifference, d);
            if (d > perChannel)
                ++result.outliers;
        }
    }
    return result;
}

CairoSurface makeDifferenceImage(cairo_surface_t* actual, cairo_surface_t* expected, int perChannel)
{
    int width = cairo_image_surface_get_width(expected);
    int height = cairo_image_surface_get_height(expected);
    CairoSurface out = swf::render::createImageSurface(CAIRO_FORMAT_RGB24, width, height);
    if (!out)
        return nullptr;
    bool comparable = sameSize(actual, expected);
    unsigned char* data = cairo_image_surface_get_data(out.get());
    int stride = cairo_image_surface_get_stride(out.get());
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(data + std::ptrdiff_t(y) * stride);
        for (int x = 0; x < width; ++x) {
            Rgba e = pixelAt(expected, x, y);
            // Fades the reference into the upper half of the range: black becomes 128, and white
            // 128 + 765 / 6 = 255.
            int grey = 128 + (e.r + e.g + e.b) / 6;
            // With different sizes, pixels have no partner, so the whole reference is tinted and
            // actual is not read, which could run past its end.
            if (!comparable) {
                row[x] = 0xff0000u | (uint32_t(grey / 2) << 8);
                continue;
            }
            int d = difference(pixelAt(actual, x, y), e);
            // Red grows with the difference: 4 gives 132, and 127 or more gives 255.
            if (d > perChannel)
                row[x] = (uint32_t(std::min(255, 128 + d)) << 16);
            else
                row[x] = (uint32_t(grey) << 16) | (uint32_t(grey) << 8) | uint32_t(grey);
        }
    }
    // Cairo has to be told about pixels written directly, before it uses the surface again.
    cairo_surface_mark_dirty(out.get());
    return out;
}

Result<CairoSurface> loadPng(const std::string& path)
{
    // A file that cannot be read shows in the surface's status, not as a null pointer.
    CairoSurface surface(cairo_image_surface_create_from_png(path.c_str()));
    if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS)
        return Error::make("cannot read " + path + ": " + cairo_status_to_string(cairo_surface_status(surface.get())));
    cairo_format_t format = cairo_image_surface_get_format(surface.get());
    if (format == CAIRO_FORMAT_ARGB32 || format == CAIRO_FORMAT_RGB24)
        return surface;
    // Grey or other formats: convert by painting onto ARGB32.
    int width = cairo_image_surface_get_width(surface.get());
    int height = cairo_image_surface_get_height(surface.get());
    CairoSurface converted = swf::render::createImageSurface(CAIRO_FORMAT_ARGB32, width, height);
    if (!converted)
        return Error::make("cannot convert " + path);
    swf::render::CairoContext cr(cairo_create(converted.get()));
    cairo_set_source_surface(cr.get(), surface.get(), 0, 0);
    // SOURCE copies alpha together with colour instead of blending over the new surface.
    cairo_set_operator(cr.get(), CAIRO_OPERATOR_SOURCE);
    cairo_paint(cr.get());
    return converted;
}

Result<void> savePng(cairo_surface_t* surface, const std::string& path)
{
    cairo_status_t status = cairo_surface_write_to_png(surface, path.c_str());
    if (status != CAIRO_STATUS_SUCCESS)
        return Error::make("cannot write " + path + ": " + cairo_status_to_string(status));
    return {};
}

}
