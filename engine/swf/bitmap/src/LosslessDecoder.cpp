/*
 * Decodes the zlib-compressed pixel formats. The format first fixes the byte size of the colour
 * table and of a padded row, which gives the exact output to ask of inflateCapped. The inflated
 * buffer is then brought to that size, so the pixel loops can index it without further checks.
 * Colour-mapped images look each byte up in a table converted beforehand; the direct formats
 * convert pixel by pixel.
 */
#include <velmora/swf/bitmap/LosslessDecoder.h>
#include <velmora/swf/bitmap/Inflate.h>

#include <string>

namespace velmora::swf::bitmap {

namespace {

// Rounds up to a multiple of four: 5 bytes become 8, and 8 stay 8.
std::size_t paddedRow(std::size_t bytes) { return (bytes + 3) & ~std::size_t(3); }

// Repeating the top bits at the bottom spreads 0..31 over the full 0..255: 31 becomes 255 and 16
// becomes 132, where a plain shift would stop at 248.
uint8_t expand5(unsigned v) { return uint8_t((v << 3) | (v >> 2)); }

}

Result<Bitmap> decodeLossless(LosslessVersion version, const LosslessHeader& header, Bytes compressed)
{
    auto allocated = allocateBitmap(header.width, header.height);
    if (!allocated.ok())
        return allocated.error();
    Bitmap bitmap = allocated.release_value();
    const std::size_t w = std::size_t(header.width);
    const std::size_t h = std::size_t(header.height);
    const bool alpha = version == LosslessVersion::WithAlpha;

    std::size_t tableBytes = 0;
    std::size_t rowBytes = 0;
    switch (header.format) {
    case LosslessFormat::ColorMapped8:
        // Keeps the conversion below within its 256-entry table.
        if (header.colorTableSize < 1 || header.colorTableSize > 256)
            return Error::make("lossless bitmap: bad colour table size");
        tableBytes = std::size_t(header.colorTableSize) * (alpha ? 4 : 3);
        rowBytes = paddedRow(w);
        break;
    case LosslessFormat::Rgb15:
        if (alpha)
            return Error::make("lossless bitmap: 15-bit format has no alpha version");
        // Two bytes per pixel before padding, so a width of 3 takes 8 bytes, not 6.
        rowBytes = paddedRow(w * 2);
        break;
    case LosslessFormat::Rgb24:
        // Four bytes per pixel in both versions, so rows are aligned without padding.
        rowBytes = w * 4;
        break;
    default:
        return Error::make("lossless bitmap: unknown format " + std::to_string(int(header.format)));
    }

    const std::size_t expected = tableBytes + rowBytes * h;
    auto inflated = inflateCapped(compressed, expected);
    if (!inflated.ok())
        return Error::make("lossless bitmap: " + inflated.error().message);
    std::vector<uint8_t> raw = inflated.release_value();
    // Missing pixels are tolerated, but a partial colour table would give wrong colours throughout
    // the image, so it is an error.
    if (raw.size() < tableBytes)
        return Error::make("lossless bitmap: truncated colour table");
    // Short pixel data: the rest of the image stays transparent, as far as
    // the data reaches it is shown.
    raw.resize(expected, 0);

    if (header.format == LosslessFormat::ColorMapped8) {
        uint32_t table[256] {};
        for (int i = 0; i < header.colorTableSize; ++i) {
            const uint8_t* c = raw.data() + std::size_t(i) * (alpha ? 4 : 3);
            // The RGBA colour-map entries are straight colour; premultiply them.
            table[i] = alpha ? premultiply(c[3], c[0], c[1], c[2]) : packPremultiplied(0xff, c[0], c[1], c[2]);
        }
        for (std::size_t y = 0; y < h; ++y) {
            const uint8_t* row = raw.data() + tableBytes + y * rowBytes;
            uint32_t* out = bitmap.pixels.data() + y * w;
            // An index at or beyond the table's size becomes a transparent pixel.
            for (std::size_t x = 0; x < w; ++x)
                out[x] = row[x] < header.colorTableSize ? table[row[x]] : 0;
        }
        return bitmap;
    }

    for (std::size_t y = 0; y < h; ++y) {
        const uint8_t* row = raw.data() + y * rowBytes;
        uint32_t* out = bitmap.pixels.data() + y * w;
        for (std::size_t x = 0; x < w; ++x) {
            if (header.format == LosslessFormat::Rgb15) {
                // The pixel is big-endian, unlike the tag's header fields. The top bit is ignored,
                // then come five bits each of red, green and blue: 0x7c00 is pure red.
                unsigned v = (unsigned(row[x * 2]) << 8) | row[x * 2 + 1];
                out[x] = packPremultiplied(0xff, expand5((v >> 10) & 31), expand5((v >> 5) & 31), expand5(v & 31));
                continue;
            }
            const uint8_t* p = row + x * 4;
            // Without alpha the first of the four bytes is ignored and the pixel is opaque.
            if (!alpha) {
                out[x] = packPremultiplied(0xff, p[1], p[2], p[3]);
                continue;
            }
            // Already premultiplied; clamp colour to alpha so a bad file
            // cannot produce the out-of-range values cairo assumes absent.
            uint8_t a = p[0];
            // With alpha 100, a channel of 200 is cut to 100, while one of 60 is kept.
            out[x] = packPremultiplied(a, std::min(p[1], a), std::min(p[2], a), std::min(p[3], a));
        }
    }
    return bitmap;
}

}
