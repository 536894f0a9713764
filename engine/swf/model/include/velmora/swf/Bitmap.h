#pragma once
// Bitmap characters, kept as the file stores them. Decoding (JPEG, PNG, GIF,
// zlib) is the renderer's business.

#include <velmora/swf/Geometry.h>

#include <cstdint>
#include <vector>

namespace velmora::swf {

enum class JpegSource : std::uint8_t {
    DefineBits, // needs the movie's JPEGTables
    DefineBitsJpeg2,
    DefineBitsJpeg3, // with a zlib alpha plane
    DefineBitsJpeg4, // with alpha and deblocking
};

struct JpegBitmap {
    JpegSource source { JpegSource::DefineBitsJpeg2 };
    // JPEG (possibly with an erroneous 0xFFD9 0xFFD8 pair at the start), or
    // from JPEG2 on also PNG or GIF data.
    std::vector<std::uint8_t> imageData;
    // DefineBits only: the movie's JPEGTables (encoding tables) at the time.
    std::vector<std::uint8_t> jpegTables;
    // JPEG3/4: zlib-compressed 8-bit alpha, one byte per pixel; may be empty.
    std::vector<std::uint8_t> compressedAlpha;
    double deblocking { 0 }; // JPEG4, 8.8
};

enum class LosslessFormat : std::uint8_t {
    ColorMapped8 = 3,
    Rgb15 = 4, // DefineBitsLossless only
    Rgb24 = 5, // 32-bit pixels (ARGB in DefineBitsLossless2)
};

struct LosslessBitmap {
    LosslessFormat format { LosslessFormat::Rgb24 };
    bool hasAlpha { false }; // DefineBitsLossless2
    std::uint16_t width { 0 };
    std::uint16_t height { 0 };
    // Colour-mapped only: number of colour table entries (the file's
    // BitmapColorTableSize + 1).
    std::uint16_t colorTableSize { 0 };
    // zlib-compressed colour table and pixels, rows padded to 32 bits.
    std::vector<std::uint8_t> compressedData;
};

}
