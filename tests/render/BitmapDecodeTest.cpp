// Bitmap decoders: every lossless format, JPEG with shared tables and the
// stray header of old files, alpha planes, PNG and GIF payloads, and the
// limits that keep hostile sizes out.

#include <velmora/swf/bitmap/BitmapTags.h>
#include <velmora/swf/bitmap/GifDecoder.h>
#include <velmora/swf/bitmap/JpegDecoder.h>
#include <velmora/swf/bitmap/LosslessDecoder.h>
#include <velmora/swf/bitmap/PngDecoder.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <jpeglib.h>
#include <zlib.h>

using namespace velmora::swf::bitmap;

namespace {

std::vector<uint8_t> deflate(const std::vector<uint8_t>& data)
{
    uLongf size = compressBound(uLong(data.size()));
    std::vector<uint8_t> out(size);
    compress(out.data(), &size, data.data(), uLong(data.size()));
    out.resize(size);
    return out;
}

uint8_t alphaOf(uint32_t p) { return uint8_t(p >> 24); }
uint8_t redOf(uint32_t p) { return uint8_t(p >> 16); }
uint8_t blueOf(uint32_t p) { return uint8_t(p); }

// A 16x8 JPEG, left half red, right half blue.
std::vector<uint8_t> encodeJpeg(int width = 16, int height = 8)
{
    jpeg_compress_struct info;
    jpeg_error_mgr errors;
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = JDIMENSION(width);
    info.image_height = JDIMENSION(height);
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 95, TRUE);
    jpeg_start_compress(&info, TRUE);
    std::vector<uint8_t> row(std::size_t(width) * 3);
    for (int x = 0; x < width; ++x) {
        bool left = x < width / 2;
        row[std::size_t(x) * 3] = left ? 255 : 0;
        row[std::size_t(x) * 3 + 2] = left ? 0 : 255;
    }
    while (info.next_scanline < info.image_height) {
        JSAMPROW rows[1] = { row.data() };
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    std::vector<uint8_t> out(buffer, buffer + size);
    std::free(buffer);
    return out;
}

// Splits a JPEG into a tables-only stream (SOI, DQT/DHT, EOI) and an image
// stream (SOI, the rest), the way DefineBits and JPEGTables store it.
std::pair<std::vector<uint8_t>, std::vector<uint8_t>> splitTables(const std::vector<uint8_t>& jpeg)
{
    std::vector<uint8_t> tables { 0xff, 0xd8 }, image { 0xff, 0xd8 };
    std::size_t i = 2;
    while (i + 4 <= jpeg.size()) {
        uint8_t marker = jpeg[i + 1];
        std::size_t length = (std::size_t(jpeg[i + 2]) << 8) | jpeg[i + 3];
        auto& target = (marker == 0xdb || marker == 0xc4) ? tables : image;
        if (marker == 0xda) {
            image.insert(image.end(), jpeg.begin() + std::ptrdiff_t(i), jpeg.end());
            break;
        }
        target.insert(target.end(), jpeg.begin() + std::ptrdiff_t(i), jpeg.begin() + std::ptrdiff_t(i + 2 + length));
        i += 2 + length;
    }
    tables.push_back(0xff);
    tables.push_back(0xd9);
    return { tables, image };
}

void expectRedBlue(const Bitmap& b)
{
    ASSERT_EQ(b.width, 16);
    ASSERT_EQ(b.height, 8);
    EXPECT_GT(redOf(b.at(2, 4)), 240);
    EXPECT_LT(blueOf(b.at(2, 4)), 20);
    EXPECT_GT(blueOf(b.at(13, 4)), 240);
    EXPECT_EQ(alphaOf(b.at(13, 4)), 255);
}

// CRC for the PNG writer.
uint32_t crc(const std::vector<uint8_t>& data, std::size_t from)
{
    return uint32_t(crc32(0, data.data() + from, uInt(data.size() - from)));
}

void putU32(std::vector<uint8_t>& out, uint32_t v)
{
    for (int s = 24; s >= 0; s -= 8)
        out.push_back(uint8_t(v >> s));
}

void chunk(std::vector<uint8_t>& png, const char* type, const std::vector<uint8_t>& body)
{
    putU32(png, uint32_t(body.size()));
    std::size_t start = png.size();
    png.insert(png.end(), type, type + 4);
    png.insert(png.end(), body.begin(), body.end());
    putU32(png, crc(png, start));
}

// An RGBA PNG whose rows use filter `filter` (stored already filtered as
// "none" for 0, and as "sub" with precomputed deltas for 1).
std::vector<uint8_t> makePng(int width, int height, uint8_t colorType, uint8_t depth, const std::vector<uint8_t>& raw,
    const std::vector<std::pair<const char*, std::vector<uint8_t>>>& extra = {})
{
    std::vector<uint8_t> png { 0x89, 'P', 'N', 'G', 0x0d, 0x0a, 0x1a, 0x0a };
    std::vector<uint8_t> ihdr;
    putU32(ihdr, uint32_t(width));
    putU32(ihdr, uint32_t(height));
    ihdr.insert(ihdr.end(), { depth, colorType, 0, 0, 0 });
    chunk(png, "IHDR", ihdr);
    for (const auto& [type, body] : extra)
        chunk(png, type, body);
    chunk(png, "IDAT", deflate(raw));
    chunk(png, "IEND", {});
    return png;
}

}

