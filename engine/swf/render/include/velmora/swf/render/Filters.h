#pragma once
// The bitmap filters of PlaceObject3 (blur, drop shadow, glow, bevel, colour
// matrix, convolution), applied to an object already drawn into its own
// premultiplied ARGB32 image.

#include <velmora/swf/Filters.h>
#include <velmora/swf/render/Cairo.h>

#include <vector>

namespace velmora::swf::render {

// `pixelScale` is device pixels per stage pixel: filter sizes are given in
// stage pixels and grow with the view.
void applyFilters(cairo_surface_t* image, const std::vector<Filter>& filters, double pixelScale);

// Box blur of a premultiplied ARGB32 image, `passes` times, with box widths
// blurX by blurY pixels. Exposed for tests.
void boxBlur(uint32_t* pixels, int width, int height, int stride, double blurX, double blurY, int passes);

}
