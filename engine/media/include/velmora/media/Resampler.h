#pragma once
// Converts interleaved float audio between rates and channel counts, for
// instance from a stream's own format to the mixer's 44.1 kHz stereo.

#include <vector>

#include <velmora/base/Result.h>
#include <velmora/media/FFmpegHandles.h>

namespace velmora::media {

struct AudioFormat {
    int sampleRate { 44100 };
    int channels { 2 };

    bool operator==(const AudioFormat&) const = default;
};

class Resampler {
public:
    static Result<Resampler> create(AudioFormat from, AudioFormat to);

    AudioFormat from() const { return m_from; }
    AudioFormat to() const { return m_to; }

    // Converts frames of input, appending the result to out. The converter
    // keeps a few frames of history between calls, so a stream fed in
    // pieces converts without clicks.
    Result<void> convert(const float* input, int frames, std::vector<float>& out);
    // Releases what the converter still holds (at the end of a stream).
    Result<void> flush(std::vector<float>& out);
    // Drops the history (after a seek).
    void reset();

private:
    Resampler() = default;
    Result<void> build();

    AudioFormat m_from;
    AudioFormat m_to;
    SwrPtr m_context;
};

}
