#pragma once

#include <cstddef>

namespace velmora::sound {

// Something that can be played: the mixer pulls from it in the output format
// (interleaved float stereo at kOutputRate).
//
// pull() is called from the output thread with the mixer's lock held; a source
// that is fed from another thread guards its own state.
class AudioSource {
public:
    virtual ~AudioSource() = default;

    // Writes up to `frames` stereo frames to `out` and returns how many were
    // written. Fewer than asked means the source has nothing more right now
    // (an underrun, or the end); the mixer treats the rest as silence.
    virtual size_t pull(float* out, size_t frames) = 0;

    // True once the source will never produce anything again; the mixer then
    // drops it.
    virtual bool finished() const = 0;

    // True while the source is shut and gives nothing until its owner opens
    // it again (a paused video's sound): the output may rest meanwhile.
    virtual bool shut() const { return false; }
};

}
