#pragma once
// Builds small SWF files for tests: tags by hand or through helpers, then
// the file as FWS, CWS or ZWS.

#include <cstdint>
#include <string>
#include <vector>

namespace velmora::test {

class BitWriter {
public:
    BitWriter& ub(std::uint32_t value, unsigned bits);
    BitWriter& sb(std::int32_t value, unsigned bits) { return ub(static_cast<std::uint32_t>(value), bits); }
    BitWriter& align();
    BitWriter& u8(std::uint8_t v) { return align().raw({ v }); }
    BitWriter& u16(std::uint16_t v) { return align().raw({ std::uint8_t(v), std::uint8_t(v >> 8) }); }
    BitWriter& u32(std::uint32_t v);
    BitWriter& string(const std::string&);
    BitWriter& raw(const std::vector<std::uint8_t>&);
    // MATRIX with only a translation (twips).
    BitWriter& translate(std::int32_t x, std::int32_t y);
    BitWriter& rect(std::int32_t xMin, std::int32_t xMax, std::int32_t yMin, std::int32_t yMax);
    std::vector<std::uint8_t> take() { align(); return std::move(m_bytes); }

private:
    std::vector<std::uint8_t> m_bytes;
    unsigned m_bitsUsed { 0 }; // in the last byte
};

class SwfBuilder {
public:
    explicit SwfBuilder(std::uint8_t version)
        : m_version(version)
    {
    }

    SwfBuilder& tag(std::uint16_t code, const std::vector<std::uint8_t>& body, bool longForm = false);
    SwfBuilder& showFrame() { ++m_frames; return tag(1, {}); }
    SwfBuilder& end() { return tag(0, {}); }
    SwfBuilder& frameCount(std::uint16_t n) { m_declaredFrames = n; return *this; }

    // A one-rectangle DefineShape (solid red fill).
    SwfBuilder& defineShape(std::uint16_t id);
    // PlaceObject2. Set `move`, a character, a translation and a name as needed.
    SwfBuilder& place(std::uint16_t depth, int characterId, bool move = false, int x = -1, const std::string& name = {},
        int ratio = -1);
    SwfBuilder& remove(std::uint16_t depth) { return tag(28, BitWriter().u16(depth).take()); }
    SwfBuilder& label(const std::string& name) { return tag(43, BitWriter().string(name).take()); }
    // DefineSprite holding `inner` (tags built with another builder).
    SwfBuilder& defineSprite(std::uint16_t id, const SwfBuilder& inner);

    const std::vector<std::uint8_t>& tags() const { return m_tags; }
    std::uint8_t version() const { return m_version; }
    std::uint16_t frames() const { return m_frames; }

    std::vector<std::uint8_t> fws() const;
    std::vector<std::uint8_t> cws() const;
    std::vector<std::uint8_t> zws() const;

private:
    std::vector<std::uint8_t> body() const; // header after the prefix, plus tags
    std::uint8_t m_version;
    std::uint16_t m_frames { 0 };
    int m_declaredFrames { -1 };
    std::vector<std::uint8_t> m_tags;
};

}
