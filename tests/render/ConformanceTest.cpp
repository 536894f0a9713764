// The corpus runner's parts: test.toml reading, the known-failures list and
// the image comparison.

#include "ImageCompare.h"
#include "KnownFailures.h"
#include "Toml.h"

#include <gtest/gtest.h>

using namespace velmora::conformance;

TEST(Toml, ReadsTheShapesOfTestFiles)
{
    auto doc = TomlDocument::parse(R"(num_frames = 30 # comment
known_failure.ruffle_check = false

[image_comparisons.output]
tolerance = 34
max_outliers = 1_070

[image_comparisons."output.02"]
trigger = 2

[[image_comparisons.shot.checks]]
tolerance = 0
[[image_comparisons.shot.checks]]
tolerance = 16

[player_options]
with_renderer = { optional = false, quality = "low" }
viewport_dimensions = { width = 200, height = 100, scale_factor = 1 }
list = [1, "a]", [2]]
name = "a \"quoted\" # text"
)");
    ASSERT_TRUE(doc.ok()) << doc.error().message;
    const TomlDocument& t = doc.value();
    EXPECT_EQ(t.getInt({ "num_frames" }), 30);
    EXPECT_EQ(t.getBool({ "known_failure", "ruffle_check" }), false);
    EXPECT_EQ(t.getInt({ "image_comparisons", "output", "max_outliers" }), 1070);
    EXPECT_EQ(t.getInt({ "image_comparisons", "output.02", "trigger" }), 2);
    EXPECT_EQ(t.children({ "image_comparisons" }), (std::vector<std::string> { "output", "output.02", "shot" }));
    EXPECT_EQ(t.children({ "image_comparisons", "shot", "checks" }), (std::vector<std::string> { "0", "1" }));
    EXPECT_EQ(t.getInt({ "image_comparisons", "shot", "checks", "1", "tolerance" }), 16);
    EXPECT_EQ(t.get({ "player_options", "with_renderer", "quality" }), "low");
    EXPECT_EQ(t.getInt({ "player_options", "viewport_dimensions", "height" }), 100);
    EXPECT_EQ(t.get({ "player_options", "name" }), "a \"quoted\" # text");
    EXPECT_FALSE(t.get({ "missing" }));

    EXPECT_FALSE(TomlDocument::parse("key = \"unterminated\n").ok());
    EXPECT_FALSE(TomlDocument::parse("[table\nkey 5\n").ok());
}

TEST(KnownFailures, KeepsHeaderAndIgnoresBlankLines)
{
    KnownFailures list = KnownFailures::parse("# header\n\nswfdec/image/a.swf\n  ruffle/b  \r\n# later comment\n");
    EXPECT_EQ(list.ids, (std::set<std::string> { "ruffle/b", "swfdec/image/a.swf" }));
    EXPECT_EQ(list.serialize(), "# header\nruffle/b\nswfdec/image/a.swf\n");
}

TEST(ImageCompare, CountsPixelsBeyondTolerance)
{
    using velmora::swf::render::createImageSurface;
    auto a = createImageSurface(CAIRO_FORMAT_ARGB32, 4, 1);
    auto b = createImageSurface(CAIRO_FORMAT_RGB24, 4, 1);
    auto* pa = reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(a.get()));
    auto* pb = reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(b.get()));
    // Same, off by 3, off by 4, and a premultiplied half-transparent pixel
    // against its opaque straight colour (differs in alpha only).
    uint32_t left[4] = { 0xff102030, 0xff102033, 0xff102034, 0x80400000 };
    uint32_t right[4] = { 0x102030, 0x102030, 0x102030, 0x800000 };
    for (int i = 0; i < 4; ++i) {
        pa[i] = left[i];
        pb[i] = right[i];
    }
    cairo_surface_mark_dirty(a.get());
    cairo_surface_mark_dirty(b.get());
    Comparison c = compareImages(a.get(), b.get(), 3);
    EXPECT_EQ(c.outliers, 2);
    EXPECT_EQ(c.maxDifference, 127);
    EXPECT_TRUE(c.passes({ 3, 2 }));
    EXPECT_FALSE(c.passes({ 3, 1 }));

    auto other = createImageSurface(CAIRO_FORMAT_ARGB32, 2, 2);
    EXPECT_FALSE(compareImages(a.get(), other.get(), 255).sizeMatches);
}
