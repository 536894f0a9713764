#pragma once
// A decoded picture ready to draw: 32-bit pixels with premultiplied alpha.

#include <cstdint>
#include <vector>

namespace velmora::media {

// Byte order of one pixel in memory. Bgra is what cairo's ARGB32 and Qt's
// ARGB32_Premultiplied hold on a little-endian machine.
enum class PixelLayout : std::uint8_t {
    Bgra,
    Rgba,
};

// How closely colours follow the reference conversion. Exact is what the
// reference pictures show to the last step (scalar code, about 5 ms for a
// 1080p picture here); Fast uses FFmpeg's vector code (under 1 ms), whose
// rounding and chroma interpolation differ by a step or two.
enum class ColourConversion : std::uint8_t {
    Fast,
    Exact,
};

struct ImageSpec {
    int width { 0 };  // 0 keeps the decoded width
    int height { 0 }; // 0 keeps the decoded height
    PixelLayout layout { PixelLayout::Bgra };
    ColourConversion conversion { ColourConversion::Fast };
};

struct VideoImage {
    int width { 0 };
    int height { 0 };
    int stride { 0 }; // bytes from one row to the next
    PixelLayout layout { PixelLayout::Bgra };
    std::int64_t timestampMs { 0 };
    std::uint64_t sequence { 0 }; // set by whoever publishes the image
    std::vector<std::uint8_t> pixels;

    bool empty() const { return width <= 0 || height <= 0; }
};

}
