#pragma once
// Offscreen pictures of single objects, for filters and blend modes.
//
// An object that needs its own picture is first recorded (cairo keeps the
// drawing operations, not pixels), so that what it covers is known before
// any pixel is allocated; only that area, grown by how far its filters
// reach and cut to where it can show, is then drawn into an image. Images
// come from a pool and are reused from object to object and frame to frame.

#include <velmora/swf/render/Cairo.h>
#include <velmora/swf/render/Filters.h>

#include <cstdint>
#include <vector>

namespace velmora::swf::render {

// A rectangle of whole device pixels, x0/y0 inclusive, x1/y1 exclusive.
struct PixelRect {
    int x0 { 0 }, y0 { 0 }, x1 { 0 }, y1 { 0 };

    int width() const { return x1 - x0; }
    int height() const { return y1 - y0; }
    bool empty() const { return x1 <= x0 || y1 <= y0; }
    PixelRect grown(const FilterReach& reach) const;
    PixelRect intersected(const PixelRect& other) const;
    bool operator==(const PixelRect&) const = default;
};

// Where drawing on `cr` can show, in its device pixels.
PixelRect clipRect(cairo_t* cr);
// The pixels that the drawing kept in a recording surface touches.
PixelRect inkRect(cairo_surface_t* recording);

// A recording surface whose coordinates are those of the target's device
// space; null when cairo cannot make one.
CairoSurface createRecording();

class LayerPool {
public:
    enum class Storage { Pooled, Owned };

    // A premultiplied ARGB32 image of `area`'s size holding what `recording`
    // drew there. A pooled image shares memory with the next image taken at
    // the same `level`: paint it before that. Owned images are for targets
    // that keep a reference (recordings). Null when `area` is empty or too
    // large to allocate.
    CairoSurface rasterise(cairo_surface_t* recording, const PixelRect& area, int level, Storage storage);

private:
    std::vector<std::vector<std::uint32_t>> m_buffers;
};

// The pixels of an image surface, for filtering.
PixelImage pixelsOf(cairo_surface_t* image);

// Largest layer in pixels; larger areas are cut to it.
constexpr std::int64_t kMaxLayerPixels = std::int64_t(8192) * 4096;

}
