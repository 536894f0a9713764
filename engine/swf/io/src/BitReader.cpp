/*
 * Reads byte-aligned values and bit fields from one span through a shared cursor. Fixed-size reads
 * funnel through bytes(), which drops leftover bits, checks the length and moves m_pos; the
 * integer, fixed-point and float readers only reinterpret what it returns. Bit fields go through
 * ub(), which loads a byte into m_bitBuffer and counts its unread bits in m_bitCount. m_pos
 * already points past that loaded byte, so clearing the count is all that alignment takes.
 */
#include <velmora/swf/BitReader.h>

#include <bit>
#include <cstring>

namespace velmora::swf {

namespace {

Error shortRead(std::size_t wanted, std::size_t left)
{
    return Error::make("read past end of data (wanted " + std::to_string(wanted) + " bytes, " + std::to_string(left) + " left)");
}

}

// A failed read leaves m_pos where it was, though the partly read byte is already dropped. The
// result is a view into the caller's buffer and lives only as long as that buffer; copy() gives
// owned bytes.
Result<std::span<const std::uint8_t>> BitReader::bytes(std::size_t n)
{
    align();
    // Comparing n with what is left, rather than m_pos + n with the size, cannot wrap for a huge
    // n.
    if (n > remaining())
        return shortRead(n, remaining());
    auto out = m_bytes.subspan(m_pos, n);
    m_pos += n;
    return out;
}

Result<std::vector<std::uint8_t>> BitReader::copy(std::size_t n)
{
    auto span = VELMORA_TRY(bytes(n));
    return std::vector<std::uint8_t>(span.begin(), span.end());
}

std::span<const std::uint8_t> BitReader::rest()
{
    align();
    auto out = m_bytes.subspan(std::min(m_pos, m_bytes.size()));
    m_pos = m_bytes.size();
    return out;
}

Result<void> BitReader::skip(std::size_t n)
{
    auto span = bytes(n);
    if (!span)
        return span.error();
    return {};
}

Result<std::uint8_t> BitReader::u8()
{
    auto b = VELMORA_TRY(bytes(1));
    return b[0];
}

Result<std::uint16_t> BitReader::u16()
{
    auto b = VELMORA_TRY(bytes(2));
    return static_cast<std::uint16_t>(b[0] | (b[1] << 8));
}

Result<std::uint32_t> BitReader::u32()
{
    auto b = VELMORA_TRY(bytes(4));
    // The casts come before the shifts because a byte promotes to signed int, where a top byte of
    // 0x80 or more would reach the sign bit.
    return static_cast<std::uint32_t>(b[0]) | (static_cast<std::uint32_t>(b[1]) << 8)
        | (static_cast<std::uint32_t>(b[2]) << 16) | (static_cast<std::uint32_t>(b[3]) << 24);
}

Result<std::int8_t> BitReader::s8() { return static_cast<std::int8_t>(VELMORA_TRY(u8())); }
Result<std::int16_t> BitReader::s16() { return static_cast<std::int16_t>(VELMORA_TRY(u16())); }
Result<std::int32_t> BitReader::s32() { return static_cast<std::int32_t>(VELMORA_TRY(u32())); }

// Bytes 80 01 give 0x0180, so 384 / 256 = 1.5.
Result<double> BitReader::fixed8() { return VELMORA_TRY(s16()) / 256.0; }
Result<double> BitReader::fixed16() { return VELMORA_TRY(s32()) / 65536.0; }

Result<float> BitReader::f32()
{
    return std::bit_cast<float>(VELMORA_TRY(u32()));
}

Result<double> BitReader::f64()
{
    // DOUBLE fields are stored as two little-endian 32-bit halves, low half first.
    std::uint64_t low = VELMORA_TRY(u32());
    std::uint64_t high = VELMORA_TRY(u32());
    return std::bit_cast<double>((high << 32) | low);
}

Result<std::uint32_t> BitReader::encodedU32()
{
    std::uint32_t value = 0;
    // Bytes E5 8E 26 give 0x65 + (0x0E << 7) + (0x26 << 14) = 624485. The loop ends after the
    // fifth byte even if its top bit is set, and bits of that byte beyond the 32nd are shifted
    // out.
    for (unsigned i = 0; i < 5; ++i) {
        std::uint8_t byte = VELMORA_TRY(u8());
        value |= static_cast<std::uint32_t>(byte & 0x7f) << (7 * i);
        if (!(byte & 0x80))
            break;
    }
    return value;
}

Result<std::string> BitReader::string()
{
    align();
    auto left = m_bytes.subspan(std::min(m_pos, m_bytes.size()));
    // An empty span may have no storage at all, which memchr must not see.
    if (left.empty())
        return Error::make("unterminated string");
    auto* nul = static_cast<const std::uint8_t*>(std::memchr(left.data(), 0, left.size()));
    if (!nul)
        return Error::make("unterminated string");
    std::size_t length = static_cast<std::size_t>(nul - left.data());
    std::string out(reinterpret_cast<const char*>(left.data()), length);
    m_pos += length + 1;
    return out;
}

Result<std::uint32_t> BitReader::ub(unsigned n)
{
    if (n > 32)
        return Error::make("bit field wider than 32 bits");
    std::uint64_t value = 0;
    // With bytes B4 C0, ub(3) takes 101 and returns 5, leaving five bits. A following ub(7) takes
    // those five (10100 = 20), loads C0 and takes its top two (11), giving 20 * 4 + 3 = 83.
    while (n > 0) {
        if (m_bitCount == 0) {
            if (m_pos >= m_bytes.size())
                return shortRead(1, 0);
            m_bitBuffer = m_bytes[m_pos++];
            m_bitCount = 8;
        }
        unsigned take = std::min(n, m_bitCount);
        unsigned shift = m_bitCount - take;
        std::uint32_t bits = (m_bitBuffer >> shift) & ((1u << take) - 1);
        value = (value << take) | bits;
        m_bitCount -= take;
        n -= take;
    }
    return static_cast<std::uint32_t>(value);
}

Result<std::int32_t> BitReader::sb(unsigned n)
{
    std::uint32_t raw = VELMORA_TRY(ub(n));
    // Width 0 has no sign bit to shift to, and a 32-bit field already holds its sign in place.
    if (n == 0 || n == 32)
        return static_cast<std::int32_t>(raw);
    // Sign-extend from bit n-1.
    std::uint32_t sign = 1u << (n - 1);
    // For n = 5 and raw 11110 (30), the sign bit is 16: 30 ^ 16 = 14, and 14 - 16 = -2.
    return static_cast<std::int32_t>((raw ^ sign) - sign);
}

Result<double> BitReader::fb(unsigned n)
{
    return VELMORA_TRY(sb(n)) / 65536.0;
}

Result<bool> BitReader::flag()
{
    return VELMORA_TRY(ub(1)) != 0;
}

}
