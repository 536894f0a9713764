#pragma once
// The volume of one line of the system mixer (device 0), read and written
// through the mixer calls step by step. Every call opens the mixer, does its
// work and closes it again; nothing is kept between calls.

#include <cstdint>

namespace velmora::audio {

// Which line: 0 speakers, 1 microphone, 2 wave output, 3 synthesizer. The
// player uses the speakers only; other values name no line.
enum LineKind : std::uint8_t {
    kLineSpeakers = 0,
    kLineMicrophone = 1,
    kLineWaveOut = 2,
    kLineSynthesizer = 3,
};

// A volume as two elements combined as e0 * 256 + e1: with elements of 0 to 255,
// e0 is the high byte and e1 the low byte of the 16-bit volume.
struct VolumePair {
    std::int32_t e0 { 0 };
    std::int32_t e1 { 0 };
};

// The line's volume on the scale 0 to 65535 (the low 16 bits of the control's
// value). 0 when the mixer, the line or its volume control cannot be reached,
// and when the final read fails.
std::uint16_t GetLineVolume(std::uint8_t kind);

// Writes e0 * 256 + e1 as the line's volume. True when the line's volume
// control was found and the value handed to the mixer; false when the mixer,
// the line or the control cannot be reached.
bool SetLineVolume(std::uint8_t kind, VolumePair volume);

}
