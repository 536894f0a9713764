#pragma once
// A decoded bitmap: premultiplied ARGB in native-endian 32-bit words, rows
// packed without padding. This is exactly cairo's CAIRO_FORMAT_ARGB32 layout,
// so a bitmap can be wrapped as an image surface without copying.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include <velmora/base/Result.h>

namespace velmora::swf::bitmap {

// The largest bitmap accepted. The format's own dimensions are 16-bit, but a
// hostile file could otherwise make us allocate 16 GiB; a bitmap larger than
// this is refused with an error.
constexpr int kMaxDimension = 8192;
constexpr std::size_t kMaxPixels = std::size_t(8192) * 4096;

struct Bitmap {
    int width { 0 };
    int height { 0 };
    std::vector<uint32_t> pixels;

    uint32_t at(int x, int y) const { return pixels[std::size_t(y) * std::size_t(width) + std::size_t(x)]; }
    // True when any pixel is not fully opaque.
    bool hasAlpha() const;
};

using Bytes = std::span<const uint8_t>;

// Checks the dimensions against the limits above and allocates the pixels.
Result<Bitmap> allocateBitmap(int width, int height);

inline uint32_t packPremultiplied(uint8_t a, uint8_t r, uint8_t g, uint8_t b)
{
    return (uint32_t(a) << 24) | (uint32_t(r) << 16) | (uint32_t(g) << 8) | uint32_t(b);
}

// Straight (unassociated) colour to premultiplied.
inline uint32_t premultiply(uint8_t a, uint8_t r, uint8_t g, uint8_t b)
{
    auto mul = [a](uint8_t c) {
        unsigned t = unsigned(c) * a + 128;
        return uint8_t((t + (t >> 8)) >> 8);
    };
    return packPremultiplied(a, mul(r), mul(g), mul(b));
}

}
