#pragma once
// The bitmap filters of PlaceObject3 (blur, drop shadow, glow, bevel,
// gradient glow and bevel, convolution, colour matrix), applied to an object
// already drawn into its own premultiplied ARGB32 image.
//
// All work is in integers on 8-bit channels, as the formats store them: box
// blurs repeated once per quality pass, strengths in 1/256 steps, colours
// composited with exact division by 255. The image covers the object's
// bounds plus the filters' reach (filterReach), so nothing is lost at its
// edges.

#include <velmora/swf/Filters.h>
#include <velmora/swf/render/Cairo.h>

#include <cstdint>
#include <vector>

namespace velmora::swf::render {

// A premultiplied ARGB32 picture in memory that the caller owns.
struct PixelImage {
    std::uint32_t* pixels { nullptr };
    int width { 0 };
    int height { 0 };
    int stride { 0 }; // in pixels

    std::uint32_t& at(int x, int y) { return pixels[std::ptrdiff_t(y) * stride + x]; }
};

// How far (in device pixels) the filters may move or spread an object's
// picture beyond its bounds, on each side.
struct FilterReach {
    int left { 0 }, top { 0 }, right { 0 }, bottom { 0 };
};

// Planes that filters work in, kept between objects and frames so that
// filtering allocates nothing once they have grown to the largest object.
class FilterScratch {
public:
    std::vector<std::uint8_t>& plane(int index, std::size_t size);
    std::vector<std::uint32_t>& sums(std::size_t size);

private:
    std::vector<std::uint8_t> m_planes[4];
    std::vector<std::uint32_t> m_sums;
};

// `pixelScale` is device pixels per stage pixel: filter sizes are given in
// stage pixels and grow with the view.
FilterReach filterReach(const std::vector<Filter>& filters, double pixelScale);
void applyFilters(PixelImage image, const std::vector<Filter>& filters, double pixelScale, FilterScratch& scratch);

// Box blur of an image with `channels` bytes per pixel (4 for ARGB32, 1 for
// an alpha plane), `passes` times, with boxes boxX by boxY pixels wide. Values
// beyond the edges count as zero.
void boxBlur(std::uint8_t* data, int width, int height, int strideBytes, int channels, int boxX, int boxY, int passes,
    FilterScratch& scratch);

// The box width in device pixels (odd) for a blur amount in stage pixels; a
// width of 1 leaves the picture as it is.
int blurBox(double blur, double pixelScale);

}
