#pragma once

#include <algorithm>
#include <cstdint>

namespace velmora::swf {

// A rectangle in twips (1/20 pixel), as the RECT record stores it.
struct Rect {
    std::int32_t xMin { 0 };
    std::int32_t xMax { 0 };
    std::int32_t yMin { 0 };
    std::int32_t yMax { 0 };

    // A RECT's fields are signed and as wide as the file says, so a hostile
    // one spans more than 32 bits: the extent saturates instead.
    std::int32_t width() const { return span(xMin, xMax); }
    std::int32_t height() const { return span(yMin, yMax); }
    bool operator==(const Rect&) const = default;

private:
    static std::int32_t span(std::int32_t from, std::int32_t to)
    {
        std::int64_t extent = std::int64_t(to) - from;
        return std::int32_t(std::clamp<std::int64_t>(extent, INT32_MIN, INT32_MAX));
    }
};

}
