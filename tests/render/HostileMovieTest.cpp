// Movies that ask for unbounded drawing work or memory end their frames
// within the renderer's limits, and what they may show still shows.

#include "HostileMovies.h"
#include "SwfBuilder.h"

#include <velmora/swf/Parser.h>
#include <velmora/swf/Player.h>
#include <velmora/swf/render/BitmapLibrary.h>
#include <velmora/swf/render/Renderer.h>

#include <gtest/gtest.h>

using namespace velmora;
using velmora::test::SwfBuilder;

namespace {

struct Drawn {
    swf::render::CairoSurface image;
    swf::render::FrameReport report;

    uint32_t at(int x, int y) const
    {
        cairo_surface_flush(image.get());
        auto* data = cairo_image_surface_get_data(image.get());
        int stride = cairo_image_surface_get_stride(image.get());
        return reinterpret_cast<const uint32_t*>(data + std::ptrdiff_t(y) * stride)[x] & 0xffffffu;
    }
};

// Loads, plays ten frames as the tools and the player do, and draws the last.
Drawn playAndDraw(std::vector<uint8_t> bytes, swf::render::RenderLimits limits = {})
{
    auto player = swf::Player::load(std::move(bytes));
    EXPECT_TRUE(player.ok()) << (player.ok() ? "" : player.error().message);
    if (!player.ok())
        return {};
    swf::render::Renderer renderer({ .quality = swf::render::Quality::Low, .limits = limits });
    Drawn drawn;
    for (int frame = 0; frame < 10; ++frame) {
        drawn.image = swf::render::renderToImage(renderer, *player.value(), 100, 100, &drawn.report);
        player.value()->advance();
    }
    return drawn;
}

}

TEST(HostileMovies, TreesOfSpritesAndButtonsStopAtTheFramesBudget)
{
    swf::render::RenderLimits limits;
    limits.maxObjectsPerFrame = 5000;
    for (auto bytes : { test::spriteTree(40), test::buttonTree(48) }) {
        Drawn drawn = playAndDraw(std::move(bytes), limits);
        EXPECT_TRUE(drawn.report.cutShort);
        EXPECT_LE(drawn.report.objectsDrawn, limits.maxObjectsPerFrame);
        // What was drawn before the budget ran out shows.
        EXPECT_NE(drawn.at(2, 2), 0xffffffu);
    }
    // A small tree draws whole.
    Drawn small = playAndDraw(test::spriteTree(6), limits);
    EXPECT_FALSE(small.report.cutShort);
    EXPECT_EQ(small.report.objectsDrawn, 1u + 2 + 4 + 8 + 16 + 32 + 64);
}

TEST(HostileMovies, NestedClipLayersStopAtTheLayerLimit)
{
    Drawn deep = playAndDraw(test::nestedClipLayers(20000));
    EXPECT_TRUE(deep.report.cutShort);
    Drawn shallow = playAndDraw(test::nestedClipLayers(3));
    EXPECT_FALSE(shallow.report.cutShort);
    EXPECT_EQ(shallow.at(50, 50), 0x008000u);
}

TEST(HostileMovies, NestedMasksShowOnlyWhereEveryMaskCovers)
{
    SwfBuilder movie(40, 40);
    movie.background({ 255, 255, 255 });
    movie.rectangleShape(1, { 0, 0, 0 }, 0, 0, 400, 800);   // left half
    movie.rectangleShape(2, { 0, 0, 0 }, 0, 0, 800, 400);   // top half
    movie.rectangleShape(3, { 0, 255, 0 }, 0, 0, 800, 800); // whole stage
    movie.place({ 1, 1, 0, 0, std::nullopt, std::nullopt, 3 });
    movie.place({ 2, 2, 0, 0, std::nullopt, std::nullopt, 3 });
    movie.place({ 3, 3 });
    movie.showFrame();
    Drawn drawn = playAndDraw(movie.finish());
    EXPECT_EQ(drawn.at(25, 25), 0x00ff00u); // both masks (100x100 shows 40x40 at 2.5x)
    EXPECT_EQ(drawn.at(25, 75), 0xffffffu); // left only
    EXPECT_EQ(drawn.at(75, 25), 0xffffffu); // top only
    EXPECT_EQ(drawn.at(75, 75), 0xffffffu);
}

TEST(HostileMovies, LargeBitmapsStayInsideTheBitmapBudget)
{
    swf::render::RenderLimits limits;
    limits.maxBitmapBytes = 10u << 20; // two bitmaps of 4 MiB
    Drawn drawn = playAndDraw(test::largeJpegs(6, 1024, 1024), limits);
    EXPECT_TRUE(drawn.report.cutShort);
    EXPECT_LE(drawn.report.bitmapBytes, limits.maxBitmapBytes);
    EXPECT_GT(drawn.report.bitmapBytes, 0u);
    // A bitmap larger than the whole budget never draws, and nothing fails.
    Drawn huge = playAndDraw(test::largeJpegs(1, 2048, 2048), limits);
    EXPECT_EQ(huge.report.bitmapBytes, 0u);
}

