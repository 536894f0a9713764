// Where a text field's box lands on the pixel grid: its corner and its size
// snap to whole pixels separately (a half going down), and the border of a
// device-text field leaves the pixel at its far corner clear.

#include <velmora/swf/render/TextDrawer.h>

#include <gtest/gtest.h>

#include <set>
#include <utility>

using namespace velmora;
using namespace velmora::swf;

namespace {

// Black pixels of a white 40x40 picture holding one bordered field of
// width x height pixels placed at (x, y) pixels.
std::set<std::pair<int, int>> drawBorder(double x, double y, int width, int height, bool embedded)
{
    render::CairoSurface surface = render::createImageSurface(CAIRO_FORMAT_ARGB32, 40, 40);
    render::CairoContext cr(cairo_create(surface.get()));
    cairo_set_source_rgb(cr.get(), 1, 1, 1);
    cairo_paint(cr.get());
    text::FontBook fonts;
    text::EditField field(Rect { 0, width * 20, 0, height * 20 }, fonts);
    field.editSettings().border = true;
    field.editSettings().embedFonts = embedded;
    cairo_matrix_t deviceFromField;
    cairo_matrix_init(&deviceFromField, 1.0 / 20, 0, 0, 1.0 / 20, x, y);
    render::DrawContext context;
    context.cr = cr.get();
    render::GlyphCache glyphs;
    render::drawTextField(field, deviceFromField, {}, context, glyphs);
    cairo_surface_flush(surface.get());
    const auto* data = cairo_image_surface_get_data(surface.get());
    int stride = cairo_image_surface_get_stride(surface.get());
    std::set<std::pair<int, int>> black;
    for (int row = 0; row < 40; ++row)
        for (int column = 0; column < 40; ++column)
            if ((reinterpret_cast<const std::uint32_t*>(data + row * stride)[column] & 0xffffffu) == 0)
                black.insert({ column, row });
    return black;
}

std::set<std::pair<int, int>> outline(int left, int top, int right, int bottom, bool farCorner)
{
    std::set<std::pair<int, int>> pixels;
    for (int x = left; x <= right; ++x)
        for (int y = top; y <= bottom; ++y)
            if (x == left || x == right || y == top || y == bottom)
                pixels.insert({ x, y });
    if (!farCorner)
        pixels.erase({ right, bottom });
    return pixels;
}

}

TEST(FieldBox, SnapsCornerAndSizeSeparately)
{
    struct Case {
        double x, y;
        int left, top;
    };
    const Case cases[] = {
        { 5.25, 5.25, 5, 5 },
        { 5.5, 10.5, 5, 10 }, // a half goes to the lower pixel
        { 5.7, 3.2, 6, 3 },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(drawBorder(c.x, c.y, 10, 8, false), outline(c.left, c.top, c.left + 10, c.top + 8, false))
            << c.x << "," << c.y;
    }
}

TEST(FieldBox, DeviceTextBorderLeavesTheFarCornerClear)
{
    EXPECT_EQ(drawBorder(4, 4, 10, 10, false), outline(4, 4, 14, 14, false));
    EXPECT_TRUE(drawBorder(4, 4, 0, 0, false).empty());
    // Embedded outlines draw the border as a shape's line, corners closed.
    EXPECT_EQ(drawBorder(4, 4, 10, 10, true), outline(4, 4, 14, 14, true));
}