TEST(LosslessBitmap, DecodesEveryFormat)
{
    // 3x2 image in each format; rows padded to 32 bits where the format says.
    {
        // Colour-mapped, 2 entries, rows of 3 bytes padded to 4.
        std::vector<uint8_t> raw { 255, 0, 0, 0, 0, 255, 0, 1, 0, 9, 1, 1, 1, 9 };
        auto b = decodeLossless(LosslessVersion::Opaque, { LosslessFormat::ColorMapped8, 3, 2, 2 }, deflate(raw));
        ASSERT_TRUE(b.ok()) << b.error().message;
        EXPECT_EQ(b.value().at(0, 0), 0xffff0000u);
        EXPECT_EQ(b.value().at(1, 0), 0xff0000ffu);
        EXPECT_EQ(b.value().at(2, 1), 0xff0000ffu);
    }
    {
        // RGBA colour map: straight alpha in the table becomes premultiplied.
        std::vector<uint8_t> raw { 255, 255, 255, 128, 0, 0, 0, 0, 0, 0, 0, 0 };
        auto b = decodeLossless(LosslessVersion::WithAlpha, { LosslessFormat::ColorMapped8, 1, 2, 2 }, deflate(raw));
        ASSERT_TRUE(b.ok());
        EXPECT_EQ(alphaOf(b.value().at(0, 0)), 128);
        EXPECT_EQ(redOf(b.value().at(0, 0)), 128);
    }
    {
        // 15-bit: 0x7c00 is full red; rows of 6 bytes padded to 8.
        std::vector<uint8_t> raw { 0x7c, 0x00, 0x03, 0xe0, 0x00, 0x1f, 0, 0, 0x7f, 0xff, 0, 0, 0, 0, 0, 0 };
        auto b = decodeLossless(LosslessVersion::Opaque, { LosslessFormat::Rgb15, 3, 2, 0 }, deflate(raw));
        ASSERT_TRUE(b.ok());
        EXPECT_EQ(b.value().at(0, 0), 0xffff0000u);
        EXPECT_EQ(b.value().at(1, 0), 0xff00ff00u);
        EXPECT_EQ(b.value().at(2, 0), 0xff0000ffu);
        EXPECT_EQ(b.value().at(0, 1), 0xffffffffu);
    }
    {
        // 24-bit (reserved byte first) and premultiplied ARGB.
        std::vector<uint8_t> raw { 0, 10, 20, 30, 0, 1, 2, 3 };
        auto b = decodeLossless(LosslessVersion::Opaque, { LosslessFormat::Rgb24, 1, 2, 0 }, deflate(raw));
        ASSERT_TRUE(b.ok());
        EXPECT_EQ(b.value().at(0, 0), 0xff0a141eu);
        std::vector<uint8_t> argb { 128, 100, 50, 200, 0, 0, 0, 0 }; // blue above alpha gets clamped
        auto a = decodeLossless(LosslessVersion::WithAlpha, { LosslessFormat::Rgb24, 1, 2, 0 }, deflate(argb));
        ASSERT_TRUE(a.ok());
        EXPECT_EQ(a.value().at(0, 0), 0x80643280u);
    }
}

