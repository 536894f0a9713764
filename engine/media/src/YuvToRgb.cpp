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

// The rounded sums of any Y, U and V stay within -277..535 (blue at Y = U =
// 255 is the largest, at Y = 0, U = 0 the smallest), so clamping is a
// look-up in a table offset by 384.
struct ClampTable {
    static constexpr int kOffset = 384;
    std::uint8_t values[1024];
    constexpr ClampTable() : values {}
    {
        for (int i = 0; i < 1024; ++i)
            values[i] = static_cast<std::uint8_t>(std::clamp(i - kOffset, 0, 255));
    }
};
constexpr ClampTable kClamp;

std::uint8_t clampSum(int fixed) { return kClamp.values[((fixed + kHalf) >> 16) + ClampTable::kOffset]; }

template <bool Bgra, bool HasAlpha>
void store(int luma, int red, int green, int blue, std::uint8_t alpha, std::uint8_t* pixel)
{
    std::uint8_t r = clampSum(luma + red), g = clampSum(luma + green), b = clampSum(luma + blue);
    if constexpr (HasAlpha) {
        r = std::min(r, alpha);
        g = std::min(g, alpha);
        b = std::min(b, alpha);
    }
    pixel[0] = Bgra ? b : r;
    pixel[1] = g;
    pixel[2] = Bgra ? r : b;
    pixel[3] = alpha;
}

// One row, specialised on the byte order and on whether there is an alpha
// plane; the chroma terms are worked out once for each pair of pixels.
template <bool Bgra, bool HasAlpha>
void convertRow(const std::uint8_t* y, const std::uint8_t* u, const std::uint8_t* v, const std::uint8_t* a,
    int width, std::uint8_t* pixel)
{
    for (int column = 0; column < width; column += 2, pixel += 8) {
        int cb = int(u[column >> 1]) - 128, cr = int(v[column >> 1]) - 128;
        int red = kRedFromV * cr, green = -kGreenFromU * cb - kGreenFromV * cr, blue = kBlueFromU * cb;
        store<Bgra, HasAlpha>(kLuma * (int(y[column]) - 16), red, green, blue, HasAlpha ? a[column] : 255, pixel);
        if (column + 1 < width)
            store<Bgra, HasAlpha>(kLuma * (int(y[column + 1]) - 16), red, green, blue,
                HasAlpha ? a[column + 1] : 255, pixel + 4);
    }
}

using RowConverter = void (*)(const std::uint8_t*, const std::uint8_t*, const std::uint8_t*, const std::uint8_t*,
    int, std::uint8_t*);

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
    RowConverter row = layout == PixelLayout::Bgra ? (planes.a ? convertRow<true, true> : convertRow<true, false>)
                                                   : (planes.a ? convertRow<false, true> : convertRow<false, false>);
    for (int line = 0; line < height; ++line) {
        const std::uint8_t* y = planes.y + static_cast<std::ptrdiff_t>(line) * planes.yStride;
        const std::uint8_t* u = planes.u + static_cast<std::ptrdiff_t>(line / 2) * planes.uStride;
        const std::uint8_t* v = planes.v + static_cast<std::ptrdiff_t>(line / 2) * planes.vStride;
        const std::uint8_t* a = planes.a ? planes.a + static_cast<std::ptrdiff_t>(line) * planes.aStride : nullptr;
        row(y, u, v, a, width, out + static_cast<std::ptrdiff_t>(line) * outStride);
    }
}

}
