#pragma once
// The shared state of an FlvPlayback and its three worker threads. One mutex
// guards everything below it; each thread has its own wake-up condition.

#include <velmora/flv/FlvDemuxer.h>
#include <velmora/flv/FlvPlayback.h>
#include <velmora/flv/PlaybackClock.h>
#include <velmora/media/VideoCodec.h>
#include <velmora/sound/AudioSource.h>
#include <velmora/sound/PcmQueueSource.h>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace velmora::flv {

// Our sound as the mixer sees it: the decoded queue behind a gate that is
// shut while paused, prerolling or playing at another speed, so the queue
// (and the clock taken from it) stands still then.
class GatedAudioSource final : public sound::AudioSource {
public:
    std::size_t pull(float* out, std::size_t frames) override
    {
        return open.load() ? queue.pull(out, frames) : 0;
    }
    bool finished() const override { return false; }
    bool shut() const override { return !open.load(); }

    sound::PcmQueueSource queue;
    std::atomic<bool> open { false };
};

struct VideoPacket {
    enum class Kind : std::uint8_t {
        Data,
        Flush, // after a seek: forget the decoder's state, drop frames before discardBeforeMs
        End,
    };
    Kind kind { Kind::Data };
    unsigned codecId { 0 };
    bool avcSequenceHeader { false };
    bool infoFrame { false };
    bool keyFrame { false };
    std::int64_t timestampMs { 0 }; // presentation time
    std::int64_t discardBeforeMs { 0 };
    std::vector<std::uint8_t> data;
};

enum class PlayState : std::uint8_t {
    Stopped,
    Paused,
    Playing,
};

struct FlvPlayback::Impl {
    explicit Impl(const FlvPlaybackOptions& options);

    // Worker threads (PlaybackReader.cpp, PlaybackVideo.cpp, PlaybackPresenter.cpp).
    void readerLoop();
    void videoLoop();
    void presenterLoop();

    // Helpers that expect the mutex held.
    bool readerMayRead() const;
    bool prerolling() const;
    void updateRunning();
    void requestSeekLocked(std::int64_t targetMs);
    void postEvent(FlvEvent::Kind, double seconds, std::string message = {});
    void wakeAll();

    const FlvPlaybackOptions options;
    std::unique_ptr<FlvDemuxer> demuxer; // the reader's, once the threads run
    std::int64_t originMs { 0 };
    double durationSeconds { 0 };
    double mediaEndSeconds { 0 };
    std::shared_ptr<GatedAudioSource> audio; // null without a mixer
    PlaybackClock clock;
    std::atomic<int> frameWidth { 0 };
    std::atomic<int> frameHeight { 0 };

    mutable std::mutex mutex;
    std::condition_variable readerWake;
    std::condition_variable videoWake;
    std::condition_variable presenterWake;
    bool quit { false };
    PlayState state { PlayState::Paused };
    bool ended { false };
    double speed { 1 };
    std::uint64_t generation { 1 };
    std::optional<std::int64_t> pendingSeekMs;
    std::int64_t discardAudioBeforeMs { 0 };
    std::int64_t lastReadMs { 0 };
    bool sawAudio { false };
    bool sawVideo { false };
    bool readerAtEnd { false };
    bool videoAtEnd { false };
    bool showNextFrame { true }; // the next decoded picture shows at once
    bool positionDirty { true };
    std::deque<VideoPacket> packets;
    std::size_t packetBytes { 0 };
    std::deque<std::shared_ptr<media::VideoImage>> frames;
    std::shared_ptr<const media::VideoImage> current;
    std::uint64_t sequence { 0 };
    std::vector<FlvEvent> pendingEvents;
    std::uint64_t presenterKick { 0 };

    std::thread reader;
    std::thread video;
    std::thread presenter;
};

// Bounds of the queues between the threads.
inline constexpr std::size_t kMaxQueuedFrames = 4;
inline constexpr std::size_t kWantedPackets = 32;
inline constexpr std::size_t kWantedPacketBytes = 16u << 20;
inline constexpr std::size_t kMaxPackets = 2048;
inline constexpr std::size_t kMaxPacketBytes = 64u << 20;
inline constexpr double kWantedAudioSeconds = 0.5;
inline constexpr std::int64_t kReadAheadMs = 750;

}
