#pragma once

#include <cstddef>
#include <vector>

namespace velmora::sound {

// Streaming conversion of interleaved PCM at any rate and channel count to the
// output format (stereo at kOutputRate), by linear interpolation. It keeps its
// place between blocks, so a stream cut into blocks sounds the same as in one
// piece. Mono is copied to both sides; of more channels the first two are kept.
class Resampler {
public:
    Resampler(int inputRate, int inputChannels);

    int inputRate() const { return m_inputRate; }
    int inputChannels() const { return m_inputChannels; }

    // Appends the output for `frames` input frames to `out`.
    void process(const float* in, size_t frames, std::vector<float>& out);
    // Appends the output still owed for the last input frame (held flat), for
    // the end of a sound.
    void flush(std::vector<float>& out);
    void reset();

    // Whole sound at once: process() then flush().
    static std::vector<float> convert(const float* in, size_t frames, int inputRate, int inputChannels);

private:
    int m_inputRate;
    int m_inputChannels;
    double m_step;
    // Position of the next output frame in input frames, relative to the start
    // of the next block; -1 is the last frame of the previous block (m_prev).
    double m_position { 0.0 };
    float m_prev[2] { 0.0f, 0.0f };
    bool m_hasPrev { false };
};

}
