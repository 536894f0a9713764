#pragma once
// The control's one sound stream: a mixer that every sound of the loaded
// movie or video goes into, and the output that plays it. Made on first
// use; without a sound device the output runs on a wall clock and plays
// nothing, which is no error.

#include <velmora/sound/AudioOutput.h>
#include <velmora/sound/Mixer.h>

#include <memory>

namespace velmora::control {

class SoundOutput {
public:
    SoundOutput();
    ~SoundOutput();

    sound::Mixer& mixer() { return m_mixer; }
    const sound::AudioOutput& output() const { return *m_output; }

private:
    sound::Mixer m_mixer;
    std::unique_ptr<sound::AudioOutput> m_output;
};

}