TEST(LosslessBitmap, RejectsBadInput)
{
    std::vector<uint8_t> tiny = deflate({ 1, 2, 3 });
    EXPECT_FALSE(decodeLossless(LosslessVersion::Opaque, { LosslessFormat(7), 1, 1, 0 }, tiny).ok());
    EXPECT_FALSE(decodeLossless(LosslessVersion::WithAlpha, { LosslessFormat::Rgb15, 1, 1, 0 }, tiny).ok());
    EXPECT_FALSE(decodeLossless(LosslessVersion::Opaque, { LosslessFormat::Rgb24, 0, 5, 0 }, tiny).ok());
    // 65535x65535 would be 16 GiB: refused before allocating.
    EXPECT_FALSE(decodeLossless(LosslessVersion::Opaque, { LosslessFormat::Rgb24, 65535, 65535, 0 }, tiny).ok());
    // Colour table cut short by the data.
    EXPECT_FALSE(decodeLossless(LosslessVersion::Opaque, { LosslessFormat::ColorMapped8, 1, 1, 200 }, tiny).ok());
    std::vector<uint8_t> garbage { 0x78, 0x9c, 0xff, 0xff, 0xff };
    EXPECT_FALSE(decodeLossless(LosslessVersion::Opaque, { LosslessFormat::Rgb24, 2, 2, 0 }, garbage).ok());
    // Short but valid data: what is there is shown, the rest stays clear.
    auto shortData = decodeLossless(LosslessVersion::Opaque, { LosslessFormat::Rgb24, 2, 2, 0 }, deflate({ 0, 1, 2, 3 }));
    ASSERT_TRUE(shortData.ok());
    EXPECT_EQ(shortData.value().at(0, 0), 0xff010203u);
}

TEST(JpegBitmap, DecodesWholeSplitAndPrefixedStreams)
{
    std::vector<uint8_t> jpeg = encodeJpeg();
    auto whole = decodeJpeg(jpeg);
    ASSERT_TRUE(whole.ok()) << whole.error().message;
    expectRedBlue(whole.value());

    // DefineBits: the tables live in JPEGTables.
    auto [tables, image] = splitTables(jpeg);
    auto split = decodeBitmapTag(BitmapTag::DefineBits, image, tables);
    ASSERT_TRUE(split.ok()) << split.error().message;
    expectRedBlue(split.value());

    // Files before version 8 may carry 0xFFD9 0xFFD8 in front.
    std::vector<uint8_t> prefixed { 0xff, 0xd9, 0xff, 0xd8 };
    prefixed.insert(prefixed.end(), jpeg.begin(), jpeg.end());
    auto withPrefix = decodeBitmapTag(BitmapTag::DefineBitsJpeg2, prefixed, {});
    ASSERT_TRUE(withPrefix.ok()) << withPrefix.error().message;
    expectRedBlue(withPrefix.value());
}

TEST(JpegBitmap, AppliesAlphaPlaneOfJpeg3)
{
    std::vector<uint8_t> jpeg = encodeJpeg();
    std::vector<uint8_t> alpha(16 * 8, 255);
    alpha[0] = 0;
    alpha[1] = 128;
    std::vector<uint8_t> body;
    uint32_t size = uint32_t(jpeg.size());
    body.insert(body.end(), { uint8_t(size), uint8_t(size >> 8), uint8_t(size >> 16), uint8_t(size >> 24) });
    body.insert(body.end(), jpeg.begin(), jpeg.end());
    std::vector<uint8_t> packed = deflate(alpha);
    body.insert(body.end(), packed.begin(), packed.end());
    auto b = decodeBitmapTag(BitmapTag::DefineBitsJpeg3, body, {});
    ASSERT_TRUE(b.ok()) << b.error().message;
    EXPECT_EQ(b.value().at(0, 0), 0u);
    EXPECT_EQ(alphaOf(b.value().at(1, 0)), 128);
    EXPECT_LE(redOf(b.value().at(1, 0)), 128); // premultiplied
    EXPECT_EQ(alphaOf(b.value().at(5, 5)), 255);

    // An alpha offset past the end of the tag is an error, not a read beyond it.
    std::vector<uint8_t> bad { 0xff, 0xff, 0, 0, 0xff, 0xd8 };
    EXPECT_FALSE(decodeBitmapTag(BitmapTag::DefineBitsJpeg3, bad, {}).ok());
}

