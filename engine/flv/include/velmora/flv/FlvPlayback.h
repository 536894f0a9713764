#pragma once
// Plays one FLV file: demuxing and decoding on worker threads, pictures timed
// by the media clock, sound through the shared mixer. Every call but open()
// and readFile() returns at once; the caller is never blocked on the file or
// a decoder. A user interface reads the file with readFile() on a thread of
// its own (a slow disk or network share may keep it waiting) and hands what
// it read to start().
//
// Times are seconds from the first audio or video tag.
//
// Duration: duration() is the onMetaData value, or 0 when the file has none
// (missing, zero, negative or absurd); that is the number to report as the
// video's duration. mediaEnd() is the better guess for a position bar: the
// metadata value, or else the timestamp of the file's last tag.
//
// Threads: a reader (demux and sound decoding), a video decoder (decoding
// and conversion to the display format) and a presenter (clock, frame
// release, events). Queues between them are bounded.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include <velmora/base/Result.h>
#include <velmora/flv/FlvDemuxer.h>
#include <velmora/media/Image.h>

namespace velmora::sound {
class AudioOutput;
class Mixer;
}

namespace velmora::flv {

struct FlvEvent {
    enum class Kind : std::uint8_t {
        Duration, // once after open: seconds = duration() (0 when unknown)
        Position, // a few times a second while playing, and after seek/stop: seconds = position()
        Frame,    // a new picture is available from latestFrame()
        Ended,    // playback reached the end of the file
        Error,    // something could not be played (message); playback goes on with the rest
    };
    Kind kind { Kind::Position };
    double seconds { 0 };
    std::string message;
};

// Called on a worker thread; it must not call back into the playback's
// destructor. Marshal to the user-interface thread as needed.
using FlvEventHandler = std::function<void(const FlvEvent&)>;

struct FlvPlaybackOptions {
    // Sound goes to this mixer; without one the video plays silently on the
    // system clock.
    sound::Mixer* mixer { nullptr };
    // Its delay (sound pulled but not yet heard) is taken off the clock.
    const sound::AudioOutput* output { nullptr };
    // Picture size and pixel layout; a zero size keeps the video's own.
    media::ImageSpec frameSpec {};
    FlvEventHandler onEvent;
};

// A file read as far as playing needs before it starts: the header, the
// metadata, where the timeline begins and, without a duration, the time of
// the last tag.
struct FlvOpenedFile {
    std::unique_ptr<FlvDemuxer> demuxer;
    std::int64_t originMs { 0 };
    double durationSeconds { 0 };
    double mediaEndSeconds { 0 };
};

class FlvPlayback {
public:
    explicit FlvPlayback(FlvPlaybackOptions = {});
    ~FlvPlayback();
    FlvPlayback(const FlvPlayback&) = delete;
    FlvPlayback& operator=(const FlvPlayback&) = delete;

    // Reads the start of the file (and its last tag's header): the only
    // part of playing that waits for the file. Safe on any thread; it
    // touches no playback. Errors: a missing or unreadable file, no regular
    // file, a file that is not FLV.
    static Result<FlvOpenedFile> readFile(const std::string& path);
    // Plays what readFile() read: shows its first picture, paused at the
    // start. Returns at once.
    void start(FlvOpenedFile);
    // readFile() then start(), on the calling thread.
    Result<void> open(const std::string& path);
    // Starts or resumes; after the end, plays again from the start.
    void play();
    void togglePause();
    bool paused() const;
    // Stops: back to the start, no picture, nothing playing; play() restarts.
    void stop();
    // Moves to the time (clamped to the file); the first picture shown has a
    // timestamp within one frame of it. Keeps the paused or playing state.
    void seek(double seconds);
    // 1 is normal. Other speeds play the picture only, with the sound muted.
    void setSpeed(double speed);
    double speed() const;
    void setFrameSize(int width, int height);

    double duration() const;
    double mediaEnd() const;
    double position() const;
    bool ended() const;
    bool hasAudio() const;
    bool hasVideo() const;

    // The picture due now (null before the first one and after stop()).
    std::shared_ptr<const media::VideoImage> latestFrame() const;

    struct Impl;

private:
    std::unique_ptr<Impl> m_impl;
    FlvPlaybackOptions m_options;
};

}
