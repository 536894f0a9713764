#include <velmora/swf/render/Filters.h>

namespace velmora::swf::render {

void boxBlur(uint32_t*, int, int, int, double, double, int) { }

void applyFilters(cairo_surface_t*, const std::vector<Filter>&, double) { }

}