TEST(JpegBitmap, CorruptOrTruncatedStreamsDoNotCrash)
{
    std::vector<uint8_t> jpeg = encodeJpeg();
    EXPECT_FALSE(decodeJpeg(std::vector<uint8_t> { 0xff, 0xd8, 0xff, 0xd9 }).ok());
    EXPECT_FALSE(decodeJpeg(std::vector<uint8_t> {}).ok());
    for (std::size_t cut : { std::size_t(3), jpeg.size() / 3, jpeg.size() - 20 }) {
        std::vector<uint8_t> truncated(jpeg.begin(), jpeg.begin() + std::ptrdiff_t(cut));
        auto b = decodeJpeg(truncated);
        if (b.ok()) {
            EXPECT_EQ(b.value().width, 16);
        }
    }
}

TEST(PngBitmap, DecodesColourTypesFiltersAndTransparency)
{
    // 2x1 RGBA, filter "sub": second pixel stored as a difference.
    std::vector<uint8_t> rgba { 1, 255, 0, 0, 255, 1, 0, 0, 1 };
    auto b = decodePng(makePng(2, 1, 6, 8, rgba));
    ASSERT_TRUE(b.ok()) << b.error().message;
    EXPECT_EQ(b.value().at(0, 0), 0xffff0000u);
    EXPECT_EQ(b.value().at(1, 0), 0x00000000u); // alpha 0 after the sub filter wraps
    // Palette with tRNS, 2-bit depth: indices 0,1,2,3 in one byte.
    std::vector<uint8_t> indexed { 0, 0x1b };
    auto p = decodePng(makePng(4, 1, 3, 2, indexed,
        { { "PLTE", { 255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255 } }, { "tRNS", { 255, 0 } } }));
    ASSERT_TRUE(p.ok()) << p.error().message;
    EXPECT_EQ(p.value().at(0, 0), 0xffff0000u);
    EXPECT_EQ(p.value().at(1, 0), 0u);
    EXPECT_EQ(p.value().at(2, 0), 0xff0000ffu);
    EXPECT_EQ(p.value().at(3, 0), 0xffffffffu); // beyond tRNS: opaque
    // 16-bit grey, paeth filter on a single row behaves as "sub".
    std::vector<uint8_t> grey { 4, 0x80, 0x00, 0x10, 0x00 };
    auto g = decodePng(makePng(2, 1, 0, 16, grey));
    ASSERT_TRUE(g.ok());
    EXPECT_EQ(g.value().at(1, 0), 0xff909090u);

    EXPECT_FALSE(decodePng(makePng(2, 1, 6, 8, { 7, 0, 0, 0, 0, 0, 0, 0, 0 })).ok()); // unknown filter
    EXPECT_FALSE(decodePng(makePng(2, 1, 5, 8, rgba)).ok()); // colour type 5 does not exist
    EXPECT_FALSE(decodePng(makePng(100000, 100000, 6, 8, rgba)).ok()); // beyond the size limit
}

TEST(GifBitmap, DecodesFirstImageWithTransparency)
{
    // 2x2 GIF89a: colours red and blue, index 1 transparent through the
    // graphic control extension, pixels 0 1 / 1 0.
    std::vector<uint8_t> gif { 'G', 'I', 'F', '8', '9', 'a', 2, 0, 2, 0, 0x80, 0, 0, 255, 0, 0, 0, 0, 255, 0x21, 0xf9, 4,
        1, 0, 0, 1, 0, 0x2c, 0, 0, 0, 0, 2, 0, 2, 0, 0, 2, 3, 0x44, 0x02, 0x05, 0, 0x3b };
    auto b = decodeGif(gif);
    ASSERT_TRUE(b.ok()) << b.error().message;
    EXPECT_EQ(b.value().at(0, 0), 0xffff0000u);
    EXPECT_EQ(b.value().at(1, 0), 0u);
    EXPECT_EQ(b.value().at(0, 1), 0u);
    EXPECT_EQ(b.value().at(1, 1), 0xffff0000u);
    // Dispatch by signature from a JPEG2 tag body.
    EXPECT_TRUE(decodeBitmapTag(BitmapTag::DefineBitsJpeg2, gif, {}).ok());
    std::vector<uint8_t> cut(gif.begin(), gif.begin() + 30);
    EXPECT_FALSE(decodeGif(cut).ok());
}
