#pragma once
// A movie's sound, headless and deterministic: for `swfrender --wav` and the
// conformance runner.

#include <velmora/base/Result.h>
#include <velmora/sound/SwfSoundPlayer.h>

#include <cstdint>
#include <string>
#include <vector>

namespace velmora::sound {

struct MovieSoundRecording {
    double frameRate { 12.0 };
    std::vector<int16_t> mix; // 44.1 kHz 16-bit stereo, frames / frameRate long
    // Every sound started, tagged with the frame it started in (1 is the
    // first frame shown), as the mixer took it.
    std::vector<SwfSoundPlayer::Capture> sounds;
};

enum class SoundTail {
    CutAtLastFrame, // the mix is exactly the frames' time
    PlayOut,        // sounds still playing go on (up to 30 s) in `sounds`
};

// Plays the movie for `frames` frames (the first as loaded, then a frame tick
// each 1/frameRate s of sound) and mixes offline.
Result<MovieSoundRecording> recordMovieSound(const std::string& path, int frames, SoundTail tail);

// The swfdec sound references are 16-bit stereo at an eighth of 44.1 kHz,
// reference frame k being output frame 8k + 4 of that sound. A sample matches
// within 4 (of 32768); a sound matches when 99.9% of its samples do and the
// lengths agree within one reference frame.
struct ReferenceComparison {
    size_t ourFrames { 0 };
    size_t referenceFrames { 0 };
    double matchingShare { 0.0 };
    int worstDifference { 0 };
    bool matches() const;
};
ReferenceComparison compareWithSwfdecReference(const std::vector<float>& sound, const std::vector<int16_t>& reference);

}
