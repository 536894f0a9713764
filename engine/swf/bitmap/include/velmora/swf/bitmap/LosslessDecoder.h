#pragma once
// The zlib-compressed "lossless" bitmaps: colour-mapped 8-bit, 15-bit and
// 24-bit direct colour, and (in the second version of the tag) RGBA colour
// maps and premultiplied 32-bit ARGB.

#include <velmora/swf/bitmap/Bitmap.h>

namespace velmora::swf::bitmap {

enum class LosslessVersion {
    Opaque,   // DefineBitsLossless: RGB colour maps, PIX15, PIX24
    WithAlpha // DefineBitsLossless2: RGBA colour maps, premultiplied ARGB
};

enum class LosslessFormat : uint8_t {
    ColorMapped8 = 3,
    Rgb15 = 4,
    Rgb24 = 5,
};

struct LosslessHeader {
    LosslessFormat format { LosslessFormat::Rgb24 };
    int width { 0 };
    int height { 0 };
    int colorTableSize { 0 }; // number of entries, for ColorMapped8
};

// `compressed` is the ZlibBitmapData field.
Result<Bitmap> decodeLossless(LosslessVersion version, const LosslessHeader& header, Bytes compressed);

}
