#pragma once

#include <velmora/base/Result.h>
#include <velmora/sound/PcmBuffer.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

namespace velmora::sound {

// How a SWF sound is coded: the SoundFormat, SoundRate, SoundSize and
// SoundType fields of DefineSound and SoundStreamHead.
struct SoundCoding {
    int format { 3 };   // 0 PCM native, 1 ADPCM, 2 MP3, 3 PCM LE, 4-6 Nellymoser, 11 Speex
    int rateCode { 0 }; // 0 = 5.5 kHz, 1 = 11, 2 = 22, 3 = 44
    bool is16Bit { true };
    bool stereo { false };

    // 5.5 kHz is exactly an eighth of 44.1 kHz (5512.5 Hz); the resampler
    // knows 5512 as that.
    int rate() const;
    int channels() const { return stereo ? 2 : 1; }
};

// Decodes a DefineSound's SoundData at its own rate. `sampleCount` (per
// channel) trims what the codec pads at the end; where the data holds less,
// the sound is what the data holds. Unknown formats are an error; broken data
// gives what could be decoded.
Result<PcmBuffer> decodeSound(const SoundCoding& coding, std::span<const uint8_t> data, uint32_t sampleCount);

// Decodes the blocks of one streaming sound in order (SoundStreamBlock data),
// keeping codec state across blocks so that MP3 frames flow on.
class StreamDecoder {
public:
    static Result<std::unique_ptr<StreamDecoder>> create(const SoundCoding& coding);
    virtual ~StreamDecoder() = default;

    // Appends the samples of one block to `out` (at the coding's rate and
    // channel count, which out.rate and out.channels are set to).
    virtual void decodeBlock(std::span<const uint8_t> block, PcmBuffer& out) = 0;
    // Drops codec state, for a jump in the timeline.
    virtual void reset() = 0;
};

// SeekSamples of an MP3 stream block (after its SampleCount); 0 if too short.
int mp3StreamSeekSamples(std::span<const uint8_t> block);

// Plain PCM: 8-bit unsigned or 16-bit signed little-endian.
void decodePcm(std::span<const uint8_t> data, int channels, bool is16Bit, size_t maxFrames, PcmBuffer& out);

}
