// The bitmap filters on small premultiplied images: box blurs (spread,
// passes, edges, no loss within the reach), shadows and glows with their
// knockout / inner / hide-object variants, bevels, gradient glows, the
// colour matrix and convolution.

#include <velmora/swf/render/Filters.h>

#include <gtest/gtest.h>

#include <cmath>
#include <numeric>

using namespace velmora::swf;
using namespace velmora::swf::render;

namespace {

// A row-major 0xAARRGGBB image without padding that starts fully transparent. It owns the pixels
// that the filters change in place.
struct TestImage {
    int width, height;
    std::vector<std::uint32_t> pixels;

    TestImage(int w, int h)
        : width(w)
        , height(h)
        , pixels(std::size_t(w) * std::size_t(h), 0)
    {
    }
    // The view points into the vector, so the image must outlive it. Rows have no gaps, hence the
    // width is passed again as the last value.
    PixelImage view() { return { pixels.data(), width, height, width }; }
    std::uint32_t& at(int x, int y) { return pixels[std::size_t(y) * std::size_t(width) + std::size_t(x)]; }
    std::uint32_t alpha(int x, int y) { return at(x, y) >> 24; }
    // The end coordinates are excluded: 10 to 20 fills columns 10 through 19.
    void fill(int x0, int y0, int x1, int y1, std::uint32_t p)
    {
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                at(x, y) = p;
    }
    // Total coverage, used to show that a blur moves alpha around without losing it. The sum is 64
    // bits wide so that large images can't overflow it.
    std::uint64_t alphaSum() const
    {
        return std::accumulate(pixels.begin(), pixels.end(), std::uint64_t(0),
            [](std::uint64_t s, std::uint32_t p) { return s + (p >> 24); });
    }
    // In premultiplied pixels no colour channel may exceed alpha: 0x80400000 passes, 0x40800000
    // does not.
    bool premultiplied() const
    {
        for (std::uint32_t p : pixels) {
            std::uint32_t a = p >> 24;
            if (((p >> 16) & 0xff) > a || ((p >> 8) & 0xff) > a || (p & 0xff) > a)
                return false;
        }
        return true;
    }
};

constexpr std::uint32_t kOpaqueRed = 0xffff0000u;
constexpr std::uint32_t kOpaqueWhite = 0xffffffffu;

}

TEST(BoxBlur, SpreadsByTheBoxOncePerPassAndKeepsTheTotal)
{
    struct Case {
        // The spread is half the box, rounded down, times the passes: 3 / 2 * 2 = 2 for the second
        // case, and a box of 1 changes nothing.
        int box, passes, spread;
    } cases[] = { { 3, 1, 1 }, { 3, 2, 2 }, { 5, 1, 2 }, { 4, 1, 2 }, { 1, 3, 0 } };
    for (const Case& c : cases) {
        TestImage image(41, 1);
        // The lit pixel is 20 away from both ends, far more than the largest spread, so nothing is
        // lost over an edge.
        image.at(20, 0) = kOpaqueWhite;
        FilterScratch scratch;
        boxBlur(reinterpret_cast<std::uint8_t*>(image.pixels.data()), 41, 1, 41 * 4, 4, c.box, 1, c.passes, scratch);
        int first = 41, last = -1;
        // Both start outside the image, so an all-clear result gives -21 and fails the spread
        // check instead of passing by accident.
        for (int x = 0; x < 41; ++x) {
            if (image.alpha(x, 0)) {
                first = std::min(first, x);
                last = std::max(last, x);
            }
        }
        // A box of even width reaches one pixel further to one side.
        EXPECT_EQ(std::max(20 - first, last - 20), c.spread) << "box " << c.box << " passes " << c.passes;
        // Rounding may cost up to two levels for each pixel the blur can touch: a spread of 2
        // covers 5 pixels and allows 10.
        EXPECT_NEAR(double(image.alphaSum()), 255.0, 2.0 * (2 * c.spread + 1)) << "box " << c.box;
        EXPECT_TRUE(image.premultiplied());
    }
    // One pass of a 3-wide box shares a pixel in thirds.
    TestImage image(5, 5);
    image.at(2, 2) = kOpaqueWhite;
    FilterScratch scratch;
    boxBlur(reinterpret_cast<std::uint8_t*>(image.pixels.data()), 5, 5, 20, 4, 3, 3, 1, scratch);
    EXPECT_EQ(image.alpha(2, 2), 28u); // 255 / 9
    EXPECT_EQ(image.alpha(1, 1), 28u);
    EXPECT_EQ(image.alpha(0, 0), 0u);
}