TEST(HostileMovies, BitmapsThatTheFrameDoesNotUseMakeRoom)
{
    auto parsed = swf::parseMovie(test::largeJpegs(3, 1024, 1024));
    ASSERT_TRUE(parsed.ok());
    const std::size_t bitmap = 1024 * 1024 * 4;
    swf::render::BitmapLibrary library(parsed.value(), 2 * bitmap);
    const swf::CharacterId a = 100, b = 102, c = 104;
    library.beginFrame();
    EXPECT_NE(library.surface(a), nullptr);
    EXPECT_NE(library.surface(b), nullptr);
    // Both held bitmaps are in use this frame: the third is left out.
    EXPECT_EQ(library.surface(c), nullptr);
    EXPECT_EQ(library.leftOutThisFrame(), 1u);

    library.beginFrame();
    EXPECT_NE(library.surface(c), nullptr); // the older of a and b goes
    EXPECT_NE(library.surface(b), nullptr);
    EXPECT_EQ(library.bytesHeld(), 2 * bitmap);
    EXPECT_EQ(library.surface(a), nullptr);
    // a decodes again once a frame leaves room for it.
    library.beginFrame();
    EXPECT_NE(library.surface(a), nullptr);
    EXPECT_LE(library.bytesHeld(), 2 * bitmap);
}

TEST(HostileMovies, DeclaredImageSizesAreReadWithoutDecoding)
{
    auto parsed = swf::parseMovie(test::largeJpegs(1, 8192, 4096));
    ASSERT_TRUE(parsed.ok());
    const swf::Character* character = parsed.value().character(100);
    ASSERT_NE(character, nullptr);
    EXPECT_EQ(swf::render::declaredBitmapBytes(parsed.value(), *character), std::size_t(8192) * 4096 * 4);
}

// A window leaves large bitmaps to another thread: the frame draws without
// them and lists them, small ones decode where they are drawn, and a bitmap
// handed back draws in the next frame.
TEST(HostileMovies, LargeBitmapsCanBeLeftToTheOwnerToDecode)
{
    using swf::render::BitmapDecoding;
    using swf::render::BitmapLibrary;
    auto small = swf::parseMovie(test::largeJpegs(2, 256, 256));
    auto large = swf::parseMovie(test::largeJpegs(2, 2048, 2048));
    ASSERT_TRUE(small.ok() && large.ok());

    BitmapLibrary inFrame(large.value());
    inFrame.beginFrame();
    EXPECT_NE(inFrame.surface(100), nullptr);
    EXPECT_TRUE(inFrame.pending().empty());

    BitmapLibrary smallByOwner(small.value(), BitmapLibrary::kDefaultMaxBytes, BitmapDecoding::LargeByOwner);
    smallByOwner.beginFrame();
    EXPECT_NE(smallByOwner.surface(100), nullptr);
    EXPECT_NE(smallByOwner.surface(102), nullptr);
    EXPECT_TRUE(smallByOwner.pending().empty());
    // Past its share of decoding a frame leaves even a small one.
    auto many = swf::parseMovie(test::largeJpegs(5, 1024, 1024));
    ASSERT_TRUE(many.ok());
    BitmapLibrary share(many.value(), BitmapLibrary::kDefaultMaxBytes, BitmapDecoding::LargeByOwner);
    share.beginFrame();
    for (swf::CharacterId id : { 100, 102, 104, 106 })
        EXPECT_NE(share.surface(id), nullptr) << id;
    EXPECT_EQ(share.surface(108), nullptr);
    EXPECT_EQ(share.pending(), (std::vector<swf::CharacterId> { 108 }));

    BitmapLibrary byOwner(large.value(), BitmapLibrary::kDefaultMaxBytes, BitmapDecoding::LargeByOwner);
    byOwner.beginFrame();
    EXPECT_EQ(byOwner.surface(100), nullptr);
    EXPECT_EQ(byOwner.surface(102), nullptr);
    EXPECT_EQ(byOwner.surface(100), nullptr);
    EXPECT_EQ(byOwner.pending(), (std::vector<swf::CharacterId> { 100, 102 }));
    EXPECT_EQ(byOwner.bytesHeld(), 0u);
    byOwner.adopt(100, swf::render::decodeBitmapCharacter(large.value(), *large.value().character(100)));
    byOwner.adopt(102, Error::make("broken"));
    byOwner.beginFrame();
    EXPECT_TRUE(byOwner.pending().empty());
    cairo_surface_t* adopted = byOwner.surface(100);
    ASSERT_NE(adopted, nullptr);
    EXPECT_EQ(cairo_image_surface_get_width(adopted), 2048);
    EXPECT_EQ(byOwner.bytesHeld(), std::size_t(2048) * 2048 * 4);
    // One that failed stays missing, with the reason, and is not asked for again.
    EXPECT_EQ(byOwner.surface(102), nullptr);
    EXPECT_EQ(byOwner.error(102), "broken");
    EXPECT_TRUE(byOwner.pending().empty());

    // Only what the budget has room for is asked for.
    auto three = swf::parseMovie(test::largeJpegs(3, 2048, 2048));
    ASSERT_TRUE(three.ok());
    BitmapLibrary tight(three.value(), 40u << 20, BitmapDecoding::LargeByOwner);
    tight.beginFrame();
    for (swf::CharacterId id : { 100, 102, 104 })
        EXPECT_EQ(tight.surface(id), nullptr) << id;
    EXPECT_EQ(tight.pending(), (std::vector<swf::CharacterId> { 100, 102 }));
}
