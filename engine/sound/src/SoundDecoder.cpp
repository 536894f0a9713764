/*
 * Decodes SWF sound data to float PCM, either a whole sound at once or block by block for a
 * stream. PCM and ADPCM are decoded here or by decodeAdpcm(), while the compressed formats go
 * through a CodecBridge. StreamDecoder::create() makes the same split, choosing a decoder without
 * state or one whose bridge lives on from block to block.
 */
#include "CodecBridge.h"

#include <velmora/sound/AdpcmDecoder.h>
#include <velmora/sound/SoundDecoder.h>

#include <algorithm>
#include <limits>

namespace velmora::sound {

namespace {

// The values are the format codes stored in the SWF file, so they must not be renumbered.
enum Format {
    PcmNative = 0,
    Adpcm = 1,
    Mp3 = 2,
    PcmLittleEndian = 3,
    Nellymoser16k = 4,
    Nellymoser8k = 5,
    Nellymoser = 6,
    Speex = 11,
};

bool isCompressed(int format)
{
    return format == Mp3 || format == Nellymoser16k || format == Nellymoser8k || format == Nellymoser
        || format == Speex;
}

// Reads low byte first. The caller must make sure that at + 1 is inside the data.
int16_t readS16(std::span<const uint8_t> data, size_t at)
{
    return static_cast<int16_t>(static_cast<uint16_t>(data[at] | (data[at + 1] << 8)));
}

void trimTo(PcmBuffer& buffer, size_t frames)
{
    if (buffer.frames() > frames)
        buffer.samples.resize(frames * static_cast<size_t>(buffer.channels));
}

// Asking for more frames than there are empties the buffer.
void dropFront(PcmBuffer& buffer, size_t frames)
{
    size_t const n = std::min(frames, buffer.frames()) * static_cast<size_t>(buffer.channels);
    buffer.samples.erase(buffer.samples.begin(), buffer.samples.begin() + static_cast<std::ptrdiff_t>(n));
}

// Latency frames are decoded on top of the wanted ones and then cut away: with 1000 wanted and a
// seek of 600, the limit is 1600, the first 600 are dropped and at most 1000 remain. Dropping must
// come before trimming, or the sound would lose its end. A negative seek skips nothing.
Result<PcmBuffer> decodeCompressed(const SoundCoding& coding, std::span<const uint8_t> data, size_t maxFrames)
{
    int seekSamples = 0;
    if (coding.format == Mp3) {
        // MP3SOUNDDATA: SeekSamples, then the frames. For an event sound the
        // seek is the encoder's latency, to be skipped.
        if (data.size() < 2)
            return PcmBuffer { coding.rate(), coding.channels(), {} };
        seekSamples = readS16(data, 0);
        data = data.subspan(2);
    }
    auto bridge = VELMORA_TRY(CodecBridge::create(coding));
    PcmBuffer out { coding.rate(), coding.channels(), {} };
    size_t const skip = seekSamples > 0 ? static_cast<size_t>(seekSamples) : 0;
    // Without a frame limit maxFrames is already the largest size_t, and adding the skip would
    // wrap round to a tiny limit.
    bridge->feed(data, out, maxFrames > SIZE_MAX - skip ? SIZE_MAX : maxFrames + skip);
    bridge->finish(out);
    if (seekSamples > 0)
        dropFront(out, static_cast<size_t>(seekSamples));
    trimTo(out, maxFrames);
    return out;
}

}

// Some formats fix their own rate and ignore rateCode. For the others the mask keeps the index
// inside the table.
int SoundCoding::rate() const
{
    switch (format) {
    case Nellymoser16k:
    case Speex:
        return 16000;
    case Nellymoser8k:
        return 8000;
    default:
        break;
    }
    constexpr int rates[] { 5512, 11025, 22050, 44100 };
    return rates[rateCode & 3];
}

// Replaces the samples in out and sets its channels, but leaves the rate to the caller. Bytes
// after the last whole frame are ignored.
void decodePcm(std::span<const uint8_t> data, int channels, bool is16Bit, size_t maxFrames, PcmBuffer& out)
{
    channels = std::max(channels, 1);
    out.channels = channels;
    out.samples.clear();
    size_t const bytesPerFrame = static_cast<size_t>(channels) * (is16Bit ? 2 : 1);
    size_t const frames = std::min(data.size() / bytesPerFrame, maxFrames);
    size_t const count = frames * static_cast<size_t>(channels);
    out.samples.resize(count);
    for (size_t i = 0; i < count; ++i) {
        // 8-bit samples are unsigned with silence at 128, so 0 becomes -1.0 and 255 becomes about
        // 0.992; 16-bit samples are signed.
        out.samples[i] = is16Bit ? static_cast<float>(readS16(data, 2 * i)) / 32768.0f
                                 : (static_cast<float>(data[i]) - 128.0f) / 128.0f;
    }
}

Result<PcmBuffer> decodeSound(const SoundCoding& coding, std::span<const uint8_t> data, uint32_t sampleCount)
{
    // A sample count of zero means no limit.
    size_t const maxFrames = sampleCount > 0 ? sampleCount : std::numeric_limits<size_t>::max();
    PcmBuffer out { coding.rate(), coding.channels(), {} };
    switch (coding.format) {
    case PcmNative:
        // Written on little-endian machines in practice: the same as format 3.
    case PcmLittleEndian:
        decodePcm(data, coding.channels(), coding.is16Bit, maxFrames, out);
        return out;
    case Adpcm:
        decodeAdpcm(data, coding.channels(), maxFrames, out);
        return out;
    default:
        break;
    }
    if (isCompressed(coding.format))
        return decodeCompressed(coding, data, maxFrames);
    return Error::make("unknown sound format " + std::to_string(coding.format));
}

// The value sits after the two-byte sample count. It is signed, so callers must expect a negative
// result; a block too short to hold it gives 0.
int mp3StreamSeekSamples(std::span<const uint8_t> block)
{
    return block.size() >= 4 ? readS16(block, 2) : 0;
}

namespace {

// Blocks are decoded independently of each other, which is why reset() has nothing to do.
class PlainStreamDecoder final : public StreamDecoder {
public:
    explicit PlainStreamDecoder(const SoundCoding& coding)
        : m_coding(coding)
    {
    }
    void decodeBlock(std::span<const uint8_t> block, PcmBuffer& out) override
    {
        // Decoded into a separate buffer because decodePcm() clears its output, while
        // decodeBlock() has to append to what out already holds.
        PcmBuffer part { m_coding.rate(), m_coding.channels(), {} };
        if (m_coding.format == Adpcm)
            decodeAdpcm(block, m_coding.channels(), std::numeric_limits<size_t>::max(), part);
        else
            decodePcm(block, m_coding.channels(), m_coding.is16Bit, std::numeric_limits<size_t>::max(), part);
        out.rate = part.rate;
        out.channels = part.channels;
        out.samples.insert(out.samples.end(), part.samples.begin(), part.samples.end());
    }
    void reset() override { }

private:
    SoundCoding m_coding;
};

// The bridge is kept across blocks so that the codec's state carries over; reset() passes through
// to it.
class CodecStreamDecoder final : public StreamDecoder {
public:
    CodecStreamDecoder(const SoundCoding& coding, std::unique_ptr<CodecBridge> bridge)
        : m_coding(coding)
        , m_bridge(std::move(bridge))
    {
    }
    void decodeBlock(std::span<const uint8_t> block, PcmBuffer& out) override
    {
        if (m_coding.format == Mp3) {
            // MP3STREAMSOUNDDATA: SampleCount, SeekSamples, then whole frames.
            if (block.size() <= 4)
                return;
            block = block.subspan(4);
        }
        // Set only on an empty buffer, so samples already there keep the rate and channels they
        // came with.
        if (out.samples.empty()) {
            out.rate = m_coding.rate();
            out.channels = m_coding.channels();
        }
        m_bridge->feed(block, out);
    }
    void reset() override { m_bridge->reset(); }

private:
    SoundCoding m_coding;
    std::unique_ptr<CodecBridge> m_bridge;
};

}

Result<std::unique_ptr<StreamDecoder>> StreamDecoder::create(const SoundCoding& coding)
{
    switch (coding.format) {
    case PcmNative:
    case PcmLittleEndian:
    case Adpcm:
        return std::unique_ptr<StreamDecoder>(std::make_unique<PlainStreamDecoder>(coding));
    default:
        break;
    }
    // Checked first, so that an unknown code gets this message instead of reaching the bridge.
    if (!isCompressed(coding.format))
        return Error::make("unknown sound format " + std::to_string(coding.format));
    auto bridge = VELMORA_TRY(CodecBridge::create(coding));
    return std::unique_ptr<StreamDecoder>(std::make_unique<CodecStreamDecoder>(coding, std::move(bridge)));
}

}
