// Writes the FLV player movie: a small uncompressed SWF whose one frame
// holds a video object filling a black stage, and whose ExportAssets tag
// names that video object so that the control recognises the movie and
// plays FLV files into it with its own video player.
//
// Usage: write-flv-player-movie OUTPUT

#include <velmora/control/FlvPlayerMovie.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

void putU8(Bytes& out, unsigned value) { out.push_back(static_cast<std::uint8_t>(value)); }
void putU16(Bytes& out, unsigned value)
{
    putU8(out, value & 0xff);
    putU8(out, (value >> 8) & 0xff);
}
void putU32(Bytes& out, std::uint32_t value)
{
    putU16(out, value & 0xffff);
    putU16(out, value >> 16);
}

// Bit-packed values (RECT, MATRIX) are written most significant bit first.
class BitWriter {
public:
    explicit BitWriter(Bytes& out)
        : m_out(out)
    {
    }
    void put(std::uint32_t value, int bits)
    {
        for (int i = bits - 1; i >= 0; --i) {
            m_current = static_cast<std::uint8_t>((m_current << 1) | ((value >> i) & 1));
            if (++m_used == 8)
                flush();
        }
    }
    void flush()
    {
        if (m_used == 0)
            return;
        m_out.push_back(static_cast<std::uint8_t>(m_current << (8 - m_used)));
        m_current = 0;
        m_used = 0;
    }

private:
    Bytes& m_out;
    std::uint8_t m_current { 0 };
    int m_used { 0 };
};

// "RECT: Nbits UB[5], Xmin SB[Nbits], Xmax SB[Nbits], Ymin SB[Nbits], Ymax SB[Nbits]", in twips.
void putStageRect(Bytes& out, int widthTwips, int heightTwips)
{
    constexpr int kBits = 16; // holds 640 * 20 and 480 * 20 as signed values
    BitWriter bits(out);
    bits.put(kBits, 5);
    bits.put(0, kBits);
    bits.put(static_cast<std::uint32_t>(widthTwips), kBits);
    bits.put(0, kBits);
    bits.put(static_cast<std::uint32_t>(heightTwips), kBits);
    bits.flush();
}

// A tag in its long form when the body needs it, "RECORDHEADER (long)".
void putTag(Bytes& out, unsigned code, const Bytes& body)
{
    if (body.size() < 0x3f) {
        putU16(out, (code << 6) | static_cast<unsigned>(body.size()));
    } else {
        putU16(out, (code << 6) | 0x3f);
        putU32(out, static_cast<std::uint32_t>(body.size()));
    }
    out.insert(out.end(), body.begin(), body.end());
}

Bytes buildMovie()
{
    using velmora::control::kFlvPlayerStageHeight;
    using velmora::control::kFlvPlayerStageWidth;
    constexpr unsigned kShowFrame = 1, kSetBackgroundColor = 9, kPlaceObject2 = 26, kExportAssets = 56,
                       kDefineVideoStream = 60, kFileAttributes = 69, kEnd = 0;
    constexpr unsigned kVideoId = 1;

    Bytes tags;
    putTag(tags, kFileAttributes, Bytes { 0, 0, 0, 0 });
    putTag(tags, kSetBackgroundColor, Bytes { 0, 0, 0 });
    {
        // CharacterID, NumFrames, Width, Height, flags (smoothing on), CodecID
        // (2, Sorenson H.263, the FLV default; the played file's own codec
        // is what the video player decodes).
        Bytes body;
        putU16(body, kVideoId);
        putU16(body, 0);
        putU16(body, kFlvPlayerStageWidth);
        putU16(body, kFlvPlayerStageHeight);
        putU8(body, 0x01);
        putU8(body, 2);
        putTag(tags, kDefineVideoStream, body);
    }
    {
        // PlaceObject2 with HasCharacter: depth 1, the video, identity matrix.
        Bytes body;
        putU8(body, 0x02);
        putU16(body, 1);
        putU16(body, kVideoId);
        putTag(tags, kPlaceObject2, body);
    }
    {
        Bytes body;
        putU16(body, 1);
        putU16(body, kVideoId);
        for (char c : velmora::control::kFlvPlayerExportName)
            putU8(body, static_cast<unsigned char>(c));
        putU8(body, 0);
        putTag(tags, kExportAssets, body);
    }
    putTag(tags, kShowFrame, {});
    putTag(tags, kEnd, {});

    Bytes header;
    putStageRect(header, kFlvPlayerStageWidth * 20, kFlvPlayerStageHeight * 20);
    putU16(header, 25 << 8); // frame rate 25.0 in 8.8 fixed point
    putU16(header, 1);       // frame count

    Bytes movie { 'F', 'W', 'S', 10 };
    putU32(movie, static_cast<std::uint32_t>(8 + header.size() + tags.size()));
    movie.insert(movie.end(), header.begin(), header.end());
    movie.insert(movie.end(), tags.begin(), tags.end());
    return movie;
}

}

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT\n", argv[0]);
        return 2;
    }
    Bytes movie = buildMovie();
    std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(movie.data()), static_cast<std::streamsize>(movie.size()));
    out.close();
    if (!out) {
        std::fprintf(stderr, "%s: cannot write %s\n", argv[0], argv[1]);
        return 1;
    }
    return 0;
}
