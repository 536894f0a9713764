/*
 * Loads a SWF file, drops its 8-byte header, inflates the rest when the first byte is C, and walks
 * the tags up to the first one with code 14, whose header it splits into fields and payload. A
 * file that cannot be opened reads as an empty vector, which swfBody rejects by size, so callers
 * need to test just the final optional.
 */
#pragma once
// Test helper: finds the first DefineSound of a corpus movie without the SWF
// library, so that the decoder is checked on its own. Compressed (CWS) and
// plain (FWS) files only.

#include <zlib.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

namespace velmora::sound::test {

inline std::vector<uint8_t> readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return { std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>() };
}

struct DefineSoundTag {
    int format { 0 };
    int rateCode { 0 };
    bool is16Bit { false };
    bool stereo { false };
    uint32_t sampleCount { 0 };
    std::vector<uint8_t> data;
};

inline std::optional<std::vector<uint8_t>> swfBody(const std::vector<uint8_t>& file)
{
    if (file.size() < 8)
        return std::nullopt;
    if (file[0] == 'F')
        return std::vector<uint8_t>(file.begin() + 8, file.end());
    if (file[0] != 'C')
        return std::nullopt;
    uLongf length = file[4] | (file[5] << 8) | (file[6] << 16) | (static_cast<uLongf>(file[7]) << 24);
    // The stated length includes the 8 header bytes, so a smaller value would wrap the subtraction
    // below; the 64 MiB cap bounds the allocation.
    if (length < 8 || length > (64u << 20))
        return std::nullopt;
    std::vector<uint8_t> body(length - 8);
    uLongf got = body.size();
    int rc = uncompress(body.data(), &got, file.data() + 8, static_cast<uLong>(file.size() - 8));
    if (rc != Z_OK && rc != Z_BUF_ERROR)
        return std::nullopt;
    body.resize(got);
    return body;
}

inline std::optional<DefineSoundTag> firstDefineSound(const std::string& path)
{
    auto body = swfBody(readFile(path));
    if (!body || body->empty())
        return std::nullopt;
    const auto& b = *body;
    // Five bits give the field width and four fields of that width follow. With width 15 that is
    // 65 bits, so 9 bytes, plus 4 more before the first tag at offset 13.
    size_t const rectBits = 5 + 4 * (b[0] >> 3);
    size_t at = (rectBits + 7) / 8 + 4;
    while (at + 2 <= b.size()) {
        unsigned const header = b[at] | (b[at + 1] << 8);
        at += 2;
        unsigned const code = header >> 6;
        size_t length = header & 0x3F;
        if (length == 0x3F) {
            if (at + 4 > b.size())
                return std::nullopt;
            length = b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<size_t>(b[at + 3]) << 24);
            at += 4;
        }
        // Here at is at most b.size(), so the subtraction cannot wrap.
        if (length > b.size() - at)
            return std::nullopt;
        if (code == 14 && length >= 7) {
            DefineSoundTag tag;
            // Two bytes come before the flags. A flags byte of 0x1E means format 1, rate code 3,
            // 16-bit, mono.
            uint8_t const flags = b[at + 2];
            tag.format = flags >> 4;
            tag.rateCode = (flags >> 2) & 3;
            tag.is16Bit = flags & 2;
            tag.stereo = flags & 1;
            tag.sampleCount = b[at + 3] | (b[at + 4] << 8) | (b[at + 5] << 16) | (static_cast<uint32_t>(b[at + 6]) << 24);
            tag.data.assign(b.begin() + static_cast<std::ptrdiff_t>(at + 7), b.begin() + static_cast<std::ptrdiff_t>(at + length));
            return tag;
        }
        at += length;
    }
    return std::nullopt;
}

}
