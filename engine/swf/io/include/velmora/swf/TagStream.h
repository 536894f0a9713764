#pragma once
// Splits SWF tag data into tags. A tag header is a 16-bit word: the code in
// the upper 10 bits, the length in the lower 6; a length of 0x3F means a
// 32-bit length follows. A declared length is never trusted: a body that
// runs past the data is cut at the end and flagged.

#include <velmora/base/Result.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace velmora::swf {

struct Tag {
    std::uint16_t code { 0 };
    // Length as declared in the tag header.
    std::uint32_t declaredLength { 0 };
    // The body, clamped to the data that exists.
    std::span<const std::uint8_t> body;
    // Offset of the tag header within the data given to the stream.
    std::size_t offset { 0 };
    // 2, or 6 for the long form; the body starts at offset + headerSize.
    std::uint8_t headerSize { 2 };
    bool truncated() const { return body.size() < declaredLength; }
};

class TagStream {
public:
    explicit TagStream(std::span<const std::uint8_t> data)
        : m_data(data)
    {
    }

    // The next tag, or nothing when the data is used up. A header that does
    // not fit gives nothing as well (the tag stream just stops there).
    std::optional<Tag> next();
    std::size_t position() const { return m_pos; }

private:
    std::span<const std::uint8_t> m_data;
    std::size_t m_pos { 0 };
};

// Tag names for diagnostics ("DefineShape2", ...); "Unknown" for others.
const char* tagName(std::uint16_t code);

}
