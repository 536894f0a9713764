/*
 * Decodes a GIF's first image onto a transparent canvas the size of the logical screen. decodeGif
 * walks the blocks through one Reader, whose position the helpers advance too, so reads must stay
 * in file order. Extensions are skipped apart from the transparent index, which has to be seen
 * before the image it applies to. The image's sub-blocks are joined, expanded by decompressLzw
 * into colour indices, and painted row by row through the colour table.
 */
#include <velmora/swf/bitmap/GifDecoder.h>

#include <array>
#include <cstring>

namespace velmora::swf::bitmap {

namespace {

struct Reader {
    Bytes data;
    std::size_t pos { 0 };

    bool has(std::size_t n) const { return pos + n <= data.size(); }
    // Past the end this returns 0 and leaves the position alone, so truncated headers read as
    // zeros rather than out of bounds.
    uint8_t u8() { return has(1) ? data[pos++] : 0; }
    uint16_t u16()
    {
        uint16_t lo = u8();
        return uint16_t(lo | (u8() << 8));
    }
};

using ColorTable = std::array<uint32_t, 256>;

// size must not exceed 256. The callers compute it as 2 << (flags & 7), which runs from 2 to 256.
void readColorTable(Reader& in, ColorTable& table, int size)
{
    for (int i = 0; i < size; ++i) {
        uint8_t r = in.u8(), g = in.u8(), b = in.u8();
        table[std::size_t(i)] = packPremultiplied(0xff, r, g, b);
    }
}

// Joins the image's data sub-blocks.
std::vector<uint8_t> readSubBlocks(Reader& in)
{
    std::vector<uint8_t> out;
    while (in.has(1)) {
        uint8_t size = in.u8();
        if (size == 0)
            break;
        // A final sub-block that claims more than the file holds is clipped to what is there.
        std::size_t n = std::min<std::size_t>(size, in.data.size() - in.pos);
        out.insert(out.end(), in.data.begin() + std::ptrdiff_t(in.pos), in.data.begin() + std::ptrdiff_t(in.pos + n));
        in.pos += n;
    }
    return out;
}

// Variable-width LZW as GIF defines it; fills up to `count` indices.
std::vector<uint8_t> decompressLzw(const std::vector<uint8_t>& data, int minCodeSize, std::size_t count)
{
    std::vector<uint8_t> out;
    out.reserve(count);
    // An unusable code size yields no indices, and the caller then pads the whole image. The upper
    // bound keeps the first code width at 12 bits, so codes stay below the 4096 table entries.
    if (minCodeSize < 2 || minCodeSize > 11)
        return out;
    const int clear = 1 << minCodeSize;
    const int end = clear + 1;
    std::array<uint16_t, 4096> prefix {};
    std::array<uint8_t, 4096> suffix {};
    std::array<uint8_t, 4097> stack {};
    int codeSize = minCodeSize + 1;
    int next = end + 1;
    int previous = -1;
    uint8_t first = 0;
    uint32_t bits = 0;
    int bitCount = 0;
    for (int i = 0; i < clear; ++i)
        suffix[std::size_t(i)] = uint8_t(i);
    std::size_t pos = 0;
    while (out.size() < count) {
        // Codes are packed from the low bit up, so new bytes enter above the bits still waiting.
        while (bitCount < codeSize && pos < data.size()) {
            bits |= uint32_t(data[pos++]) << bitCount;
            bitCount += 8;
        }
        if (bitCount < codeSize)
            break;
        int code = int(bits & ((1u << codeSize) - 1));
        bits >>= codeSize;
        bitCount -= codeSize;
        // A clear code forgets the dictionary by resetting next; old entries need no wiping
        // because codes above next are rejected.
        if (code == clear) {
            codeSize = minCodeSize + 1;
            next = end + 1;
            previous = -1;
            continue;
        }
        if (code == end)
            break;
        // The first code after a clear must be a literal. It has no predecessor, so it adds no
        // dictionary entry.
        if (previous < 0) {
            if (code >= clear)
                break;
            out.push_back(uint8_t(code));
            previous = code;
            first = uint8_t(code);
            continue;
        }
        std::size_t top = 0;
        int walk = code;
        // A code equal to next names the entry about to be created: the previous string followed
        // by that string's own first byte. That byte is stacked first because it comes out last.
        if (code >= next) {
            if (code > next)
                break; // corrupt stream
            stack[top++] = first;
            walk = previous;
        }
        // Following the prefixes yields the string backwards; the stack turns it round. The walk
        // ends at a code no greater than end, which is a literal in a valid chain.
        while (walk > end && top < stack.size()) {
            stack[top++] = suffix[std::size_t(walk)];
            walk = prefix[std::size_t(walk)];
        }
        if (walk > end || top >= stack.size())
            break;
        stack[top++] = uint8_t(walk);
        first = uint8_t(walk);
        while (top > 0 && out.size() < count)
            out.push_back(stack[--top]);
        // A full dictionary is frozen until the next clear code, while decoding goes on with
        // 12-bit codes.
        if (next < 4096) {
            prefix[std::size_t(next)] = uint16_t(previous);
            suffix[std::size_t(next)] = first;
            ++next;
            // The width grows as soon as next needs another bit. With minCodeSize 2, entries start
            // at 6 in 3-bit codes; after entry 7 is stored, next is 8 and codes become 4 bits
            // wide.
            if (next == (1 << codeSize) && codeSize < 12)
                ++codeSize;
        }
        previous = code;
    }
    return out;
}

}

bool looksLikeGif(Bytes data)
{
    return data.size() >= 6 && (std::memcmp(data.data(), "GIF89a", 6) == 0 || std::memcmp(data.data(), "GIF87a", 6) == 0);
}

Result<Bitmap> decodeGif(Bytes data)
{
    if (!looksLikeGif(data))
        return Error::make("GIF: bad signature");
    Reader in { data, 6 };
    int screenWidth = in.u16();
    int screenHeight = in.u16();
    uint8_t flags = in.u8();
    in.u8(); // background index: the screen stays transparent
    in.u8(); // aspect ratio
    ColorTable global {};
    if (flags & 0x80)
        readColorTable(in, global, 2 << (flags & 7));
    auto allocated = allocateBitmap(screenWidth, screenHeight);
    if (!allocated.ok())
        return Error::make("GIF: " + allocated.error().message);
    Bitmap bitmap = allocated.release_value();

    int transparent = -1;
    while (in.has(1)) {
        uint8_t block = in.u8();
        if (block == 0x21) {
            uint8_t label = in.u8();
            // The six bytes are size, flags, a 16-bit delay, the index and the terminator. The
            // terminator is left for readSubBlocks, which stops on it at once.
            if (label == 0xf9 && in.has(6)) {
                in.u8(); // block size
                uint8_t gce = in.u8();
                in.u16();
                uint8_t index = in.u8();
                if (gce & 1)
                    transparent = index;
            }
            readSubBlocks(in);
            continue;
        }
        if (block != 0x2c)
            break; // trailer or garbage
        if (!in.has(9))
            return Error::make("GIF: truncated image descriptor");
        int left = in.u16(), top = in.u16(), width = in.u16(), height = in.u16();
        uint8_t imageFlags = in.u8();
        // Starts from the global table, so a shorter local table replaces just its leading
        // entries.
        ColorTable local = global;
        if (imageFlags & 0x80)
            readColorTable(in, local, 2 << (imageFlags & 7));
        int minCodeSize = in.u8();
        std::vector<uint8_t> compressed = readSubBlocks(in);
        std::size_t count = std::size_t(width) * std::size_t(height);
        // Must precede the decompression, which reserves count bytes; the descriptor's size is
        // independent of the screen's.
        if (count > kMaxPixels)
            return Error::make("GIF: image too large");
        std::vector<uint8_t> indices = decompressLzw(compressed, minCodeSize, count);
        // Indices missing from a short stream become the transparent index, leaving those pixels
        // untouched, or index 0 if there is none.
        indices.resize(count, uint8_t(transparent < 0 ? 0 : transparent));
        // Interlaced images store rows in four passes.
        std::vector<int> rows;
        rows.reserve(std::size_t(height));
        // rows maps stored order to image rows. For height 8 it becomes 0, 4, 2, 6, 1, 3, 5, 7.
        if (imageFlags & 0x40) {
            const int starts[4] = { 0, 4, 2, 1 }, steps[4] = { 8, 8, 4, 2 };
            for (int pass = 0; pass < 4; ++pass)
                for (int y = starts[pass]; y < height; y += steps[pass])
                    rows.push_back(y);
        } else {
            for (int y = 0; y < height; ++y)
                rows.push_back(y);
        }
        for (int r = 0; r < height; ++r) {
            int y = top + rows[std::size_t(r)];
            // An image reaching beyond the logical screen is clipped here vertically and below
            // horizontally.
            if (y < 0 || y >= screenHeight)
                continue;
            for (int x = 0; x < width; ++x) {
                int px = left + x;
                if (px >= screenWidth)
                    break;
                uint8_t index = indices[std::size_t(r) * std::size_t(width) + std::size_t(x)];
                if (index == transparent)
                    continue;
                bitmap.pixels[std::size_t(y) * std::size_t(screenWidth) + std::size_t(px)] = local[index];
            }
        }
        return bitmap;
    }
    return Error::make("GIF: no image");
}

}