TEST(BoxBlur, FlatAreasStayFlatAndEdgesFadeToNothing)
{
    TestImage image(30, 30);
    image.fill(0, 0, 30, 30, 0xc8c86432u);
    FilterScratch scratch;
    boxBlur(reinterpret_cast<std::uint8_t*>(image.pixels.data()), 30, 30, 120, 4, 5, 7, 3, scratch);
    // Three passes reach 3 * 2 = 6 pixels across and 3 * 3 = 9 down, so the centre sees only flat
    // colour and must come back exactly.
    EXPECT_EQ(image.at(15, 15), 0xc8c86432u);
    // Beyond the edges counts as transparent.
    EXPECT_LT(image.alpha(0, 0), 0xc8u / 2);
}

TEST(Filters, TheReachHoldsEverythingABlurSpreads)
{
    for (double size : { 2.0, 5.0, 12.0, 33.0 }) {
        // Different sizes across and down would expose a reach that mixes up the two axes.
        std::vector<Filter> filters { BlurFilter { size, size / 2, 3 } };
        FilterReach reach = filterReach(filters, 1.0);
        // The margins are exactly the reach. If it were too small, blurred alpha would fall off
        // the image and the sum checked below would drop.
        TestImage image(reach.left + reach.right + 20, reach.top + reach.bottom + 20);
        image.fill(reach.left, reach.top, reach.left + 20, reach.top + 20, kOpaqueWhite);
        std::uint64_t before = image.alphaSum();
        FilterScratch scratch;
        applyFilters(image.view(), filters, 1.0, scratch);
        EXPECT_NEAR(double(image.alphaSum()), double(before), double(before) * 0.01) << size;
        EXPECT_TRUE(image.premultiplied());
    }
    // Sizes grow with the view, offsets by the distance.
    std::vector<Filter> shadow { DropShadowFilter { { 0, 0, 0, 255 }, 4, 4, 0, 10, 1, false, false, true, 1 } };
    FilterReach small = filterReach(shadow, 1.0), large = filterReach(shadow, 2.0);
    // At angle 0 the whole distance of 10 points right, and a blur of 4 adds at least 2 more.
    EXPECT_GE(small.right, 10 + 2);
    EXPECT_GT(large.right, small.right);
}

