#pragma once
// flash.display.BitmapData's pixels: premultiplied ARGB, one 32-bit word a
// pixel, row by row (an opaque bitmap keeps alpha at 255).

#include "../builtins/Helpers.h"

#include <velmora/swf/PixelBitmap.h>

#include <memory>
#include <vector>

namespace velmora::swf::avm2 {

// The pixels live in a PixelBitmap that the Bitmaps showing them share with
// the display list; every edit calls touched().
struct BitmapDataObject final : Object {
    std::shared_ptr<PixelBitmap> shared { std::make_shared<PixelBitmap>() };
    std::uint32_t& width { shared->width };
    std::uint32_t& height { shared->height };
    std::vector<std::uint32_t>& pixels { shared->pixels };
    bool transparent { true };
    bool disposed { false };
    void touched() { shared->touch(); }
    std::size_t size() const override { return sizeof(BitmapDataObject) + pixels.capacity() * 4; }
};

// `v` as a live BitmapData, or TypeError (ArgumentError 2015 once disposed).
BitmapDataObject* asBitmapData(Vm&, const Value& v, const char* what);

// A BitmapData holding the library image that `cls` (a Bitmap or
// BitmapData subclass) is linked to; null when it is linked to none.
BitmapDataObject* libraryBitmapData(Vm&, ClassObject* cls);

// Between a script's unmultiplied 0xAARRGGBB and the premultiplied store.
std::uint32_t premultiply(std::uint32_t argb);
std::uint32_t unpremultiply(std::uint32_t stored);

// BitmapData.draw (see BitmapDataDraw.cpp).
Value drawIntoBitmap(Vm&, Value self, Args);

void installBitmapDataClass(Vm&);
void installBitmapDataChannelClass(Vm&);
void installBitmapClass(Vm&);

}
