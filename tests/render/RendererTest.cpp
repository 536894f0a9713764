// End-to-end drawing of small generated movies: fills on either side of an
// edge, placement matrices, colour transforms, clip layers, the Alpha blend
// mode, cached bitmaps on whole pixels and following the clips of a button,
// and sizes that must stay bounded.

#include "SwfBuilder.h"

#include <velmora/swf/Player.h>
#include <velmora/swf/render/Renderer.h>

#include <gtest/gtest.h>

using namespace velmora;
using velmora::test::SwfBuilder;

namespace {

struct Frame {
    swf::render::CairoSurface surface;

    uint32_t at(int x, int y) const
    {
        cairo_surface_flush(surface.get());
        auto* data = cairo_image_surface_get_data(surface.get());
        int stride = cairo_image_surface_get_stride(surface.get());
        return reinterpret_cast<const uint32_t*>(data + std::ptrdiff_t(y) * stride)[x] & 0xffffffu;
    }
    int width() const { return cairo_image_surface_get_width(surface.get()); }
    int height() const { return cairo_image_surface_get_height(surface.get()); }
};

Frame render(std::vector<uint8_t> movie, int width = 0, int height = 0,
    swf::render::Quality quality = swf::render::Quality::Low)
{
    auto player = swf::Player::load(std::move(movie));
    EXPECT_TRUE(player.ok()) << (player.ok() ? "" : player.error().message);
    if (!player.ok())
        return {};
    swf::render::Renderer renderer({ quality, true });
    return { swf::render::renderToImage(renderer, *player.value(), width, height) };
}

constexpr uint32_t kRed = 0xff0000, kGreen = 0x00ff00, kBlue = 0x0000ff, kWhite = 0xffffff;

}

TEST(Renderer, FillsEitherSideOfTheEdgesAndPlacesWithMatrix)
{
    SwfBuilder movie(40, 20);
    movie.background({ 255, 255, 255 });
    movie.rectangleShape(1, { 255, 0, 0 }, 0, 0, 200, 200);
    movie.rectangleShape(2, { 0, 0, 255 }, 0, 0, 200, 200, /*fillOnLeft=*/true);
    movie.place({ 1, 1, 20, 20 });
    movie.place({ 2, 2, 400, 100, 2.0 }); // 10 px square scaled to 20 px at (20, 5)
    movie.showFrame();
    Frame f = render(movie.finish());
    ASSERT_EQ(f.width(), 40);
    ASSERT_EQ(f.height(), 20);
    EXPECT_EQ(f.at(5, 5), kRed);
    EXPECT_EQ(f.at(0, 0), kWhite);
    EXPECT_EQ(f.at(12, 5), kWhite);
    EXPECT_EQ(f.at(21, 6), kBlue);
    EXPECT_EQ(f.at(38, 18), kBlue);
    EXPECT_EQ(f.at(19, 6), kWhite);
}

TEST(Renderer, AppliesColourTransforms)
{
    SwfBuilder movie(20, 20);
    movie.rectangleShape(1, { 255, 0, 0 }, 0, 0, 400, 400);
    // Red times 0, plus 255 green: the square turns green.
    movie.place({ 1, 1, 0, 0, std::nullopt, std::array<int16_t, 8> { 0, 256, 256, 256, 0, 255, 0, 0 } });
    movie.showFrame();
    Frame f = render(movie.finish());
    EXPECT_EQ(f.at(10, 10), kGreen);
}

TEST(Renderer, ClipLayerMasksOnlyTheDepthsItCovers)
{
    SwfBuilder movie(40, 20);
    movie.background({ 255, 255, 255 });
    movie.rectangleShape(1, { 0, 0, 0 }, 0, 0, 200, 400); // mask: left 10 px
    movie.rectangleShape(2, { 0, 255, 0 }, 0, 0, 800, 400); // whole stage
    movie.rectangleShape(3, { 0, 0, 255 }, 0, 0, 800, 100); // top strip, above the clip range
    movie.place({ 1, 1, 0, 0, std::nullopt, std::nullopt, 2 });
    movie.place({ 2, 2 });
    movie.place({ 3, 3 });
    movie.showFrame();
    Frame f = render(movie.finish());
    EXPECT_EQ(f.at(5, 10), kGreen);  // inside the mask
    EXPECT_EQ(f.at(30, 10), kWhite); // masked away
    EXPECT_EQ(f.at(30, 2), kBlue);   // depth 3 is not clipped
    EXPECT_EQ(f.at(2, 2), kBlue);
}

TEST(Renderer, ScalesTheStageIntoTheRequestedSize)
{
    SwfBuilder movie(20, 10);
    movie.background({ 0, 0, 255 });
    movie.rectangleShape(1, { 255, 0, 0 }, 0, 0, 200, 200);
    movie.place({ 1, 1 });
    movie.showFrame();
    // Twice the size: the square covers the left half; 40x40 letterboxes.
    Frame twice = render(movie.finish(), 40, 20);
    EXPECT_EQ(twice.at(15, 15), kRed);
    EXPECT_EQ(twice.at(25, 5), kBlue);
}

