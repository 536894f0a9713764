/*
 * Plays a movie without a sound device, recording its mix and the sounds it starts, and compares
 * such a mix with a lower-rate reference. The movie's clock is the frame count: after each advance
 * the mixer is rendered up to that frame's end, then the sound player is updated.
 */
#include <velmora/sound/AudioFormat.h>
#include <velmora/sound/MovieSound.h>
#include <velmora/sound/OfflineMixdown.h>
#include <velmora/sound/SwfSoundHost.h>
#include <velmora/swf/Player.h>

#include <algorithm>
#include <cstdlib>

namespace velmora::sound {

namespace {

constexpr int kDecimation = 8;
constexpr int kSampleTolerance = 4;
constexpr double kMinMatchingShare = 0.999;
constexpr double kMaxTailSeconds = 30.0;

}

// The locals are destroyed in reverse order, so the movie goes before the host, player and mixer
// it uses.
Result<MovieSoundRecording> recordMovieSound(const std::string& path, int frames, SoundTail tail)
{
    Mixer mixer;
    SwfSoundPlayer soundPlayer(mixer);
    SwfSoundHost host(soundPlayer);
    OfflineMixdown mixdown(mixer);
    soundPlayer.setCaptureFrame(1);
    auto loaded = VELMORA_TRY(swf::Player::loadFile(path, &host));
    MovieSoundRecording recording;
    recording.frameRate = loaded->frameRate() > 0.0 ? loaded->frameRate() : 12.0;
    for (int shown = 1; shown <= frames; ++shown) {
        if (shown > 1) {
            soundPlayer.setCaptureFrame(static_cast<uint32_t>(shown));
            loaded->advance();
        }
        // The time is computed from the frame number rather than summed, so rounding does not
        // build up: at 12 frames a second, frame 3 ends at 0.25 s.
        mixdown.renderUntil(shown / recording.frameRate);
        soundPlayer.update();
    }
    // Taken before the tail is rendered, so the mix ends with the last frame while the captures
    // below include the tail.
    recording.mix = mixdown.samples();
    if (tail == SoundTail::PlayOut) {
        double t = frames / recording.frameRate;
        double const end = t + kMaxTailSeconds;
        while (mixer.sourceCount() > 0 && t < end) {
            t += 0.1;
            mixdown.renderUntil(t);
            soundPlayer.update();
        }
    }
    recording.sounds = soundPlayer.captures();
    return recording;
}

// Lengths may differ by one decimated frame; adding on either side avoids unsigned underflow. Of
// 20000 reference values, 20 may miss the tolerance.
bool ReferenceComparison::matches() const
{
    bool const lengthsAgree = ourFrames + 1 >= referenceFrames && referenceFrames + 1 >= ourFrames;
    return lengthsAgree && matchingShare >= kMinMatchingShare;
}

ReferenceComparison compareWithSwfdecReference(const std::vector<float>& sound, const std::vector<int16_t>& reference)
{
    ReferenceComparison result;
    result.ourFrames = sound.size() / kOutputChannels / kDecimation;
    result.referenceFrames = reference.size() / 2;
    size_t const common = std::min(result.ourFrames, result.referenceFrames);
    size_t matching = 0;
    for (size_t k = 0; k < common; ++k) {
        for (size_t c = 0; c < 2; ++c) {
            // Takes the middle of each group of eight frames: k = 0 reads frame 4, k = 1 reads
            // frame 12.
            int const ours = toS16(sound[(k * kDecimation + kDecimation / 2) * kOutputChannels + c]);
            int const diff = std::abs(ours - reference[k * 2 + c]);
            result.worstDifference = std::max(result.worstDifference, diff);
            matching += diff <= kSampleTolerance;
        }
    }
    // Dividing by the reference length makes frames we lack count as mismatches.
    result.matchingShare = result.referenceFrames
        ? static_cast<double>(matching) / static_cast<double>(result.referenceFrames * 2)
        : (result.ourFrames == 0 ? 1.0 : 0.0);
    return result;
}

}
