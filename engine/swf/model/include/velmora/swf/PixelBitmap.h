#pragma once
// Pixels that a script owns and a display object shows (a BitmapData shown
// by a Bitmap): premultiplied ARGB in native-endian 32-bit words, rows
// packed without padding, the layout the renderer hands to cairo as it is.
// The script engine edits them in place and calls touch() after each edit,
// so that what caches a picture of them can tell it is out of date.

#include <velmora/swf/Shape.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace velmora::swf {

struct PixelBitmap {
    PixelBitmap();

    std::uint32_t width { 0 };
    std::uint32_t height { 0 };
    std::vector<std::uint32_t> pixels;

    // Changes with every edit, and is never the same for two bitmaps.
    std::uint64_t revision() const { return m_revision; }
    void touch();

private:
    std::uint64_t m_revision { 0 };
};

// How a display object shows its pixels: Bitmap's smoothing and pixel
// snapping ("never", "always", "auto": whole device pixels while it is
// drawn unscaled and unrotated).
enum class PixelSnapping : std::uint8_t { Never, Always, Auto };

struct ShownBitmap {
    std::shared_ptr<const PixelBitmap> pixels;
    BitmapSmoothing smoothing { BitmapSmoothing::NotSmoothed };
    PixelSnapping snapping { PixelSnapping::Auto };
};

}
