/*
 * Turns recorded cairo drawing into ARGB32 pixel layers and does the whole-pixel rectangle
 * arithmetic that sizes them. A caller draws into a recording, measures its ink, grows that by the
 * filters' reach, cuts it to the clip and rasterises only the remaining area. Pooled layers borrow
 * memory from the pool, one buffer per nesting level, so layers open at the same time need
 * different levels.
 */
#include <velmora/swf/render/ObjectLayer.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

namespace velmora::swf::render {

namespace {

// Coordinates beyond this are treated as unbounded; keeps sums in range.
constexpr double kCoordinateLimit = 1 << 28;

int floorPixel(double v) { return int(std::floor(std::clamp(v, -kCoordinateLimit, kCoordinateLimit))); }
int ceilPixel(double v) { return int(std::ceil(std::clamp(v, -kCoordinateLimit, kCoordinateLimit))); }

}

PixelRect PixelRect::grown(const FilterReach& reach) const
{
    // Growing an empty rectangle would turn nothing into an area with pixels.
    if (empty())
        return *this;
    return { x0 - reach.left, y0 - reach.top, x1 + reach.right, y1 + reach.bottom };
}

PixelRect PixelRect::intersected(const PixelRect& other) const
{
    PixelRect r { std::max(x0, other.x0), std::max(y0, other.y0), std::min(x1, other.x1), std::min(y1, other.y1) };
    // Disjoint inputs cross their edges: spans 0..10 and 20..30 give x0 = 20, x1 = 10. Such
    // results all become the same default rectangle.
    if (r.empty())
        return {};
    return r;
}

PixelRect clipRect(cairo_t* cr)
{
    CairoStateGuard guard(cr);
    cairo_identity_matrix(cr);
    double x0, y0, x1, y1;
    cairo_clip_extents(cr, &x0, &y0, &x1, &y1);
    return { floorPixel(x0), floorPixel(y0), ceilPixel(x1), ceilPixel(y1) };
}

PixelRect inkRect(cairo_surface_t* recording)
{
    double x, y, width, height;
    cairo_recording_surface_ink_extents(recording, &x, &y, &width, &height);
    if (!(width > 0) || !(height > 0))
        return {};
    // Rounds outwards so partly covered pixels count: x = 1.5 with width 2 spans 1 to 4.
    return { floorPixel(x), floorPixel(y), ceilPixel(x + width), ceilPixel(y + height) };
}

CairoSurface createRecording()
{
    CairoSurface surface(cairo_recording_surface_create(CAIRO_CONTENT_COLOR_ALPHA, nullptr));
    if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS)
        return nullptr;
    return surface;
}

CairoSurface LayerPool::rasterise(cairo_surface_t* recording, const PixelRect& area, int level, Storage storage)
{
    // Widened before multiplying, since two large int sides could overflow.
    if (area.empty() || level < 0 || std::int64_t(area.width()) * area.height() > kMaxLayerPixels)
        return nullptr;
    const int width = area.width(), height = area.height();
    CairoSurface image;
    if (storage == Storage::Owned) {
        image = createImageSurface(CAIRO_FORMAT_ARGB32, width, height);
    } else {
        if (m_buffers.size() <= std::size_t(level))
            m_buffers.resize(std::size_t(level) + 1);
        auto& buffer = m_buffers[std::size_t(level)];
        std::size_t size = std::size_t(width) * std::size_t(height);
        if (buffer.size() < size)
            buffer.resize(size);
        // The buffer may still hold an earlier picture, which would show through wherever the
        // recording is transparent.
        std::memset(buffer.data(), 0, size * 4);
        image.reset(cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(buffer.data()),
            CAIRO_FORMAT_ARGB32, width, height, width * 4));
        if (cairo_surface_status(image.get()) != CAIRO_STATUS_SUCCESS)
            image = nullptr;
    }
    if (!image)
        return nullptr;
    CairoContext cr(cairo_create(image.get()));
    // Shifts the area's top-left corner to pixel 0,0.
    cairo_set_source_surface(cr.get(), recording, -area.x0, -area.y0);
    cairo_paint(cr.get());
    cr.reset();
    cairo_surface_flush(image.get());
    return image;
}

PixelImage pixelsOf(cairo_surface_t* image)
{
    // The stride is converted from bytes to pixels; the pointer is valid only while the image
    // lives.
    return { reinterpret_cast<std::uint32_t*>(cairo_image_surface_get_data(image)), cairo_image_surface_get_width(image),
        cairo_image_surface_get_height(image), cairo_image_surface_get_stride(image) / 4 };
}

}
