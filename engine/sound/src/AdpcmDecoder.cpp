/*
 * Decodes SWF ADPCM into float samples from -1 up to just under 1. A two-bit field at the start
 * sets the code size for the whole sound. After it come packets that restart each channel from a
 * raw sample and step index, then carry codes. decodeAdpcm() makes sure enough bits remain and
 * reads them through Bits, and step() turns each code into a change of the channel's running
 * state.
 */
#include <velmora/sound/AdpcmDecoder.h>

#include <algorithm>
#include <array>

namespace velmora::sound {

namespace {

// The IMA step sizes that every ADPCM code size shares.
constexpr std::array<int, 89> kStepSizes {
    7, 8, 9, 10, 11, 12, 13, 14, 16, 17, 19, 21, 23, 25, 28, 31, 34, 37, 41, 45, 50, 55, 60, 66, 73, 80, 88, 97, 107,
    118, 130, 143, 157, 173, 190, 209, 230, 253, 279, 307, 337, 371, 408, 449, 494, 544, 598, 658, 724, 796, 876, 963,
    1060, 1166, 1282, 1411, 1552, 1707, 1878, 2066, 2272, 2499, 2749, 3024, 3327, 3660, 4026, 4428, 4871, 5358, 5894,
    6484, 7132, 7845, 8630, 9493, 10442, 11487, 12635, 13899, 15289, 16818, 18500, 20350, 22385, 24623, 27086, 29794,
    32767
};

// Index adjustments for the magnitude bits of a code (the sign bit does not
// matter), one table per code size.
constexpr int kIndex2[] { -1, 2 };
constexpr int kIndex3[] { -1, -1, 2, 4 };
constexpr int kIndex4[] { -1, -1, -1, -1, 2, 4, 6, 8 };
constexpr int kIndex5[] { -1, -1, -1, -1, -1, -1, -1, -1, 1, 2, 4, 6, 8, 10, 13, 16 };

const int* indexTable(int bits)
{
    switch (bits) {
    case 2:
        return kIndex2;
    case 3:
        return kIndex3;
    case 4:
        return kIndex4;
    default:
        return kIndex5;
    }
}

// Most significant bit first, as SWF bit fields are stored.
class Bits {
public:
    explicit Bits(std::span<const uint8_t> data)
        : m_data(data)
    {
    }
    bool has(size_t count) const { return m_position + count <= m_data.size() * 8; }
    // Checks no bounds itself, so has() must have covered the bits first.
    uint32_t read(int count)
    {
        uint32_t value = 0;
        for (int i = 0; i < count; ++i) {
            uint8_t const byte = m_data[m_position >> 3];
            value = (value << 1) | ((byte >> (7 - (m_position & 7))) & 1u);
            ++m_position;
        }
        return value;
    }

private:
    std::span<const uint8_t> m_data;
    size_t m_position { 0 };
};

struct Channel {
    int sample { 0 };
    int index { 0 };
};

// Each shift drops the fraction: with 4-bit codes at index 0, code 7 gives 7 + 3 + 1 + 0 = 11,
// where the plain formula gives about 13.1.
void step(Channel& channel, uint32_t code, int bits, const int* indices)
{
    uint32_t const signBit = 1u << (bits - 1);
    int stepSize = kStepSizes[static_cast<size_t>(channel.index)];
    // diff = (magnitude + 0.5) * step / 2^(bits-2), built bit by bit as the
    // 4-bit IMA decoder does, so that rounding matches it exactly.
    int diff = 0;
    for (uint32_t mask = signBit >> 1; mask != 0; mask >>= 1) {
        if (code & mask)
            diff += stepSize;
        stepSize >>= 1;
    }
    diff += stepSize;
    channel.sample += (code & signBit) ? -diff : diff;
    channel.sample = std::clamp(channel.sample, -32768, 32767);
    // Moved only after the step size was used, so a code sets the size for the one after it. The
    // clamp keeps the index inside kStepSizes.
    channel.index = std::clamp(channel.index + indices[code & (signBit - 1)], 0, 88);
}

}

void decodeAdpcm(std::span<const uint8_t> data, int channels, size_t maxFrames, PcmBuffer& out)
{
    channels = channels >= 2 ? 2 : 1;
    out.channels = channels;
    out.samples.clear();
    Bits bits(data);
    if (!bits.has(2))
        return;
    int const codeBits = static_cast<int>(bits.read(2)) + 2;
    const int* const indices = indexTable(codeBits);
    size_t const headerBits = static_cast<size_t>(22 * channels);
    size_t const frameBits = static_cast<size_t>(codeBits * channels);
    // Never reserve more than the data can hold, whatever the count says.
    size_t const possible = data.size() * 8 / static_cast<size_t>(codeBits * channels) + 1;
    out.samples.reserve(std::min(maxFrames, possible) * static_cast<size_t>(channels));

    Channel state[2];
    size_t frames = 0;
    // Headers and codes are read only when the bits for all channels are there, so data cut short
    // ends the sound on a whole frame.
    while (frames < maxFrames && bits.has(headerBits)) {
        for (int c = 0; c < channels; ++c) {
            // The cast restores the sign of the raw bits: 0xFFFF becomes -1.
            state[c].sample = static_cast<int16_t>(bits.read(16));
            state[c].index = static_cast<int>(bits.read(6));
            state[c].index = std::min(state[c].index, 88);
            out.samples.push_back(static_cast<float>(state[c].sample) / 32768.0f);
        }
        ++frames;
        // The header's sample is already a frame, so a full packet gives 4096. The next header
        // follows without byte alignment.
        for (int i = 0; i < 4095 && frames < maxFrames && bits.has(frameBits); ++i, ++frames) {
            for (int c = 0; c < channels; ++c) {
                step(state[c], bits.read(codeBits), codeBits, indices);
                out.samples.push_back(static_cast<float>(state[c].sample) / 32768.0f);
            }
        }
    }
}

}
