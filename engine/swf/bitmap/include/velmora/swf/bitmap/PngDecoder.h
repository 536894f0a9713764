#pragma once
// A small PNG decoder for the PNG payloads that movies embed in their JPEG
// bitmap tags. All colour types and bit depths, tRNS transparency and Adam7
// interlacing; ancillary chunks (gamma, colour profiles) are ignored, as the
// movie's colours are device colours.

#include <velmora/swf/bitmap/Bitmap.h>

namespace velmora::swf::bitmap {

bool looksLikePng(Bytes data);
Result<Bitmap> decodePng(Bytes data);

}
