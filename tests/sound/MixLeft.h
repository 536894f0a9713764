#pragma once
// Mixes `frames` output frames and returns the left channel.

#include <velmora/sound/Mixer.h>

#include <cstddef>
#include <vector>

namespace velmora::sound::test {

inline std::vector<float> mixLeft(Mixer& mixer, std::size_t frames)
{
    std::vector<float> out(frames * 2);
    mixer.mix(out.data(), frames);
    std::vector<float> left(frames);
    for (std::size_t i = 0; i < frames; ++i)
        left[i] = out[2 * i];
    return left;
}

}