TEST(Filters, DropShadowsAndGlowsCompositeAsTheirFlagsSay)
{
    // A red square at 10..20 with a black shadow 5 pixels to the right, no blur.
    auto shadowed = [](bool inner, bool knockout, bool composite) {
        TestImage image(40, 30);
        image.fill(10, 10, 20, 20, kOpaqueRed);
        std::vector<Filter> filters {
            DropShadowFilter { { 0, 0, 0, 255 }, 0, 0, 0, 5, 1, inner, knockout, composite, 1 }
        };
        FilterScratch scratch;
        applyFilters(image.view(), filters, 1.0, scratch);
        return image;
    };
    TestImage outer = shadowed(false, false, true);
    EXPECT_EQ(outer.at(15, 15), kOpaqueRed);
    EXPECT_EQ(outer.at(22, 15), 0xff000000u);
    EXPECT_EQ(outer.at(27, 15), 0u);
    TestImage knockout = shadowed(false, true, true);
    EXPECT_EQ(knockout.at(15, 15), 0u);
    EXPECT_EQ(knockout.at(22, 15), 0xff000000u);
    TestImage hidden = shadowed(false, false, false);
    EXPECT_EQ(hidden.at(12, 15), 0u);
    EXPECT_EQ(hidden.at(17, 15), 0xff000000u);
    // Inner: the shadow falls inside the square's left edge, from outside it.
    TestImage inner = shadowed(true, false, true);
    EXPECT_EQ(inner.at(11, 15), 0xff000000u);
    EXPECT_EQ(inner.at(18, 15), kOpaqueRed);
    EXPECT_EQ(inner.at(5, 15), 0u);
    TestImage innerKnockout = shadowed(true, true, true);
    EXPECT_EQ(innerKnockout.at(18, 15), 0u);
    EXPECT_EQ(innerKnockout.at(11, 15), 0xff000000u);

    // A glow's strength scales the blurred alpha, saturating.
    TestImage glow(40, 40);
    glow.fill(15, 15, 25, 25, kOpaqueRed);
    std::vector<Filter> filters { GlowFilter { { 0, 0, 255, 255 }, 6, 6, 2.0, false, false, true, 1 } };
    FilterScratch scratch;
    applyFilters(glow.view(), filters, 1.0, scratch);
    EXPECT_EQ(glow.at(20, 20), kOpaqueRed);
    // A blur of 6 is a box of 5 centred on each pixel: from x = 14 it covers
    // two of the square's columns, 2/5, doubled.
    EXPECT_NEAR(double(glow.alpha(14, 20)), 204.0, 1.0);
    EXPECT_EQ(glow.at(14, 20) & 0xff, glow.alpha(14, 20));
    EXPECT_GT(glow.alpha(13, 20), 0u);
    EXPECT_EQ(glow.alpha(5, 20), 0u);
    EXPECT_TRUE(glow.premultiplied());
}

TEST(Filters, BevelsLightOneSideAndShadeTheOther)
{
    TestImage image(40, 40);
    image.fill(10, 10, 30, 30, 0xff808080u);
    std::vector<Filter> filters { BevelFilter {
        { 0, 0, 0, 255 }, { 255, 255, 255, 255 }, 3, 3, 0, 2, 1, true, false, true, false, 1 } };
    FilterScratch scratch;
    applyFilters(image.view(), filters, 1.0, scratch);
    // Angle 0: the right inner edge faces it and takes the highlight, the
    // left one the shadow.
    std::uint32_t left = image.at(10, 20), right = image.at(29, 20), middle = image.at(20, 20);
    EXPECT_LT(left & 0xff, 0x80u);
    EXPECT_GT(right & 0xff, 0x80u);
    EXPECT_EQ(middle, 0xff808080u);
    EXPECT_EQ(image.at(5, 20), 0u); // inner: nothing outside

    // On top (a full bevel): the effect shows inside and outside the shape,
    // over the object.
    TestImage full(40, 40);
    full.fill(10, 10, 30, 30, 0xff808080u);
    std::vector<Filter> onTop { BevelFilter {
        { 0, 0, 0, 255 }, { 255, 255, 255, 255 }, 0, 0, 0, 2, 1, false, false, true, true, 1 } };
    applyFilters(full.view(), onTop, 1.0, scratch);
    EXPECT_EQ(full.at(29, 20), kOpaqueWhite); // the highlight on both sides of the right edge
    EXPECT_EQ(full.at(31, 20), kOpaqueWhite);
    EXPECT_EQ(full.at(8, 20), 0xff000000u); // the shadow on both sides of the left edge
    EXPECT_EQ(full.at(11, 20), 0xff000000u);
    EXPECT_EQ(full.at(20, 20), 0xff808080u);

    // Knocked out, a full bevel keeps its effect inside the shape as well,
    // and the object itself is gone.
    TestImage knocked(40, 40);
    knocked.fill(10, 10, 30, 30, 0xff808080u);
    std::vector<Filter> knockout { BevelFilter {
        { 0, 0, 0, 255 }, { 255, 255, 255, 255 }, 0, 0, 0, 2, 1, false, true, true, true, 1 } };
    applyFilters(knocked.view(), knockout, 1.0, scratch);
    EXPECT_EQ(knocked.at(29, 20), kOpaqueWhite);
    EXPECT_EQ(knocked.at(31, 20), kOpaqueWhite);
    EXPECT_EQ(knocked.at(10, 20), 0xff000000u);
    EXPECT_EQ(knocked.at(20, 20), 0u);
}

