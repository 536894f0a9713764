#pragma once

#include <velmora/sound/AudioSource.h>
#include <velmora/sound/Resampler.h>

#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <vector>

namespace velmora::sound {

// A source fed from outside: a decoder pushes blocks of decoded PCM (any rate,
// any channel count, each with the media time of its first frame), the mixer
// pulls them converted to the output format. What the mixer has consumed gives
// the media time of the sound, which a video player uses as its clock.
//
// All members are thread-safe. The mixer drops a source once it is finished;
// after endOfStream() and a later clear() for a seek, add it to the mixer again.
class PcmQueueSource : public AudioSource {
public:
    // `timestamp` is the media time of the block's first frame, in seconds.
    void push(const float* interleaved, size_t frames, int rate, int channels, double timestamp);
    void push(const int16_t* interleaved, size_t frames, int rate, int channels, double timestamp);

    // No more blocks will come: finished() turns true once all is played.
    void endOfStream();
    // Forgets all queued sound and the clock, for a seek or a stop.
    void clear();

    // Media time just after the last frame the mixer has taken; empty before
    // anything was taken.
    std::optional<double> mediaTime() const;
    // Output-rate seconds waiting to be pulled.
    double bufferedSeconds() const;

    // Gain of this source, 0 to 1.
    void setVolume(float volume);

    size_t pull(float* out, size_t frames) override;
    bool finished() const override;

private:
    struct Block {
        std::vector<float> samples; // output format
        double timestamp;
        size_t readFrames { 0 };
    };

    void pushLocked(std::vector<float>&& converted, double timestamp);

    mutable std::mutex m_mutex;
    std::deque<Block> m_blocks;
    std::optional<Resampler> m_resampler;
    size_t m_bufferedFrames { 0 };
    std::optional<double> m_mediaTime;
    double m_endTime { 0.0 }; // media time just after the last pushed frame
    float m_volume { 1.0f };
    bool m_endOfStream { false };
};

}
