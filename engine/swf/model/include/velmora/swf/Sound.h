#pragma once
// Sound characters, event sound starts and streaming sound.

#include <velmora/swf/Geometry.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace velmora::swf {

enum class SoundFormat : std::uint8_t {
    PcmNativeEndian = 0,
    Adpcm = 1,
    Mp3 = 2,
    PcmLittleEndian = 3,
    Nellymoser16k = 4,
    Nellymoser8k = 5,
    Nellymoser = 6,
    Speex = 11,
};

// SoundRate code 0..3 -> 5512.5 (5512), 11025, 22050, 44100 Hz.
std::uint32_t soundRateHz(std::uint8_t rateCode);

struct SoundParams {
    SoundFormat format { SoundFormat::PcmLittleEndian };
    std::uint8_t rateCode { 0 };
    bool is16Bit { true };
    bool stereo { false };
    std::uint32_t sampleRate() const { return soundRateHz(rateCode); }
};

// DefineSound.
struct Sound {
    SoundParams params;
    std::uint32_t sampleCount { 0 };
    // Raw sound data; for MP3 it starts with the 16-bit SeekSamples.
    std::vector<std::uint8_t> data;
};

struct SoundEnvelopePoint {
    std::uint32_t position44 { 0 }; // in 44 kHz samples
    std::uint16_t leftLevel { 0 }; // 0..32768
    std::uint16_t rightLevel { 0 };
};

// SOUNDINFO.
struct SoundInfo {
    bool syncStop { false };
    bool syncNoMultiple { false };
    std::optional<std::uint32_t> inPoint;
    std::optional<std::uint32_t> outPoint;
    std::uint16_t loopCount { 1 };
    std::vector<SoundEnvelopePoint> envelope;
};

// StartSound (by character) and StartSound2 (by class name).
struct StartSound {
    CharacterId soundId { 0 };
    std::string className; // StartSound2 only
    SoundInfo info;
};

// SoundStreamHead and SoundStreamHead2.
struct SoundStreamHead {
    std::uint8_t version { 1 };
    SoundParams playback;
    SoundParams stream;
    std::uint16_t sampleCountPerBlock { 0 };
    std::int16_t latencySeek { 0 }; // MP3 only
};

// Per-frame data of a streaming sound (for MP3: SampleCount, SeekSamples, frames).
struct SoundStreamBlock {
    std::vector<std::uint8_t> data;
};

}
