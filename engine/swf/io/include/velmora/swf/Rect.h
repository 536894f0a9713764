#pragma once

#include <cstdint>

namespace velmora::swf {

// A rectangle in twips (1/20 pixel), as the RECT record stores it.
struct Rect {
    std::int32_t xMin { 0 };
    std::int32_t xMax { 0 };
    std::int32_t yMin { 0 };
    std::int32_t yMax { 0 };

    std::int32_t width() const { return xMax - xMin; }
    std::int32_t height() const { return yMax - yMin; }
    bool operator==(const Rect&) const = default;
};

}
