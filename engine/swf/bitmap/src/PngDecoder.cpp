/*
 * Turns a PNG held in memory into a bitmap of premultiplied 32-bit pixels. decodePng first walks
 * the chunks, collecting header, palette and transparency and joining the IDAT bodies, then
 * inflates the joined stream in one go. The inflated bytes go pass by pass through unfilter, which
 * restores the samples in place, and pixelAt, which turns them into colours. expectedSize and the
 * pass loop must compute the same pass dimensions, since one sizes the buffer that the other steps
 * through. A file cut short still gives a picture, while a bad signature, header or row filter is
 * an error.
 */
#include <velmora/swf/bitmap/PngDecoder.h>
#include <velmora/swf/bitmap/Inflate.h>

#include <array>
#include <cstdlib>
#include <cstring>

namespace velmora::swf::bitmap {

namespace {

constexpr std::array<uint8_t, 8> kSignature { 0x89, 'P', 'N', 'G', 0x0d, 0x0a, 0x1a, 0x0a };

uint32_t readU32(const uint8_t* p)
{
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}

struct Header {
    int width { 0 };
    int height { 0 };
    int depth { 0 };
    int colorType { 0 };
    bool interlaced { false };

    // Samples per pixel; 0 for an unknown colour type, which valid() turns down before any pixel
    // is read.
    int channels() const
    {
        switch (colorType) {
        case 0: return 1;
        case 2: return 3;
        case 3: return 1;
        case 4: return 2;
        case 6: return 4;
        }
        return 0;
    }
    std::size_t bitsPerPixel() const { return std::size_t(channels()) * std::size_t(depth); }
    // Rows start on a byte boundary, so the bit count is rounded up: 10 pixels of 1-bit grey are
    // 10 bits, (10 + 7) / 8 = 2 bytes. The filter byte is not included.
    std::size_t rowBytes(int w) const { return (std::size_t(w) * bitsPerPixel() + 7) / 8; }
    bool valid() const
    {
        switch (colorType) {
        case 0: return depth == 1 || depth == 2 || depth == 4 || depth == 8 || depth == 16;
        case 3: return depth == 1 || depth == 2 || depth == 4 || depth == 8;
        case 2:
        case 4:
        case 6: return depth == 8 || depth == 16;
        }
        return false;
    }
};

struct Palette {
    std::array<uint32_t, 256> entries {}; // premultiplied, opaque black by default
    // Number of entries PLTE filled, at most 256. It bounds the tRNS alphas; pixel lookups may go
    // past it and find the default black.
    int size { 0 };
    // Transparent sample for grey/RGB images (tRNS), in the image's own depth.
    bool hasKey { false };
    uint16_t key[3] {};
};

// Picks whichever neighbour (a left, b above, c above left) is nearest to a + b - c, ties going to
// a, then b. With a = 100, b = 120, c = 100 the estimate is 120, the distances are 20, 0 and 20,
// and b wins. The tie order must stay, or the decoded bytes drift from what the encoder predicted.
uint8_t paeth(int a, int b, int c)
{
    int p = a + b - c;
    int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
    if (pa <= pb && pa <= pc)
        return uint8_t(a);
    return uint8_t(pb <= pc ? b : c);
}

// Reverses the per-row filters in place. `data` holds height rows of
// (1 + rowBytes) bytes.
Result<void> unfilter(uint8_t* data, std::size_t rowBytes, int height, std::size_t bpp)
{
    // Stays null for the first row, whose upper neighbours count as 0. Each interlace pass is a
    // separate call, so no row is predicted from another pass.
    const uint8_t* previous = nullptr;
    for (int y = 0; y < height; ++y) {
        uint8_t* line = data + std::size_t(y) * (rowBytes + 1);
        uint8_t filter = line[0];
        uint8_t* row = line + 1;
        for (std::size_t i = 0; i < rowBytes; ++i) {
            // Neighbours are bytes one whole pixel back, not samples. Both row and previous
            // already hold restored values here, which is why rows and bytes must be handled in
            // ascending order.
            int a = i >= bpp ? row[i - bpp] : 0;
            int b = previous ? previous[i] : 0;
            int c = (previous && i >= bpp) ? previous[i - bpp] : 0;
            switch (filter) {
            case 0: break;
            case 1: row[i] = uint8_t(row[i] + a); break;
            case 2: row[i] = uint8_t(row[i] + b); break;
            case 3: row[i] = uint8_t(row[i] + ((a + b) >> 1)); break;
            case 4: row[i] = uint8_t(row[i] + paeth(a, b, c)); break;
            default: return Error::make("PNG: unknown row filter");
            }
        }
        previous = row;
    }
    return {};
}

uint16_t sampleAt(const uint8_t* row, std::size_t index, int depth)
{
    switch (depth) {
    case 16: return uint16_t((row[index * 2] << 8) | row[index * 2 + 1]);
    case 8: return row[index];
    default: {
        // Small samples are packed from the high bits down. For depth 2 and index 5, bit is 10, so
        // byte 1 is shifted right by 8 - 2 - 2 = 4 and masked with 3.
        std::size_t bit = index * std::size_t(depth);
        int shift = 8 - depth - int(bit % 8);
        return uint16_t((row[bit / 8] >> shift) & ((1 << depth) - 1));
    }
    }
}

// Spreads a sample over 0 to 255 so that the largest value becomes 255: 15 * 17 and 3 * 85 both
// do. 16-bit samples keep their high byte.
uint8_t to8(uint16_t v, int depth)
{
    switch (depth) {
    case 16: return uint8_t(v >> 8);
    case 8: return uint8_t(v);
    case 4: return uint8_t(v * 17);
    case 2: return uint8_t(v * 85);
    default: return v ? 255 : 0;
    }
}

uint32_t pixelAt(const uint8_t* row, int x, const Header& h, const Palette& pal)
{
    std::size_t base = std::size_t(x) * std::size_t(h.channels());
    auto s = [&](int c) { return sampleAt(row, base + std::size_t(c), h.depth); };
    switch (h.colorType) {
    case 0: {
        uint16_t g = s(0);
        // The key is compared with the raw sample, before to8: two 16-bit greys that differ in the
        // low byte look alike afterwards, but only one may be transparent.
        uint8_t a = (pal.hasKey && g == pal.key[0]) ? 0 : 255;
        uint8_t v = to8(g, h.depth);
        return premultiply(a, v, v, v);
    }
    case 2: {
        uint16_t r = s(0), g = s(1), b = s(2);
        uint8_t a = (pal.hasKey && r == pal.key[0] && g == pal.key[1] && b == pal.key[2]) ? 0 : 255;
        return premultiply(a, to8(r, h.depth), to8(g, h.depth), to8(b, h.depth));
    }
    case 3: {
        uint16_t index = s(0);
        return index < pal.entries.size() ? pal.entries[index] : packPremultiplied(0xff, 0, 0, 0);
    }
    case 4: {
        uint8_t v = to8(s(0), h.depth);
        return premultiply(to8(s(1), h.depth), v, v, v);
    }
    // Colour type 6 is what remains once valid() has passed, with alpha as the fourth sample.
    default:
        return premultiply(to8(s(3), h.depth), to8(s(0), h.depth), to8(s(1), h.depth), to8(s(2), h.depth));
    }
}

// Adam7 passes: start x, start y, step x, step y.
constexpr int kPasses[7][4] = { { 0, 0, 8, 8 }, { 4, 0, 8, 8 }, { 0, 4, 4, 8 }, { 2, 0, 4, 4 }, { 0, 2, 2, 4 }, { 1, 0, 2, 2 }, { 0, 1, 1, 2 } };

std::size_t expectedSize(const Header& h)
{
    if (!h.interlaced)
        return (h.rowBytes(h.width) + 1) * std::size_t(h.height);
    std::size_t total = 0;
    for (const auto& p : kPasses) {
        // Rounds up the number of columns the pass touches. For the second pass (start 4, step 8)
        // a width of 5 gives (5 - 4 + 7) / 8 = 1 and a width of 4 gives 0. An empty pass adds
        // nothing, not even filter bytes.
        int w = (h.width - p[0] + p[2] - 1) / p[2];
        int hh = (h.height - p[1] + p[3] - 1) / p[3];
        if (w > 0 && hh > 0)
            total += (h.rowBytes(w) + 1) * std::size_t(hh);
    }
    return total;
}

}

bool looksLikePng(Bytes data)
{
    return data.size() >= kSignature.size() && std::memcmp(data.data(), kSignature.data(), kSignature.size()) == 0;
}

Result<Bitmap> decodePng(Bytes data)
{
    if (!looksLikePng(data))
        return Error::make("PNG: bad signature");
    Header header;
    Palette palette;
    std::vector<uint8_t> compressed;
    bool sawHeader = false;
    std::size_t pos = kSignature.size();
    while (pos + 8 <= data.size()) {
        uint32_t length = readU32(&data[pos]);
        const uint8_t* type = &data[pos + 4];
        // The loop condition guarantees pos + 8 <= size, so this subtraction cannot wrap; adding
        // length to pos instead would risk overflow where size_t is 32 bits.
        if (length > data.size() - pos - 8)
            break; // truncated chunk: decode what we have
        const uint8_t* body = &data[pos + 8];
        // Length, type and checksum take 4 bytes each around the body. The checksum is not
        // verified, and if it is cut off, pos passes the end and the loop stops.
        pos += 12 + std::size_t(length);
        if (std::memcmp(type, "IHDR", 4) == 0 && length >= 13) {
            // Clamped so that a huge unsigned value does not become a negative int.
            header.width = int(std::min<uint32_t>(readU32(body), 0x7fffffff));
            header.height = int(std::min<uint32_t>(readU32(body + 4), 0x7fffffff));
            header.depth = body[8];
            header.colorType = body[9];
            header.interlaced = body[12] == 1;
            sawHeader = true;
        } else if (std::memcmp(type, "PLTE", 4) == 0) {
            palette.size = int(std::min<uint32_t>(length / 3, 256));
            for (int i = 0; i < palette.size; ++i)
                palette.entries[std::size_t(i)] = packPremultiplied(0xff, body[i * 3], body[i * 3 + 1], body[i * 3 + 2]);
        } else if (std::memcmp(type, "tRNS", 4) == 0) {
            // Meaning depends on the colour type, so IHDR must come first, and for palette images
            // PLTE too: with palette.size still 0 no alpha is applied.
            if (header.colorType == 3) {
                for (uint32_t i = 0; i < length && i < uint32_t(palette.size); ++i) {
                    // PLTE stored the entry opaque, so its channels are still the plain colour and
                    // can be premultiplied with the real alpha.
                    uint32_t c = palette.entries[i];
                    palette.entries[i] = premultiply(body[i], uint8_t(c >> 16), uint8_t(c >> 8), uint8_t(c));
                }
            } else if (header.colorType == 0 && length >= 2) {
                palette.hasKey = true;
                palette.key[0] = uint16_t((body[0] << 8) | body[1]);
            } else if (header.colorType == 2 && length >= 6) {
                palette.hasKey = true;
                for (int c = 0; c < 3; ++c)
                    palette.key[c] = uint16_t((body[c * 2] << 8) | body[c * 2 + 1]);
            }
        } else if (std::memcmp(type, "IDAT", 4) == 0) {
            if (compressed.size() + length > data.size())
                return Error::make("PNG: inconsistent data size");
            compressed.insert(compressed.end(), body, body + length);
        } else if (std::memcmp(type, "IEND", 4) == 0) {
            break;
        }
    }
    if (!sawHeader || !header.valid())
        return Error::make("PNG: missing or unsupported header");
    // Done before inflating, so dimensions that the allocator refuses end the decode early.
    auto allocated = allocateBitmap(header.width, header.height);
    if (!allocated.ok())
        return allocated.error();
    Bitmap bitmap = allocated.release_value();

    const std::size_t needed = expectedSize(header);
    auto inflated = inflateCapped(compressed, needed);
    if (!inflated.ok())
        return Error::make("PNG: " + inflated.error().message);
    std::vector<uint8_t> raw = inflated.release_value();
    // Added zeros also serve as filter bytes, and filter 0 leaves a row as it is, so padded rows
    // cannot fail in unfilter.
    raw.resize(needed, 0); // a short stream leaves the bottom rows blank

    // Below 8 bits per pixel the division gives 0, but the filters then work on the neighbouring
    // byte, hence at least 1.
    const std::size_t bpp = std::max<std::size_t>(1, header.bitsPerPixel() / 8);
    std::size_t offset = 0;
    for (int pass = 0; pass < (header.interlaced ? 7 : 1); ++pass) {
        const int* p = header.interlaced ? kPasses[pass] : nullptr;
        int x0 = p ? p[0] : 0, y0 = p ? p[1] : 0, dx = p ? p[2] : 1, dy = p ? p[3] : 1;
        int w = (header.width - x0 + dx - 1) / dx;
        int h = (header.height - y0 + dy - 1) / dy;
        // Skipped passes have no bytes in the stream, so offset must not move.
        if (w <= 0 || h <= 0)
            continue;
        std::size_t rowBytes = header.rowBytes(w);
        auto filtered = unfilter(raw.data() + offset, rowBytes, h, bpp);
        if (!filtered.ok())
            return filtered.error();
        for (int y = 0; y < h; ++y) {
            const uint8_t* row = raw.data() + offset + std::size_t(y) * (rowBytes + 1) + 1;
            uint32_t* out = bitmap.pixels.data() + std::size_t(y0 + y * dy) * std::size_t(header.width);
            for (int x = 0; x < w; ++x)
                out[x0 + x * dx] = pixelAt(row, x, header, palette);
        }
        offset += (rowBytes + 1) * std::size_t(h);
    }
    return bitmap;
}

}
