#include <velmora/media/YuvToRgb.h>

#include <algorithm>
#include <cstddef>

namespace velmora::media {

namespace {

// BT.601 studio-range coefficients scaled by 65536 and rounded:
// 255/219, 1.596027, 0.391762, 0.812968, 2.017232.
constexpr int kLuma = 76309;
constexpr int kRedFromV = 104597;
constexpr int kGreenFromU = 25675;
constexpr int kGreenFromV = 53279;
constexpr int kBlueFromU = 132201;
constexpr int kHalf = 1 << 15;

std::uint8_t clampToByte(int fixed)
{
    // Arithmetic shift rounds towards minus infinity, which with the half
    // added first is rounding to nearest.
    return static_cast<std::uint8_t>(std::clamp((fixed + kHalf) >> 16, 0, 255));
}

}

Rgb8 yuvToRgb(std::uint8_t y, std::uint8_t u, std::uint8_t v)
{
    int luma = kLuma * (int(y) - 16);
    int cb = int(u) - 128, cr = int(v) - 128;
    return { clampToByte(luma + kRedFromV * cr), clampToByte(luma - kGreenFromU * cb - kGreenFromV * cr),
        clampToByte(luma + kBlueFromU * cb) };
}

void convertYuv420(const Yuv420Planes& planes, int width, int height, PixelLayout layout, std::uint8_t* out,
    int outStride)
{
    const bool bgra = layout == PixelLayout::Bgra;
    for (int row = 0; row < height; ++row) {
        const std::uint8_t* y = planes.y + static_cast<std::ptrdiff_t>(row) * planes.yStride;
        const std::uint8_t* u = planes.u + static_cast<std::ptrdiff_t>(row / 2) * planes.uStride;
        const std::uint8_t* v = planes.v + static_cast<std::ptrdiff_t>(row / 2) * planes.vStride;
        const std::uint8_t* a = planes.a ? planes.a + static_cast<std::ptrdiff_t>(row) * planes.aStride : nullptr;
        std::uint8_t* pixel = out + static_cast<std::ptrdiff_t>(row) * outStride;
        for (int column = 0; column < width; ++column, pixel += 4) {
            Rgb8 rgb = yuvToRgb(y[column], u[column / 2], v[column / 2]);
            std::uint8_t alpha = a ? a[column] : 255;
            rgb = { std::min(rgb.r, alpha), std::min(rgb.g, alpha), std::min(rgb.b, alpha) };
            pixel[0] = bgra ? rgb.b : rgb.r;
            pixel[1] = rgb.g;
            pixel[2] = bgra ? rgb.r : rgb.b;
            pixel[3] = alpha;
        }
    }
}

}
