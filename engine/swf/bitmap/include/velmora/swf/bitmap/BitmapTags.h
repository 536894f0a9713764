#pragma once
// Decodes a bitmap character from the body of its defining tag (everything
// after the character id), dispatching on the tag code.

#include <velmora/swf/bitmap/Bitmap.h>

#include <optional>

namespace velmora::swf::bitmap {

enum class BitmapTag : uint16_t {
    DefineBits = 6,
    DefineBitsLossless = 20,
    DefineBitsJpeg2 = 21,
    DefineBitsJpeg3 = 35,
    DefineBitsLossless2 = 36,
    DefineBitsJpeg4 = 90,
};

bool isBitmapTag(uint16_t code);

// PNG and GIF payloads carry their own transparency: a JPEG3/4 alpha plane
// applies to JPEG data only.
bool looksLikePngOrGif(Bytes data);

struct ImageSize {
    int width { 0 };
    int height { 0 };
};

// The size that JPEG, PNG or GIF image data declares in its header, read
// without decoding: JPEG's first frame header (SOFn), PNG's IHDR, GIF's
// logical screen. Nothing when the header cannot be found.
std::optional<ImageSize> declaredImageSize(Bytes data, Bytes jpegTables = {});

// Decodes JPEG, PNG or GIF image data by its signature. `jpegTables` is used
// only by JPEG data (DefineBits shares the movie's JPEGTables).
Result<Bitmap> decodeImageData(Bytes data, Bytes jpegTables = {});

// Applies a zlib-compressed alpha plane (one byte per pixel) to an opaque
// JPEG image. A missing or short plane leaves the rest opaque.
Result<void> applyAlphaPlane(Bitmap& bitmap, Bytes compressedAlpha);

// `body` is the tag's data after the 16-bit character id.
Result<Bitmap> decodeBitmapTag(BitmapTag tag, Bytes body, Bytes jpegTables);

}
