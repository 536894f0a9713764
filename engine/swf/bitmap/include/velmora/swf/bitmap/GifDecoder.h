#pragma once
// A small GIF decoder for the GIF payloads that movies embed in their JPEG
// bitmap tags: the first image of the file, with its transparent index and
// interlacing; the logical screen around it is transparent.

#include <velmora/swf/bitmap/Bitmap.h>

namespace velmora::swf::bitmap {

bool looksLikeGif(Bytes data);
Result<Bitmap> decodeGif(Bytes data);

}
