/*
 * Turns a bitmap tag's body into pixels. decodeBitmapTag picks the path by tag: lossless bodies
 * have their short header parsed here and go on to decodeLossless, the others reach a decoder
 * through decodeImageData or go straight to decodeJpeg. The two tags with a separate alpha plane
 * decode the image first and then multiply the inflated plane into it. declaredImageSize is an
 * independent route that reads dimensions from the headers and allocates no pixels.
 */
#include <velmora/swf/bitmap/BitmapTags.h>
#include <velmora/swf/bitmap/GifDecoder.h>
#include <velmora/swf/bitmap/Inflate.h>
#include <velmora/swf/bitmap/JpegDecoder.h>
#include <velmora/swf/bitmap/LosslessDecoder.h>
#include <velmora/swf/bitmap/PngDecoder.h>

namespace velmora::swf::bitmap {

namespace {

// Little-endian, without a bounds check: the caller must have made sure that at + 1 lies inside
// the data.
uint16_t u16(Bytes b, std::size_t at) { return uint16_t(b[at] | (b[at + 1] << 8)); }
uint32_t u32(Bytes b, std::size_t at) { return uint32_t(u16(b, at)) | (uint32_t(u16(b, at + 2)) << 16); }

Result<Bitmap> decodeLosslessTag(LosslessVersion version, Bytes body)
{
    // One format byte plus two 16-bit dimensions. The colour-mapped format needs a sixth byte,
    // checked once the format is known.
    if (body.size() < 5)
        return Error::make("lossless bitmap: truncated header");
    LosslessHeader header;
    header.format = LosslessFormat(body[0]);
    header.width = u16(body, 1);
    header.height = u16(body, 3);
    std::size_t offset = 5;
    if (header.format == LosslessFormat::ColorMapped8) {
        if (body.size() < 6)
            return Error::make("lossless bitmap: truncated header");
        // The byte stores the entry count less one, so 255 means 256 entries and an empty table
        // cannot be expressed.
        header.colorTableSize = body[5] + 1;
        offset = 6;
    }
    return decodeLossless(version, header, body.subspan(offset));
}

// headerSize is 4 or 6. Both cover the 32-bit length read below, so the size check must come
// first.
Result<Bitmap> decodeJpegWithAlpha(Bytes body, std::size_t headerSize)
{
    if (body.size() < headerSize)
        return Error::make("JPEG bitmap: truncated header");
    // The length of the image data is also where the alpha plane begins, counted from the end of
    // the header.
    uint32_t imageSize = u32(body, 0);
    Bytes rest = body.subspan(headerSize);
    if (imageSize > rest.size())
        return Error::make("JPEG bitmap: alpha offset beyond the tag");
    Bytes image = rest.first(imageSize);
    auto decoded = decodeImageData(image);
    if (!decoded.ok())
        return decoded;
    Bitmap bitmap = decoded.release_value();
    // The alpha plane only accompanies JPEG data; PNG and GIF carry their own.
    if (!looksLikePngOrGif(image) && rest.size() > imageSize) {
        auto applied = applyAlphaPlane(bitmap, rest.subspan(imageSize));
        if (!applied.ok())
            return applied.error();
    }
    return bitmap;
}

}

bool looksLikePngOrGif(Bytes data) { return looksLikePng(data) || looksLikeGif(data); }

namespace {

uint16_t be16(Bytes b, std::size_t at) { return uint16_t((b[at] << 8) | b[at + 1]); }

// "SOFn: FF C0..CF except C4 (DHT), C8 (JPG) and CC (DAC); then length,
// sample precision, number of lines (Y), samples per line (X)".
std::optional<ImageSize> jpegFrameSize(Bytes data)
{
    // Walks the marker segments as the decoder would, so that bytes inside a
    // table are not taken for a marker.
    std::size_t i = 0;
    while (i + 1 < data.size()) {
        // Steps one byte at a time over stray data and over 0xff fill bytes, until an 0xff is
        // followed by a real marker code.
        if (data[i] != 0xff || data[i + 1] == 0xff) {
            ++i;
            continue;
        }
        uint8_t marker = data[i + 1];
        // These markers stand alone. Reading a length after them would skip into unrelated data.
        if (marker == 0xd8 || marker == 0xd9 || marker == 0x01 || (marker >= 0xd0 && marker <= 0xd7)) {
            i += 2;
            continue;
        }
        bool frame = marker >= 0xc0 && marker <= 0xcf && marker != 0xc4 && marker != 0xc8 && marker != 0xcc;
        // From i: marker (2 bytes), length (2), precision (1), height at i + 5, width at i + 7,
        // hence the 9 bytes.
        if (frame && i + 9 <= data.size())
            return ImageSize { be16(data, i + 7), be16(data, i + 5) };
        // Gives up on a cut-off frame header, at the start of scan data, or when no length field
        // fits.
        if (frame || marker == 0xda || i + 4 > data.size())
            return std::nullopt;
        // The length counts its own two bytes but not the marker. Even a length of zero moves i on
        // by two, so the walk ends.
        i += 2 + be16(data, i + 2);
    }
    return std::nullopt;
}

}

std::optional<ImageSize> declaredImageSize(Bytes data, Bytes jpegTables)
{
    // PNG: signature (8), IHDR length and type (8), then width and height
    // as big-endian 32-bit numbers.
    if (looksLikePng(data)) {
        if (data.size() < 24)
            return std::nullopt;
        auto be32 = [&](std::size_t at) { return (uint32_t(be16(data, at)) << 16) | be16(data, at + 2); };
        uint32_t width = be32(16), height = be32(20);
        // Clamps to the largest int so that the conversion cannot turn a huge width or height
        // negative; a caller still sees an enormous size.
        if (width > 0x7fffffff || height > 0x7fffffff)
            return ImageSize { 0x7fffffff, 0x7fffffff };
        return ImageSize { int(width), int(height) };
    }
    // GIF: "GIF89a", then the logical screen's width and height, 16-bit
    // little-endian.
    if (looksLikeGif(data)) {
        if (data.size() < 10)
            return std::nullopt;
        return ImageSize { u16(data, 6), u16(data, 8) };
    }
    if (auto size = jpegFrameSize(data))
        return size;
    // Falls back to a frame header found in the shared tables; with the default empty tables this
    // yields nothing.
    return jpegFrameSize(jpegTables);
}

bool isBitmapTag(uint16_t code)
{
    // The enum has a fixed underlying type, so casting an arbitrary 16-bit code is well defined
    // and unknown codes drop out of the switch.
    switch (BitmapTag(code)) {
    case BitmapTag::DefineBits:
    case BitmapTag::DefineBitsLossless:
    case BitmapTag::DefineBitsJpeg2:
    case BitmapTag::DefineBitsJpeg3:
    case BitmapTag::DefineBitsLossless2:
    case BitmapTag::DefineBitsJpeg4:
        return true;
    }
    return false;
}

Result<Bitmap> decodeImageData(Bytes data, Bytes jpegTables)
{
    if (looksLikePng(data))
        return decodePng(data);
    if (looksLikeGif(data))
        return decodeGif(data);
    return decodeJpeg(data, jpegTables);
}

Result<void> applyAlphaPlane(Bitmap& bitmap, Bytes compressedAlpha)
{
    // Capping the output at one byte per pixel is what keeps the index below inside the pixel
    // array.
    auto inflated = inflateCapped(compressedAlpha, bitmap.pixels.size());
    if (!inflated.ok())
        return Error::make("JPEG alpha plane: " + inflated.error().message);
    const std::vector<uint8_t>& alpha = inflated.value();
    for (std::size_t i = 0; i < alpha.size(); ++i) {
        uint32_t p = bitmap.pixels[i];
        // The source pixel is opaque, so its channels are still straight colour and can be
        // multiplied once. Alpha 128 on a channel of 255 gives 128.
        bitmap.pixels[i] = premultiply(alpha[i], uint8_t(p >> 16), uint8_t(p >> 8), uint8_t(p));
    }
    return {};
}

Result<Bitmap> decodeBitmapTag(BitmapTag tag, Bytes body, Bytes jpegTables)
{
    switch (tag) {
    case BitmapTag::DefineBits:
        // Goes to the JPEG decoder without a signature test, and is the one case that passes on
        // the shared tables.
        return decodeJpeg(body, jpegTables);
    case BitmapTag::DefineBitsJpeg2:
        return decodeImageData(body);
    case BitmapTag::DefineBitsJpeg3:
        return decodeJpegWithAlpha(body, 4);
    case BitmapTag::DefineBitsJpeg4:
        return decodeJpegWithAlpha(body, 6); // alpha offset, then the deblocking strength (not applied)
    case BitmapTag::DefineBitsLossless:
        return decodeLosslessTag(LosslessVersion::Opaque, body);
    case BitmapTag::DefineBitsLossless2:
        return decodeLosslessTag(LosslessVersion::WithAlpha, body);
    }
    return Error::make("not a bitmap tag");
}

}
