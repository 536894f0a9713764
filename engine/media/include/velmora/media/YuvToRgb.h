#pragma once
// Studio-range BT.601 colour conversion of 4:2:0 pictures, the way Flash
// video is meant to be shown: each chroma sample covers its 2x2 block of luma
// samples (no interpolation) and the sums are kept in 16.16 fixed point, so
// every pixel comes out the same on every machine.

#include <cstdint>

#include <velmora/media/Image.h>

namespace velmora::media {

// One 4:2:0 picture as planes; alpha may be null (then every pixel is opaque).
struct Yuv420Planes {
    const std::uint8_t* y { nullptr };
    const std::uint8_t* u { nullptr };
    const std::uint8_t* v { nullptr };
    const std::uint8_t* a { nullptr };
    int yStride { 0 };
    int uStride { 0 };
    int vStride { 0 };
    int aStride { 0 };
};

struct Rgb8 {
    std::uint8_t r, g, b;
    bool operator==(const Rgb8&) const = default;
};

Rgb8 yuvToRgb(std::uint8_t y, std::uint8_t u, std::uint8_t v);

// Writes width x height pixels of 4 bytes in the given layout. With an alpha
// plane the converted colour is taken as already weighted by alpha: each
// channel is capped at the alpha value rather than multiplied by it.
void convertYuv420(const Yuv420Planes& planes, int width, int height, PixelLayout layout, std::uint8_t* out,
    int outStride);

}
