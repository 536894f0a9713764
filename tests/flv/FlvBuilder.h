/*
 * Assembles FLV data in memory by appending. The FlvBuilder constructor puts down the file header,
 * and the chained calls then add tags or raw bytes in the order they are made. Script bodies come
 * from the free functions below and are passed to tag() with type 18. bytes() returns a reference
 * into the builder, so a chain on a temporary has to be copied within the same expression.
 */
#pragma once
// Writes small FLV files byte by byte, so a test can show exactly the
// structure (or the damage) it is about.

#include <cstdint>
#include <string>
#include <vector>

namespace velmora::testing {

class FlvBuilder {
public:
    // In the flags, 4 announces sound and 1 announces video, so the default 0x05 means both.
    explicit FlvBuilder(std::uint8_t flags = 0x05)
    {
        // Nine header bytes, with the header's own size in the last four, then the zero
        // back-pointer that precedes the first tag: 13 bytes in all.
        m_bytes = { 'F', 'L', 'V', 1, flags, 0, 0, 0, 9, 0, 0, 0, 0 };
    }

    FlvBuilder& tag(std::uint8_t type, std::uint32_t timestampMs, const std::vector<std::uint8_t>& body)
    {
        std::size_t start = m_bytes.size();
        m_bytes.push_back(type);
        // Only the low 24 bits are written, so a body must stay below 16 MiB for its size to be
        // right.
        put24(static_cast<std::uint32_t>(body.size()));
        // The low 24 bits come first and the top byte after them: 0x01000010 is stored as 00 00 10
        // 01.
        put24(timestampMs & 0xFFFFFF);
        m_bytes.push_back(static_cast<std::uint8_t>(timestampMs >> 24));
        put24(0);
        m_bytes.insert(m_bytes.end(), body.begin(), body.end());
        // The back-pointer counts the 11 tag header bytes and the body but not itself; a 9-byte
        // body gives 20. The size is taken before put32 appends anything.
        put32(static_cast<std::uint32_t>(m_bytes.size() - start));
        return *this;
    }
    // A Sorenson H.263 tag (key or inter frame) with a dummy payload.
    FlvBuilder& video(std::uint32_t timestampMs, bool key, std::size_t size = 8)
    {
        std::vector<std::uint8_t> body(size + 1, 0x55);
        // The high half is the frame type, 1 for key and 2 for inter; the low half is codec 2. The
        // byte is 0x12 or 0x22.
        body[0] = static_cast<std::uint8_t>((key ? 0x10 : 0x20) | 2);
        return tag(9, timestampMs, body);
    }
    FlvBuilder& audio(std::uint32_t timestampMs, std::size_t size = 8)
    {
        std::vector<std::uint8_t> body(size + 1, 0);
        body[0] = 0x3E; // PCM little endian, 44 kHz, 16-bit, mono
        return tag(8, timestampMs, body);
    }
    FlvBuilder& raw(const std::vector<std::uint8_t>& bytes)
    {
        // No size or back-pointer is added, so damage can be placed exactly between two tags.
        m_bytes.insert(m_bytes.end(), bytes.begin(), bytes.end());
        return *this;
    }

    const std::vector<std::uint8_t>& bytes() const { return m_bytes; }

private:
    void put24(std::uint32_t value)
    {
        m_bytes.push_back(static_cast<std::uint8_t>(value >> 16));
        m_bytes.push_back(static_cast<std::uint8_t>(value >> 8));
        m_bytes.push_back(static_cast<std::uint8_t>(value));
    }
    void put32(std::uint32_t value)
    {
        m_bytes.push_back(static_cast<std::uint8_t>(value >> 24));
        put24(value & 0xFFFFFF);
    }

    std::vector<std::uint8_t> m_bytes;
};

// AMF0 pieces for script-data bodies.
inline void amfString(std::vector<std::uint8_t>& out, const std::string& text)
{
    // The length has two bytes, high byte first, so text over 65535 bytes would get a wrong
    // length.
    out.push_back(static_cast<std::uint8_t>(text.size() >> 8));
    out.push_back(static_cast<std::uint8_t>(text.size()));
    out.insert(out.end(), text.begin(), text.end());
}
inline void amfNumber(std::vector<std::uint8_t>& out, double value)
{
    out.push_back(0);
    std::uint64_t bits = 0;
    static_assert(sizeof bits == sizeof value);
    __builtin_memcpy(&bits, &value, sizeof bits);
    // AMF0 numbers are big-endian, so the shift starts at the top byte.
    for (int shift = 56; shift >= 0; shift -= 8)
        out.push_back(static_cast<std::uint8_t>(bits >> shift));
}
inline std::vector<std::uint8_t> metadataBody(double duration)
{
    std::vector<std::uint8_t> body = { 2 };
    amfString(body, "onMetaData");
    body.insert(body.end(), { 8, 0, 0, 0, 1 });
    amfString(body, "duration");
    amfNumber(body, duration);
    body.insert(body.end(), { 0, 0, 9 });
    return body;
}

}
