#include <gtest/gtest.h>

#include <array>
#include <velmora/media/YuvToRgb.h>

using namespace velmora::media;

// Values read from reference pictures of Flash video; the first rows sit on
// the rounding boundary, where floating point or a coarser fixed point gives
// one step more or less.
TEST(YuvToRgbTest, MatchesReferenceRounding)
{
    struct Case {
        std::uint8_t y, u, v;
        Rgb8 rgb;
    };
    const Case cases[] = {
        { 159, 111, 180, { 249, 131, 132 } },
        { 159, 164, 180, { 249, 110, 239 } },
        { 52, 128, 128, { 42, 42, 42 } },
        { 70, 128, 128, { 63, 63, 63 } },
        { 83, 128, 128, { 78, 78, 78 } },
        { 16, 128, 128, { 0, 0, 0 } },
        { 235, 128, 128, { 255, 255, 255 } },
        { 0, 0, 255, { 184, 0, 0 } },
        { 255, 255, 0, { 74, 255, 255 } },
    };
    for (const Case& c : cases) {
        Rgb8 got = yuvToRgb(c.y, c.u, c.v);
        EXPECT_EQ(got, c.rgb) << int(c.y) << "," << int(c.u) << "," << int(c.v) << " -> " << int(got.r) << ","
                              << int(got.g) << "," << int(got.b);
    }
}

// A 3x3 picture: each chroma sample covers a 2x2 block of luma without
// blending into its neighbours, odd edges included, and an alpha plane caps
// the colour instead of scaling it.
TEST(YuvToRgbTest, ChromaPerBlockAndAlphaCapsColour)
{
    const std::uint8_t y[] = { 159, 159, 52, 159, 159, 52, 235, 235, 16 };
    const std::uint8_t u[] = { 111, 164, 128, 128 };
    const std::uint8_t v[] = { 180, 180, 128, 128 };
    const std::uint8_t a[] = { 255, 200, 255, 255, 255, 255, 100, 255, 0 };
    Yuv420Planes planes { y, u, v, nullptr, 3, 2, 2, 0 };
    std::array<std::uint8_t, 3 * 16> out {};
    convertYuv420(planes, 3, 3, PixelLayout::Rgba, out.data(), 16);
    auto at = [&](int x, int row) { return std::array { out[row * 16 + x * 4], out[row * 16 + x * 4 + 1],
                                        out[row * 16 + x * 4 + 2], out[row * 16 + x * 4 + 3] }; };
    using Px = std::array<std::uint8_t, 4>;
    EXPECT_EQ(at(0, 0), (Px { 249, 131, 132, 255 }));
    EXPECT_EQ(at(1, 1), (Px { 249, 131, 132, 255 }));
    EXPECT_EQ(at(2, 0), (Px { 125, 0, 115, 255 }));
    EXPECT_EQ(at(2, 1), (Px { 125, 0, 115, 255 }));
    EXPECT_EQ(at(0, 2), (Px { 255, 255, 255, 255 }));

    planes.a = a;
    planes.aStride = 3;
    std::array<std::uint8_t, 3 * 16> bgra {};
    convertYuv420(planes, 3, 3, PixelLayout::Bgra, bgra.data(), 16);
    auto px = [&](int x, int row) { return std::array { bgra[row * 16 + x * 4], bgra[row * 16 + x * 4 + 1],
                                        bgra[row * 16 + x * 4 + 2], bgra[row * 16 + x * 4 + 3] }; };
    EXPECT_EQ(px(0, 0), (Px { 132, 131, 249, 255 }));
    EXPECT_EQ(px(1, 0), (Px { 132, 131, 200, 200 }));
    EXPECT_EQ(px(0, 2), (Px { 100, 100, 100, 100 }));
    EXPECT_EQ(px(2, 2), (Px { 0, 0, 0, 0 }));
}

// The picture conversion agrees with the single-pixel one for every Y, U and
// V, the extremes of the clamping included.
TEST(YuvToRgbTest, PictureConversionCoversEveryValue)
{
    std::array<std::uint8_t, 512> y {};
    std::array<std::uint8_t, 256> u {}, v {};
    for (int i = 0; i < 256; ++i)
        u[i] = std::uint8_t(i);
    std::array<std::uint8_t, 512 * 4> out {};
    int mismatches = 0;
    for (int luma = 0; luma < 256; ++luma) {
        y.fill(std::uint8_t(luma));
        for (int red = 0; red < 256; ++red) {
            v.fill(std::uint8_t(red));
            Yuv420Planes planes { y.data(), u.data(), v.data(), nullptr, 512, 256, 256, 0 };
            convertYuv420(planes, 512, 1, PixelLayout::Rgba, out.data(), 512 * 4);
            for (int x = 0; x < 512; ++x) {
                Rgb8 want = yuvToRgb(std::uint8_t(luma), std::uint8_t(x / 2), std::uint8_t(red));
                const std::uint8_t* p = &out[x * 4];
                mismatches += (p[0] != want.r || p[1] != want.g || p[2] != want.b || p[3] != 255);
            }
        }
    }
    EXPECT_EQ(mismatches, 0);
}
