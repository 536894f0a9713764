#pragma once

#include <velmora/sound/EventSoundSource.h>
#include <velmora/sound/Mixer.h>
#include <velmora/sound/SoundDecoder.h>
#include <velmora/sound/SoundStyle.h>
#include <velmora/sound/StreamSound.h>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace velmora::sound {

// The sound of a playing SWF movie: event sounds started by StartSound with
// their style, and the streaming sound of each timeline, all mixed by one
// Mixer. Called from the thread that runs the movie.
class SwfSoundPlayer {
public:
    // Names the timeline a stream belongs to (the player's stream id: 0 for
    // the root timeline).
    using StreamKey = uint64_t;

    explicit SwfSoundPlayer(Mixer& mixer);
    ~SwfSoundPlayer();

    SwfSoundPlayer(const SwfSoundPlayer&) = delete;
    SwfSoundPlayer& operator=(const SwfSoundPlayer&) = delete;

    // A DefineSound, identified by `key` (its character id) within the movie.
    struct SoundData {
        uint32_t key { 0 };
        SoundCoding coding;
        std::span<const uint8_t> data;
        uint32_t sampleCount { 0 };
    };
    // StartSound: starts, or with SyncStop stops, the sound.
    void startSound(const SoundData& sound, const SoundStyle& style);
    void stopSound(uint32_t key);
    bool isPlaying(uint32_t key) const;

    // The stream head of a timeline and the
    // frame it entered that holds a SoundStreamBlock. A frame that follows
    // the last one goes on with the same stream; any other starts it anew.
    void streamFrameEntered(StreamKey timeline, const SoundCoding& coding, int latencySeek,
        std::shared_ptr<const StreamBlocks> blocks, uint32_t frame);
    // The timeline stopped (or went away): its stream stops.
    void stopStream(StreamKey timeline);
    bool hasStream(StreamKey timeline) const;

    // The frame of `timeline` whose sound is heard now, if it has a stream
    // playing; `latency` is the output's buffer in seconds.
    std::optional<uint32_t> streamFrame(StreamKey timeline, double latency = 0.0);
    std::optional<double> streamSeconds(StreamKey timeline, double latency = 0.0) const;

    void stopAll();
    // A new movie: everything stops and decoded sounds are forgotten.
    void newMovie(double frameRate);
    double frameRate() const { return m_frameRate; }

    // Keeps streams decoded ahead and forgets what has ended; call once a
    // tick.
    void update();
    // Whether any sound started here is still heard (as of the last update).
    bool sounding() const { return !m_instances.empty() || !m_streams.empty(); }

    // Why the last sound could not be played (unknown format, no codec), for
    // a log line; empty if it could.
    const std::string& lastError() const { return m_lastError; }

    // Conformance runs: keeps a copy of what every sound started from now on
    // sent to the mixer, tagged with `frame`.
    struct Capture {
        uint32_t frame { 0 };
        bool stream { false };
        std::shared_ptr<std::vector<float>> samples; // output format
    };
    void setCaptureFrame(std::optional<uint32_t> frame) { m_captureFrame = frame; }
    const std::vector<Capture>& captures() const { return m_captures; }

private:
    struct Instance {
        uint32_t key;
        std::shared_ptr<EventSoundSource> source;
    };
    struct Stream {
        std::unique_ptr<StreamSound> sound;
        std::shared_ptr<AudioSource> mixed; // what was added to the mixer
    };

    std::shared_ptr<const PcmBuffer> decoded(const SoundData& sound);
    std::shared_ptr<AudioSource> addToMixer(std::shared_ptr<AudioSource> source, bool stream);
    void forgetEnded();

    Mixer& m_mixer;
    double m_frameRate { 12.0 };
    std::map<uint32_t, std::shared_ptr<const PcmBuffer>> m_decoded;
    std::vector<Instance> m_instances;
    std::map<StreamKey, Stream> m_streams;
    std::optional<uint32_t> m_captureFrame;
    std::vector<Capture> m_captures;
    std::string m_lastError;
};

}
