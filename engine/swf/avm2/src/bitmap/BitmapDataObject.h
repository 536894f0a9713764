#pragma once
// flash.display.BitmapData's pixels: premultiplied ARGB, one 32-bit word a
// pixel, row by row (an opaque bitmap keeps alpha at 255).

#include "../builtins/Helpers.h"

#include <vector>

namespace velmora::swf::avm2 {

struct BitmapDataObject final : Object {
    std::uint32_t width { 0 };
    std::uint32_t height { 0 };
    bool transparent { true };
    bool disposed { false };
    std::vector<std::uint32_t> pixels;
    std::size_t size() const override { return sizeof(BitmapDataObject) + pixels.capacity() * 4; }
};

// `v` as a live BitmapData, or TypeError (ArgumentError 2015 once disposed).
BitmapDataObject* asBitmapData(Vm&, const Value& v, const char* what);

// Between a script's unmultiplied 0xAARRGGBB and the premultiplied store.
std::uint32_t premultiply(std::uint32_t argb);
std::uint32_t unpremultiply(std::uint32_t stored);

void installBitmapDataClass(Vm&);
void installBitmapClass(Vm&);

}
