#pragma once
// The one format that everything is mixed in and sent to the device:
// 44.1 kHz, two channels, interleaved (L, R, L, R, ...). Sources produce
// floats in [-1, 1]; the output converts to signed 16-bit at the very end.

#include <cstddef>
#include <cstdint>

namespace velmora::sound {

inline constexpr int kOutputRate = 44100;
inline constexpr int kOutputChannels = 2;

// Converts one mixed sample to 16-bit, clipping what overshoots.
inline int16_t toS16(float sample)
{
    if (sample >= 1.0f)
        return 32767;
    if (sample <= -1.0f)
        return -32768;
    return static_cast<int16_t>(sample * 32767.0f);
}

}
