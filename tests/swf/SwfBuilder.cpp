/*
 * Writes SWF data for the tests. BitWriter packs fields into a growing byte vector, and SwfBuilder
 * puts such bodies behind tag headers and collects them in call order. For the finished file,
 * body() sets a fixed stage header before the tags, and fws(), cws() or zws() adds the 8-byte
 * prefix and leaves the body plain or packs it with zlib or LZMA. These three change nothing in
 * the builder, so one builder can give all the forms. Contents are not checked, which lets tests
 * write malformed tags; the End tag too is up to the caller.
 */
#include "SwfBuilder.h"

#include <lzma.h>
#include <stdexcept>
#include <zlib.h>

namespace velmora::test {

// Appends the low bits of value, highest first, and opens a new byte only when the last one is
// full: ub(1, 1).ub(3, 3) gives 1011 0000. Bits above the width are dropped, which is how sb()
// writes negative numbers: -2 in 5 bits is 11110. The width must not exceed 32.
BitWriter& BitWriter::ub(std::uint32_t value, unsigned bits)
{
    for (unsigned i = bits; i-- > 0;) {
        if (m_bitsUsed == 0)
            m_bytes.push_back(0);
        if ((value >> i) & 1)
            m_bytes.back() |= static_cast<std::uint8_t>(0x80 >> m_bitsUsed);
        m_bitsUsed = (m_bitsUsed + 1) % 8;
    }
    return *this;
}

BitWriter& BitWriter::align()
{
    // Bytes are pushed as 0, so the unused bits are already zero padding; clearing the count makes
    // the next field open a new byte.
    m_bitsUsed = 0;
    return *this;
}

BitWriter& BitWriter::u32(std::uint32_t v)
{
    return align().raw({ std::uint8_t(v), std::uint8_t(v >> 8), std::uint8_t(v >> 16), std::uint8_t(v >> 24) });
}

BitWriter& BitWriter::string(const std::string& s)
{
    align();
    m_bytes.insert(m_bytes.end(), s.begin(), s.end());
    m_bytes.push_back(0);
    return *this;
}

BitWriter& BitWriter::raw(const std::vector<std::uint8_t>& bytes)
{
    align();
    m_bytes.insert(m_bytes.end(), bytes.begin(), bytes.end());
    return *this;
}

BitWriter& BitWriter::translate(std::int32_t x, std::int32_t y)
{
    align();
    // No scale and no rotation, then two 20-bit values, so x and y must lie within -524288 to
    // 524287.
    ub(0, 1).ub(0, 1).ub(20, 5).sb(x, 20).sb(y, 20);
    return align();
}

BitWriter& BitWriter::rect(std::int32_t xMin, std::int32_t xMax, std::int32_t yMin, std::int32_t yMax)
{
    align();
    // With 16-bit fields a coordinate must lie within -32768 to 32767. The 5 + 64 bits fill 9
    // bytes after padding.
    ub(16, 5).sb(xMin, 16).sb(xMax, 16).sb(yMin, 16).sb(yMax, 16);
    return align();
}

SwfBuilder& SwfBuilder::tag(std::uint16_t code, const std::vector<std::uint8_t>& body, bool longForm)
{
    // 0x3f in the length bits is the mark for the long form, so a body of 63 bytes can no longer
    // be written short; 62 is the most.
    bool isLong = longForm || body.size() >= 0x3f;
    std::uint16_t word = static_cast<std::uint16_t>(code << 6 | (isLong ? 0x3f : body.size()));
    m_tags.push_back(std::uint8_t(word));
    m_tags.push_back(std::uint8_t(word >> 8));
    if (isLong) {
        std::uint32_t n = static_cast<std::uint32_t>(body.size());
        for (int i = 0; i < 4; ++i)
            m_tags.push_back(std::uint8_t(n >> (8 * i)));
    }
    m_tags.insert(m_tags.end(), body.begin(), body.end());
    return *this;
}

SwfBuilder& SwfBuilder::defineShape(std::uint16_t id)
{
    BitWriter w;
    w.u16(id).rect(0, 200, 0, 200);
    w.u8(1).u8(0x00).raw({ 255, 0, 0 }); // one solid fill
    w.u8(0); // no lines
    // Fill indexes are one bit wide and line indexes take no bits, so the style change must write
    // fill1 in a single bit.
    w.ub(1, 4).ub(0, 4);
    // Style change: move to (0,0), fill1 = 1.
    w.ub(0, 1).ub(0b00101, 5).ub(1, 5).sb(0, 1).sb(0, 1).ub(1, 1);
    // Four straight edges (vertical/horizontal), 10 bits each.
    auto line = [&](bool vertical, int d) { w.ub(1, 1).ub(1, 1).ub(8, 4).ub(0, 1).ub(vertical, 1).sb(d, 10); };
    // The width field 8 means 10 bits, enough for 200. The four sides return to (0,0), which
    // closes the outline.
    line(false, 200);
    line(true, 200);
    line(false, -200);
    line(true, -200);
    w.ub(0, 6); // end of shape
    return tag(2, w.take());
}

SwfBuilder& SwfBuilder::place(std::uint16_t depth, int characterId, bool move, int x, const std::string& name, int ratio)
{
    // A negative characterId, x or ratio and an empty name leave that field out; an x of 0 is
    // still written. The flags carry no order, so the fields must follow as below: character,
    // matrix, ratio, name.
    std::uint8_t flags = (move ? 0x01 : 0) | (characterId >= 0 ? 0x02 : 0) | (x >= 0 ? 0x04 : 0)
        | (ratio >= 0 ? 0x10 : 0) | (!name.empty() ? 0x20 : 0);
    BitWriter w;
    w.u8(flags).u16(depth);
    if (characterId >= 0)
        w.u16(static_cast<std::uint16_t>(characterId));
    if (x >= 0)
        w.translate(x, 0);
    if (ratio >= 0)
        w.u16(static_cast<std::uint16_t>(ratio));
    if (!name.empty())
        w.string(name);
    return tag(26, w.take());
}

SwfBuilder& SwfBuilder::defineSprite(std::uint16_t id, const SwfBuilder& inner)
{
    BitWriter w;
    w.u16(id).u16(inner.frames()).raw(inner.tags());
    return tag(39, w.take());
}

std::vector<std::uint8_t> SwfBuilder::body() const
{
    BitWriter w;
    w.rect(0, 11000, 0, 8000);
    // The frame rate is 8.8 fixed point, 24 << 8 being 24.0. A count set through frameCount() wins
    // over the number of showFrame() calls; -1 means none was set.
    w.u16(24 << 8).u16(static_cast<std::uint16_t>(m_declaredFrames >= 0 ? m_declaredFrames : m_frames));
    w.raw(m_tags);
    return w.take();
}

namespace {

std::vector<std::uint8_t> prefix(char kind, std::uint8_t version, std::size_t bodySize)
{
    // The length counts prefix and unpacked body, also for the packed forms, whose files have
    // another size.
    std::uint32_t length = static_cast<std::uint32_t>(bodySize + 8);
    return { std::uint8_t(kind), 'W', 'S', version, std::uint8_t(length), std::uint8_t(length >> 8),
        std::uint8_t(length >> 16), std::uint8_t(length >> 24) };
}

}

std::vector<std::uint8_t> SwfBuilder::fws() const
{
    auto b = body();
    auto out = prefix('F', m_version, b.size());
    out.insert(out.end(), b.begin(), b.end());
    return out;
}

std::vector<std::uint8_t> SwfBuilder::cws() const
{
    auto b = body();
    auto out = prefix('C', m_version, b.size());
    // Goes in as the room available and is overwritten by compress() with the bytes written, so
    // only that much of packed is appended.
    uLongf size = compressBound(b.size());
    std::vector<std::uint8_t> packed(size);
    if (compress(packed.data(), &size, b.data(), b.size()) != Z_OK)
        throw std::runtime_error("compress failed");
    out.insert(out.end(), packed.begin(), packed.begin() + static_cast<std::ptrdiff_t>(size));
    return out;
}

std::vector<std::uint8_t> SwfBuilder::zws() const
{
    auto b = body();
    auto out = prefix('Z', m_version, b.size());
    // liblzma's .lzma form: 5 property bytes, a 64-bit size, the raw stream.
    lzma_options_lzma options;
    lzma_lzma_preset(&options, 6);
    lzma_stream s = LZMA_STREAM_INIT;
    if (lzma_alone_encoder(&s, &options) != LZMA_OK)
        throw std::runtime_error("lzma init failed");
    std::vector<std::uint8_t> packed(b.size() * 2 + 1024);
    s.next_in = b.data();
    s.avail_in = b.size();
    s.next_out = packed.data();
    s.avail_out = packed.size();
    // LZMA_FINISH says that all the input is there. The loop ends at the first result other than
    // LZMA_OK, which is LZMA_STREAM_END once the stream is complete.
    while (lzma_code(&s, LZMA_FINISH) == LZMA_OK) { }
    packed.resize(packed.size() - s.avail_out);
    lzma_end(&s);
    // The 13 bytes are the 5 properties and the 64-bit size. SWF has no place for that size: it
    // wants its own 4-byte length of the raw stream first, then the properties, then the stream.
    std::uint32_t compressedLength = static_cast<std::uint32_t>(packed.size() - 13);
    for (int i = 0; i < 4; ++i)
        out.push_back(std::uint8_t(compressedLength >> (8 * i)));
    out.insert(out.end(), packed.begin(), packed.begin() + 5);
    out.insert(out.end(), packed.begin() + 13, packed.end());
    return out;
}

}
