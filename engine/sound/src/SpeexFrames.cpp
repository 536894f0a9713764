/*
 * Finds a Speex frame's length by reading only its mode bits and adding up fixed layer sizes.
 */
#include "SpeexFrames.h"

namespace velmora::sound {

namespace {

// Reads the highest bit of each byte first. The caller must keep position + count within the data.
uint32_t readBits(std::span<const uint8_t> data, size_t position, int count)
{
    uint32_t value = 0;
    for (int i = 0; i < count; ++i, ++position)
        value = (value << 1) | ((data[position >> 3] >> (7 - (position & 7))) & 1u);
    return value;
}

// Bits of a frame's layer by mode, its own mode bits included.
constexpr size_t kNarrowbandBits[9] { 5, 43, 119, 160, 220, 300, 364, 492, 79 };
constexpr size_t kWidebandBits[5] { 4, 36, 112, 192, 352 };

}

size_t speexFrameLength(std::span<const uint8_t> data)
{
    size_t const available = data.size() * 8;
    if (available < 5 || readBits(data, 0, 1) != 0)
        return 0;
    uint32_t const mode = readBits(data, 1, 4);
    if (mode >= 9)
        return 0;
    size_t bits = kNarrowbandBits[mode];
    // Fewer than four bits left cannot hold a wideband header, so the frame is then narrowband
    // only.
    if (bits + 4 <= available && readBits(data, bits, 1) == 1) {
        uint32_t const wideMode = readBits(data, bits + 1, 3);
        if (wideMode >= 5)
            return 0;
        bits += kWidebandBits[wideMode];
    }
    // Rounds up to whole bytes: mode 5 has 300 bits, so 38 bytes; with wideband mode 1 it is 336
    // bits, so 42.
    return (bits + 7) / 8;
}

}
