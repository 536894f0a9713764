#pragma once
// A bounds-checked reader over SWF bytes. SWF stores integers little-endian
// and packs many records as bit fields read from the most significant bit of
// each byte. Every read checks what is left: a short buffer yields an Error,
// never a read past the end.

#include <velmora/base/Result.h>

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace velmora::swf {

class BitReader {
public:
    BitReader() = default;
    explicit BitReader(std::span<const std::uint8_t> bytes)
        : m_bytes(bytes)
    {
    }

    std::size_t size() const { return m_bytes.size(); }
    std::size_t position() const { return m_pos; }
    std::size_t remaining() const { return m_pos <= m_bytes.size() ? m_bytes.size() - m_pos : 0; }
    bool atEnd() const { return remaining() == 0 && m_bitCount == 0; }
    std::span<const std::uint8_t> bytes() const { return m_bytes; }

    // Aligned reads. Each drops any partly read byte first, as the format
    // requires before a byte-aligned field.
    Result<std::uint8_t> u8();
    Result<std::uint16_t> u16();
    Result<std::uint32_t> u32();
    Result<std::int8_t> s8();
    Result<std::int16_t> s16();
    Result<std::int32_t> s32();
    // 8.8 and 16.16 signed fixed point.
    Result<double> fixed8();
    Result<double> fixed16();
    Result<float> f32();
    Result<double> f64();
    // EncodedU32: 1 to 5 bytes, 7 bits each, low bits first.
    Result<std::uint32_t> encodedU32();
    // A NUL-terminated string (the NUL is consumed, not returned).
    Result<std::string> string();
    // Exactly n bytes.
    Result<std::span<const std::uint8_t>> bytes(std::size_t n);
    Result<std::vector<std::uint8_t>> copy(std::size_t n);
    // Everything up to the end.
    std::span<const std::uint8_t> rest();
    Result<void> skip(std::size_t n);

    // Bit fields. n may be 0 (gives 0) up to 32.
    Result<std::uint32_t> ub(unsigned n);
    Result<std::int32_t> sb(unsigned n);
    // Signed 16.16 fixed point bit field.
    Result<double> fb(unsigned n);
    Result<bool> flag();
    void align() { m_bitCount = 0; }

private:
    std::span<const std::uint8_t> m_bytes;
    std::size_t m_pos { 0 };
    std::uint8_t m_bitBuffer { 0 };
    unsigned m_bitCount { 0 };
};

}
