#pragma once
// Writes tiny movies for tests: rectangles as shapes, placements with
// matrices, colour transforms, clip depths, blend modes and cacheAsBitmap.
// Only what the tests need.

#include <cstdint>
#include <array>
#include <optional>
#include <utility>
#include <vector>

namespace velmora::test {
// The movie builder of tests/swf has classes of the same names; binaries that
// link both keep them apart through this namespace's names.
inline namespace shapes {

class BitWriter {
public:
    void bits(uint32_t value, int count)
    {
        for (int i = count - 1; i >= 0; --i) {
            m_current = uint8_t((m_current << 1) | ((value >> i) & 1));
            if (++m_used == 8)
                flush();
        }
    }
    void signedBits(int32_t value, int count) { bits(uint32_t(value) & ((count == 32) ? 0xffffffffu : ((1u << count) - 1)), count); }
    void align()
    {
        if (m_used)
            bits(0, 8 - m_used);
    }
    void u8(uint8_t v)
    {
        align();
        m_bytes.push_back(v);
    }
    void u16(uint16_t v)
    {
        u8(uint8_t(v));
        u8(uint8_t(v >> 8));
    }
    void u32(uint32_t v)
    {
        u16(uint16_t(v));
        u16(uint16_t(v >> 16));
    }
    void bytes(const std::vector<uint8_t>& b)
    {
        align();
        m_bytes.insert(m_bytes.end(), b.begin(), b.end());
    }
    std::vector<uint8_t> take()
    {
        align();
        return std::move(m_bytes);
    }

private:
    void flush()
    {
        m_bytes.push_back(m_current);
        m_current = 0;
        m_used = 0;
    }
    std::vector<uint8_t> m_bytes;
    uint8_t m_current { 0 };
    int m_used { 0 };
};

struct Color {
    uint8_t r, g, b;
};

class SwfBuilder {
public:
    // Stage in pixels.
    SwfBuilder(int width, int height)
        : m_width(width)
        , m_height(height)
    {
    }

    void background(Color c) { tag(9, { c.r, c.g, c.b }); }

    // A solid rectangle in twips. `fillOnLeft` draws it with fillStyle0 (the
    // style on the left of the edges) instead of fillStyle1.
    void rectangleShape(uint16_t id, Color c, int x0, int y0, int x1, int y1, bool fillOnLeft = false)
    {
        rectangleWithFill(id, { 0x00, c.r, c.g, c.b }, x0, y0, x1, y1, fillOnLeft);
    }

    // A rectangle filled with bitmap `bitmapId`, clipped, one bitmap pixel
    // per twip.
    void bitmapRectangleShape(uint16_t id, uint16_t bitmapId, int x0, int y0, int x1, int y1)
    {
        BitWriter style;
        style.u8(0x41);
        style.u16(bitmapId);
        style.bits(0, 1); // no scale
        style.bits(0, 1); // no rotation
        style.bits(0, 5); // no translation
        rectangleWithFill(id, style.take(), x0, y0, x1, y1, false);
    }

    // DefineBitsJPEG2 with the JPEG data as given.
    void jpegBitmap(uint16_t id, const std::vector<uint8_t>& jpeg)
    {
        BitWriter w;
        w.u16(id);
        w.bytes(jpeg);
        tag(21, w.take());
    }

    // DefineSound of 8-bit mono PCM at 5512 Hz, and a StartSound of it.
    void pcmSound(uint16_t id, const std::vector<uint8_t>& samples)
    {
        BitWriter w;
        w.u16(id);
        w.u8(0x30); // uncompressed little-endian, 5.5 kHz, 8-bit, mono
        w.u32(uint32_t(samples.size()));
        w.bytes(samples);
        tag(14, w.take());
    }
    void startSound(uint16_t id)
    {
        BitWriter w;
        w.u16(id);
        w.u8(0); // no sound info
        tag(15, w.take());
    }

    // DefineSprite holding the tags of `inner` (placements and frames).
    void defineSprite(uint16_t id, const SwfBuilder& inner)
    {
        BitWriter w;
        w.u16(id);
        w.u16(inner.m_frames);
        w.bytes(inner.m_tags);
        w.u8(0); // End
        w.u8(0);
        tag(39, w.take());
    }

    // DefineButton whose up state shows each (character, depth) pair at the
    // button's origin. It has no actions.
    void defineButton(uint16_t id, const std::vector<std::pair<uint16_t, uint16_t>>& upState)
    {
        BitWriter w;
        w.u16(id);
        for (auto [character, depth] : upState) {
            w.u8(0x01); // up state only
            w.u16(character);
            w.u16(depth);
            w.bits(0, 1);
            w.bits(0, 1);
            w.bits(0, 5); // identity matrix
        }
        w.u8(0); // CharacterEndFlag
        w.u8(0); // ActionEndFlag
        tag(7, w.take());
    }

    void rectangleWithFill(uint16_t id, const std::vector<uint8_t>& fillStyle, int x0, int y0, int x1, int y1,
        bool fillOnLeft)
    {
        BitWriter w;
        w.u16(id);
        rect(w, x0, y0, x1, y1);
        w.u8(1); // one fill style
        w.bytes(fillStyle);
        w.u8(0); // no line styles
        w.bits(1, 4); // fill bits
        w.bits(0, 4); // line bits
        // Style change: move to (x0, y0), select the fill.
        w.bits(0, 1);
        w.bits(0, 1); // new styles
        w.bits(0, 1); // line style
        w.bits(fillOnLeft ? 0 : 1, 1); // fill style 1
        w.bits(fillOnLeft ? 1 : 0, 1); // fill style 0
        w.bits(1, 1); // move to
        w.bits(20, 5);
        w.signedBits(x0, 20);
        w.signedBits(y0, 20);
        w.bits(1, 1);
        // Clockwise on screen (y down): fill1 is then inside... edges walk
        // right, down, left, up.
        edge(w, x1 - x0, 0);
        edge(w, 0, y1 - y0);
        edge(w, x0 - x1, 0);
        edge(w, 0, y0 - y1);
        w.bits(0, 6); // end of shape
        tag(2, w.take());
    }

    struct Place {
        uint16_t depth;
        uint16_t id;
        int tx { 0 }, ty { 0 };
        std::optional<double> scale;
        // Multiply and add terms, red, green, blue, alpha (multiply in 1/256 units).
        std::optional<std::array<int16_t, 8>> cxform;
        uint16_t clipDepth { 0 };
        // Written as PlaceObject3 when either is set.
        std::optional<uint8_t> blendMode;
        bool cacheAsBitmap { false };
    };

    void place(const Place& p)
    {
        BitWriter w;
        const bool third = p.blendMode || p.cacheAsBitmap;
        uint8_t flags = 0x02 | 0x04;
        if (p.cxform)
            flags |= 0x08;
        if (p.clipDepth)
            flags |= 0x40;
        w.u8(flags);
        if (third)
            w.u8(uint8_t((p.cacheAsBitmap ? 0x04 : 0) | (p.blendMode ? 0x02 : 0)));
        w.u16(p.depth);
        w.u16(p.id);
        if (p.scale) {
            w.bits(1, 1);
            w.bits(31, 5);
            int32_t fixed = int32_t(*p.scale * 65536);
            w.signedBits(fixed, 31);
            w.signedBits(fixed, 31);
        } else {
            w.bits(0, 1);
        }
        w.bits(0, 1); // no rotation
        w.bits(20, 5);
        w.signedBits(p.tx, 20);
        w.signedBits(p.ty, 20);
        if (p.cxform) {
            w.align();
            w.bits(1, 1); // add terms
            w.bits(1, 1); // multiply terms
            w.bits(10, 4);
            for (int i = 0; i < 8; ++i)
                w.signedBits((*p.cxform)[std::size_t(i)], 10);
        }
        if (p.clipDepth)
            w.u16(p.clipDepth);
        if (third) {
            if (p.blendMode)
                w.u8(*p.blendMode);
            if (p.cacheAsBitmap)
                w.u8(1);
        }
        tag(third ? 70 : 26, w.take());
    }

    // DoAction: action records, ending in ActionEnd.
    void doAction(const std::vector<uint8_t>& actions) { tag(12, actions); }
    void showFrame() { tag(1, {}); }

    std::vector<uint8_t> finish()
    {
        tag(0, {});
        BitWriter header;
        rect(header, 0, 0, m_width * 20, m_height * 20);
        header.u16(uint16_t(12 << 8)); // 12 fps
        header.u16(m_frames);
        std::vector<uint8_t> body = header.take();
        body.insert(body.end(), m_tags.begin(), m_tags.end());
        std::vector<uint8_t> file { 'F', 'W', 'S', 8 };
        uint32_t length = uint32_t(body.size() + 8);
        for (int i = 0; i < 4; ++i)
            file.push_back(uint8_t(length >> (8 * i)));
        file.insert(file.end(), body.begin(), body.end());
        return file;
    }

private:
    static void rect(BitWriter& w, int x0, int y0, int x1, int y1)
    {
        w.bits(20, 5);
        w.signedBits(x0, 20);
        w.signedBits(x1, 20);
        w.signedBits(y0, 20);
        w.signedBits(y1, 20);
        w.align();
    }
    static void edge(BitWriter& w, int dx, int dy)
    {
        w.bits(1, 1); // edge
        w.bits(1, 1); // straight
        w.bits(15, 4); // 17 bits per delta
        if (dx != 0 && dy != 0) {
            w.bits(1, 1);
            w.signedBits(dx, 17);
            w.signedBits(dy, 17);
        } else {
            w.bits(0, 1);
            w.bits(dx == 0 ? 1 : 0, 1); // vertical line flag
            w.signedBits(dx == 0 ? dy : dx, 17);
        }
    }
    void tag(uint16_t code, const std::vector<uint8_t>& body)
    {
        if (code == 1)
            ++m_frames;
        uint16_t header = uint16_t(code << 6);
        if (body.size() < 63) {
            header |= uint16_t(body.size());
            m_tags.push_back(uint8_t(header));
            m_tags.push_back(uint8_t(header >> 8));
        } else {
            header |= 0x3f;
            m_tags.push_back(uint8_t(header));
            m_tags.push_back(uint8_t(header >> 8));
            for (int i = 0; i < 4; ++i)
                m_tags.push_back(uint8_t(body.size() >> (8 * i)));
        }
        m_tags.insert(m_tags.end(), body.begin(), body.end());
    }

    int m_width;
    int m_height;
    uint16_t m_frames { 0 };
    std::vector<uint8_t> m_tags;
};

}

}
