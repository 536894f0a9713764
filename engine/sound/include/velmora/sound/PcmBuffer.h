#pragma once

#include <cstddef>
#include <vector>

namespace velmora::sound {

// Decoded sound at its own rate and channel count, interleaved floats.
struct PcmBuffer {
    int rate { 44100 };
    int channels { 1 };
    std::vector<float> samples;

    size_t frames() const { return channels > 0 ? samples.size() / static_cast<size_t>(channels) : 0; }
    bool empty() const { return samples.empty(); }
};

}
