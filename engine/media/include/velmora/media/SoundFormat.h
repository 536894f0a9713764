#pragma once
// Sound format ids as FLV audio tags and SWF DefineSound / SoundStreamHead
// give them: the same numbers in both containers.

#include <cstdint>
#include <optional>
#include <string_view>

namespace velmora::media {

enum class SoundFormat : std::uint8_t {
    PcmPlatformEndian = 0,
    Adpcm = 1,
    Mp3 = 2,
    PcmLittleEndian = 3,
    Nellymoser16k = 4,
    Nellymoser8k = 5,
    Nellymoser = 6,
    G711ALaw = 7,
    G711MuLaw = 8,
    Aac = 10,
    Speex = 11,
    Mp3At8k = 14,
};

std::optional<SoundFormat> soundFormatFromId(unsigned id);
std::string_view soundFormatName(SoundFormat);

// The 2-bit SoundRate field: 5.5, 11, 22 or 44 kHz.
int soundRateFromIndex(unsigned index);

enum class SampleSize : std::uint8_t {
    Bits8,
    Bits16,
};

enum class Channels : std::uint8_t {
    Mono = 1,
    Stereo = 2,
};

}