TEST(Renderer, HostileSizesStayBounded)
{
    // A stage of 0x0 and a shape squeezed to a zero matrix draw without
    // trouble; an absurd stage is capped.
    SwfBuilder empty(0, 0);
    empty.rectangleShape(1, { 255, 0, 0 }, 0, 0, 200, 200);
    empty.place({ 1, 1, 0, 0, 0.0 });
    empty.showFrame();
    Frame tiny = render(empty.finish());
    EXPECT_EQ(tiny.width(), 1);

    SwfBuilder wide(25000, 10);
    wide.showFrame();
    auto player = swf::Player::load(wide.finish());
    ASSERT_TRUE(player.ok());
    swf::render::Renderer renderer;
    Frame capped { swf::render::renderToImage(renderer, *player.value(), 0, 0) };
    ASSERT_TRUE(capped.surface);
    EXPECT_EQ(capped.width(), swf::render::kMaxImageDimension);
}

TEST(Renderer, AlphaBlendChangesTheLayerOnlyWithinTheObjectsRectangle)
{
    // A layer of red over the whole stage; an object of half alpha over
    // 10..20 x 5..15 with the Alpha blend mode halves the layer's alpha
    // there only.
    constexpr uint8_t kLayer = 2, kAlpha = 11;
    SwfBuilder layer(0, 0);
    layer.place({ 1, 1 });
    layer.place({ 2, 2, 200, 100, std::nullopt, std::array<int16_t, 8> { 256, 256, 256, 128, 0, 0, 0, 0 }, 0, kAlpha });
    layer.showFrame();
    SwfBuilder movie(40, 20);
    movie.background({ 255, 255, 255 });
    movie.rectangleShape(1, { 255, 0, 0 }, 0, 0, 800, 400);
    movie.rectangleShape(2, { 0, 0, 255 }, 0, 0, 200, 200);
    movie.defineSprite(3, layer);
    movie.place({ 1, 3, 0, 0, std::nullopt, std::nullopt, 0, kLayer });
    movie.showFrame();
    Frame f = render(movie.finish());
    EXPECT_NEAR(double((f.at(15, 10) >> 8) & 0xff), 127.0, 2.0); // half red over white
    EXPECT_EQ(f.at(15, 10) >> 16, 0xffu);
    EXPECT_EQ(f.at(5, 10), kRed);
    EXPECT_EQ(f.at(25, 10), kRed);
    EXPECT_EQ(f.at(15, 2), kRed);
}

TEST(Renderer, CachedBitmapsSitOnWholePixels)
{
    // A 10 px square half a pixel off the grid: drawn as it is, its edge
    // columns are half covered; cached as a bitmap, it moves to x = 11.
    auto draw = [](bool cached) {
        SwfBuilder movie(40, 20);
        movie.background({ 255, 255, 255 });
        movie.rectangleShape(1, { 255, 0, 0 }, 0, 0, 200, 200);
        SwfBuilder::Place place { 1, 1, 210, 100 };
        place.cacheAsBitmap = cached;
        movie.place(place);
        movie.showFrame();
        return render(movie.finish(), 0, 0, swf::render::Quality::High);
    };
    Frame plain = draw(false);
    EXPECT_NE(plain.at(10, 10), kWhite);
    EXPECT_NE(plain.at(10, 10), kRed);
    Frame cached = draw(true);
    EXPECT_EQ(cached.at(10, 10), kWhite);
    EXPECT_EQ(cached.at(11, 10), kRed);
    EXPECT_EQ(cached.at(20, 10), kRed);
    EXPECT_EQ(cached.at(21, 10), kWhite);
}

TEST(Renderer, CachedButtonsShowTheirStateClipsPlaying)
{
    // A button kept as a bitmap whose up state is a clip that covers its red
    // square with a green one on its second frame: the kept picture follows.
    SwfBuilder clip(0, 0);
    clip.place({ 1, 1 });
    clip.showFrame();
    clip.place({ 2, 2 });
    clip.showFrame();
    SwfBuilder movie(40, 20);
    movie.background({ 255, 255, 255 });
    movie.rectangleShape(1, { 255, 0, 0 }, 0, 0, 200, 200);
    movie.rectangleShape(2, { 0, 255, 0 }, 0, 0, 200, 200);
    movie.defineSprite(3, clip);
    movie.defineButton(4, { { 3, 1 } });
    SwfBuilder::Place place { 1, 4, 200, 100 };
    place.cacheAsBitmap = true;
    movie.place(place);
    movie.showFrame();
    auto player = swf::Player::load(movie.finish());
    ASSERT_TRUE(player.ok()) << player.error().message;
    swf::render::Renderer renderer({ swf::render::Quality::Low, true });
    Frame first { swf::render::renderToImage(renderer, *player.value()) };
    EXPECT_EQ(first.at(15, 10), kRed);
    player.value()->advance();
    Frame second { swf::render::renderToImage(renderer, *player.value()) };
    EXPECT_EQ(second.at(15, 10), kGreen);
}
