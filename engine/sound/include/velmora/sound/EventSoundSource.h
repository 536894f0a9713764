#pragma once

#include <velmora/sound/AudioSource.h>
#include <velmora/sound/PcmBuffer.h>
#include <velmora/sound/SoundStyle.h>

#include <atomic>
#include <cstddef>
#include <memory>
#include <vector>

namespace velmora::sound {

// One playing instance of an event sound: the decoded sound played from its
// in point to its out point, as often as the style loops it, shaped by the
// style's envelope. The sound stays at its own rate and is converted to the
// output rate as it plays (linear interpolation), which keeps a long sound at
// a low rate from taking eight times the memory.
//
// The envelope's positions count 44.1 kHz samples from the moment the sound
// starts, through all loops, which is how the authoring tool lays it over the
// looped and trimmed sound. Between points the level moves linearly; before
// the first point it is the first point's level, after the last the last's.
class EventSoundSource : public AudioSource {
public:
    EventSoundSource(std::shared_ptr<const PcmBuffer> pcm, const SoundStyle& style);

    // Length of a sound in output frames.
    static size_t outputFrames(const PcmBuffer& pcm);

    size_t pull(float* out, size_t frames) override;
    bool finished() const override { return m_finished.load(); }
    // Stops it at once (SyncStop, or a stop of all sound).
    void stop() { m_finished = true; }

private:
    void applyEnvelope(float* out, size_t frames, uint64_t startFrame) const;
    void render(float* out, size_t position, size_t frames) const;

    std::shared_ptr<const PcmBuffer> m_pcm;
    double m_step;
    std::vector<SoundStyle::EnvelopePoint> m_envelope;
    bool m_averageLevels;
    size_t m_begin { 0 };
    size_t m_end { 0 };
    uint32_t m_loopsLeft;
    size_t m_position;
    uint64_t m_played { 0 };
    std::atomic<bool> m_finished { false };
};

}
