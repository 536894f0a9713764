#pragma once

#include <velmora/sound/AudioSource.h>

#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace velmora::sound {

// Sums any number of sources into the one output format. Thread-safe: the
// output thread calls mix() while the engine adds and removes sources.
class Mixer {
public:
    void add(std::shared_ptr<AudioSource> source);
    // Called (on the adding thread) after each add() and sourceOpened(), so
    // that an output resting while nothing sounds can wake at once.
    // Replacing it waits for a call in progress, so its owner may clear it
    // and then go away.
    void setOnAdd(std::function<void()> onAdd);
    // The owner of a source that was shut has opened it (a video's sound
    // after a pause): the output wakes as for a new source.
    void sourceOpened();
    void remove(const AudioSource* source);
    bool contains(const AudioSource* source) const;
    void stopAll();
    size_t sourceCount() const;
    // Whether any source may give sound now (one that is not shut).
    bool sounding() const;

    // Master gain applied to the sum, 0 (mute) to 1.
    void setVolume(float volume);
    float volume() const;

    // Fills `frames` interleaved stereo frames with the sum of all sources
    // (silence where none plays). Sources that report finished() are dropped.
    void mix(float* out, size_t frames);

private:
    mutable std::mutex m_mutex;
    std::vector<std::shared_ptr<AudioSource>> m_sources;
    std::vector<float> m_scratch;
    float m_volume { 1.0f };
    std::mutex m_onAddMutex;
    std::function<void()> m_onAdd;
};

}