TEST(Filters, BlurBoxesSpanAnOddNumberOfPixels)
{
    struct Case {
        double blur, scale;
        int box;
    };
    // A blur of 1 or less leaves the picture as it is, even when scaled up;
    // any more spans at least 3 pixels.
    const Case cases[] = { { 0, 1, 1 }, { 1, 1, 1 }, { 1, 4, 1 }, { 1.5, 1, 3 }, { 2, 1, 3 }, { 2, 2, 3 }, { 5, 1, 5 },
        { 10, 2, 19 }, { 4.5, 1, 3 }, { 30, 1, 29 } };
    for (const Case& c : cases)
        EXPECT_EQ(blurBox(c.blur, c.scale), c.box) << c.blur << " at " << c.scale;
}

TEST(Filters, GradientGlowTakesItsColourFromTheCoverage)
{
    TestImage image(30, 30);
    image.fill(10, 10, 20, 20, kOpaqueRed);
    GradientFilter glow;
    // Coverage picks the colour, from clear at 0 to opaque green at 255, so spots the glow doesn't
    // reach stay empty.
    glow.stops = { { 0, { 0, 0, 0, 0 } }, { 255, { 0, 255, 0, 255 } } };
    glow.strength = 1;
    glow.compositeSource = true;
    std::vector<Filter> filters { glow };
    FilterScratch scratch;
    applyFilters(image.view(), filters, 1.0, scratch);
    EXPECT_EQ(image.at(15, 15), kOpaqueRed);
    EXPECT_EQ(image.at(5, 5), 0u);
}

TEST(Filters, ColourMatrixAndConvolutionWorkOnStraightColour)
{
    TestImage image(3, 3);
    image.fill(0, 0, 3, 3, 0x80400000u); // half-transparent red, premultiplied
    ColorMatrixFilter swap;
    // Rows give the new red, green, blue and alpha, each with four factors and an offset: red
    // takes the old blue and blue the old red.
    swap.matrix = { 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0 };
    FilterScratch scratch;
    applyFilters(image.view(), { swap }, 1.0, scratch);
    // The red of 0x40 moves to blue, and unchanged alpha keeps the premultiplied value the same.
    EXPECT_EQ(image.at(1, 1), 0x80000040u);

    ConvolutionFilter identity;
    identity.matrixX = identity.matrixY = 3;
    // Only the centre weight is set, so each pixel, corners included, must return unchanged.
    identity.matrix = { 0, 0, 0, 0, 1, 0, 0, 0, 0 };
    identity.clamp = true;
    applyFilters(image.view(), { identity }, 1.0, scratch);
    EXPECT_EQ(image.at(0, 0), 0x80000040u);
    // Without clamping the default colour comes in from beyond the edges.
    ConvolutionFilter left = identity;
    left.clamp = false;
    // The weight now sits left of the centre, so each pixel takes its left neighbour, and column 0
    // reads beyond the edge.
    left.matrix = { 0, 0, 0, 1, 0, 0, 0, 0, 0 };
    left.defaultColor = { 0, 255, 0, 255 };
    applyFilters(image.view(), { left }, 1.0, scratch);
    EXPECT_EQ(image.at(0, 1), 0xff00ff00u);
    // This pixel gets what its left neighbour held before the filter, not the green written there,
    // so results must not feed back into the input.
    EXPECT_EQ(image.at(1, 1), 0x80000040u);
}
