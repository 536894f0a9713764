// The playback engine end to end on small clips: headless, with a mixer fed
// to a silent output that runs on the wall clock.
#include <gtest/gtest.h>

#include "Corpus.h"
#include "MediaFixtures.h"

#include <velmora/flv/FlvDemuxer.h>
#include <velmora/flv/FlvPlayback.h>
#include <velmora/sound/AudioOutput.h>
#include <velmora/sound/Mixer.h>

#include <atomic>
#include <cstdio>
#include <chrono>
#include <cmath>
#include <mutex>
#include <thread>

using namespace velmora;
using namespace velmora::flv;
using namespace std::chrono_literals;
using velmora::testing::makeMedia;
using velmora::testing::testPicture;
using velmora::testing::testTone;

namespace {

// 25 frames a second with a key frame every 10: seeks must decode forward.
std::string h263Clip(const std::string& name, const std::string& extra, double seconds = 2)
{
    // At 25 pictures a second, a key frame every 10 puts them about 0.4 s apart. A seek to 0.77
    // therefore has to start near 0.4 and decode some nine pictures before it has the right one.
    return makeMedia(name,
        testPicture(160, 120, 25, seconds) + " " + testTone(22050, seconds)
            + " -c:v flv -g 10 -c:a libmp3lame -ar 22050 " + extra);
}

// The ultrafast preset turns B-frames off, so -bf 2 asks for them again. Pictures are then stored
// in decoding order rather than the order they are shown in, which makes tests on this clip cover
// the reordering as well.
std::string avcClip()
{
    return makeMedia("avc-aac.flv",
        testPicture(160, 120, 25, 2) + " " + testTone(44100, 2)
            + " -c:v libx264 -preset ultrafast -bf 2 -g 12 -pix_fmt yuv420p -c:a aac");
}

// Polls every 5 ms on the calling thread until the predicate holds or the limit passes. The
// predicate runs many times, so any side effect it has, such as pulling the mixer, is repeated on
// each poll.
template<typename Predicate>
bool waitFor(Predicate predicate, std::chrono::milliseconds limit = 15s)
{
    auto until = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < until) {
        if (predicate())
            return true;
        std::this_thread::sleep_for(5ms);
    }
    // One last look: on a busy machine the sleep can run past the limit while the condition has
    // already come true.
    return predicate();
}

// Collects what the playback reports. The mutex guards the list of events, while `ended` is atomic
// so that a wait can poll it without taking the lock.
struct EventLog {
    std::mutex mutex;
    std::vector<FlvEvent> events;
    std::atomic<bool> ended { false };

    // The handler keeps a bare pointer to this log, so the log must outlive the playback it is
    // given to. The tests keep to this by making the playback a local of the test body and the log
    // a member of the fixture.
    FlvEventHandler handler()
    {
        return [this](const FlvEvent& event) {
            std::lock_guard lock(mutex);
            events.push_back(event);
            if (event.kind == FlvEvent::Kind::Ended)
                ended = true;
        };
    }
    // Returns copies made under the lock, so a test can walk through them while the handler goes
    // on adding events.
    std::vector<FlvEvent> of(FlvEvent::Kind kind)
    {
        std::lock_guard lock(mutex);
        std::vector<FlvEvent> found;
        for (const auto& event : events) {
            if (event.kind == kind)
                found.push_back(event);
        }
        return found;
    }
};

class FlvPlaybackTest : public ::testing::Test {
protected:
    // Declared before the output, which is built from it: members are destroyed in reverse order,
    // so the output goes first and never outlives its mixer.
    sound::Mixer mixer;
    sound::AudioOutput output { mixer, sound::AudioOutput::Device::None };
    EventLog log;

    FlvPlaybackOptions options() { return { &mixer, &output, {}, log.handler() }; }
};

// Waits for a picture newer than `after` and returns it.
std::shared_ptr<const media::VideoImage> nextFrame(FlvPlayback& playback, std::uint64_t after)
{
    std::shared_ptr<const media::VideoImage> frame;
    waitFor([&] {
        frame = playback.latestFrame();
        return frame && frame->sequence > after;
    });
    // Checked again because after a timeout `frame` may still hold the old picture, and callers
    // take null to mean that nothing new came. The result is the newest picture at the moment of
    // the poll, which need not be the first one after `after`.
    return frame && frame->sequence > after ? frame : nullptr;
}

}

TEST_F(FlvPlaybackTest, OpenReportsClearErrors)
{
    std::string text = velmora::testing::temporaryPath("not-a-video.flv");
    velmora::testing::writeFile(text, { 'h', 'e', 'l', 'l', 'o' });
    std::string empty = velmora::testing::temporaryPath("empty.flv");
    velmora::testing::writeFile(empty, {});
    // Four ways to fail: a missing file, five bytes of text, a file with no bytes and a directory.
    // Each must give an error with a message, not merely a failed result.
    for (const std::string& path : { std::string("/nonexistent/clip.flv"), text, empty, std::string("/tmp") }) {
        SCOPED_TRACE(path);
        FlvPlayback playback(options());
        auto opened = playback.open(path);
        ASSERT_FALSE(opened.ok());
        EXPECT_FALSE(opened.error().message.empty());
        // Nothing is open: every call is harmless.
        playback.play();
        playback.seek(3);
        playback.togglePause();
        playback.setSpeed(3);
        playback.stop();
        EXPECT_EQ(playback.latestFrame(), nullptr);
        EXPECT_EQ(playback.duration(), 0);
    }
}

TEST_F(FlvPlaybackTest, PlaysEachKindOfFileToTheEnd)
{
    std::string cut = velmora::testing::temporaryPath("cut.flv");
    {
        auto whole = velmora::testing::readFile(h263Clip("h263-mp3.flv", ""));
        // The metadata sits at the front and survives the cut, so the duration is still announced
        // as 2 s although only about 1.2 s of media is left. The case asks for 0.9 s because bytes
        // are not spread evenly over time.
        whole.resize(whole.size() * 6 / 10);
        velmora::testing::writeFile(cut, whole);
    }
    // Every video tag marked with a codec id no one knows: the sound must play.
    std::string unknownCodec = velmora::testing::temporaryPath("unknown-codec.flv");
    {
        std::string source = avcClip();
        auto bytes = velmora::testing::readFile(source);
        auto demuxer = FlvDemuxer::openFile(source);
        ASSERT_TRUE(demuxer.ok());
        FlvTag tag;
        while (demuxer.value()->next(tag) == ReadStatus::Tag) {
            // A tag header takes 11 bytes, so this is the first byte of the video body: frame type
            // in the high four bits, codec id in the low four. 0x17, an H.264 key frame, becomes
            // 0x1C. No byte is added or removed, so the offsets of later tags stay right.
            if (tag.type == TagType::Video)
                bytes[tag.fileOffset + 11] = static_cast<std::uint8_t>((bytes[tag.fileOffset + 11] & 0xF0) | 12);
        }
        velmora::testing::writeFile(unknownCodec, bytes);
    }
    struct Case {
        const char* what;
        std::string path;
        bool pictures;
        double duration; // what the Duration event says
        // A lower bound for the final position, since the last picture or sound starts somewhat
        // before the announced end.
        double endAtLeast;
    };
    const std::vector<Case> cases = {
        { "H.263 and MP3", h263Clip("h263-mp3.flv", ""), true, 2.0, 1.8 },
        { "H.264 with B-frames and AAC", avcClip(), true, 2.0, 1.8 },
        { "cut at 60%: plays what is there", cut, true, 2.0, 0.9 },
        { "no metadata", h263Clip("h263-mp3-bare.flv", "-flvflags no_metadata", 1), true, 0, 0.9 },
        { "unknown video codec: the sound plays", unknownCodec, false, 2.0, 1.8 },
        { "sound only", velmora::testing::corpusPath("flv/ruffle__audio__aac__tone_stereo_44100hz.flv"), false, 1.02, 0.9 },
        { "H.264, several NAL units in one tag",
            velmora::testing::corpusPath("flv/ruffle__visual__video__h264_multinalu__test.flv"), true, 1.25, 1.0 },
        { "screen video only", velmora::testing::corpusPath("flv/ruffle__avm1__netstream_play_flv_screen__rufflelogo.flv"),
            true, 0, 0 },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.what);
        ASSERT_FALSE(testCase.path.empty());
        // Only the corpus cases are skipped when the corpus is absent; the generated clips still
        // run.
        if (testCase.path.starts_with(velmora::testing::corpusDir()) && !velmora::testing::haveCorpus()) {
            std::printf("skipped \"%s\": %s\n", testCase.what, velmora::testing::noCorpusMessage().c_str());
            continue;
        }
        // The log is shared by all cases. Left set from the case before, `ended` would finish the
        // wait below at once, and old events would be counted for the new clip.
        log.ended = false;
        {
            std::lock_guard lock(log.mutex);
            log.events.clear();
        }
        FlvPlayback playback(options());
        ASSERT_TRUE(playback.open(testCase.path).ok());
        playback.play();
        ASSERT_TRUE(waitFor([&] { return log.ended.load(); }, 20s));
        EXPECT_TRUE(playback.ended());
        EXPECT_GE(playback.position(), testCase.endAtLeast);
        auto durations = log.of(FlvEvent::Kind::Duration);
        // Exactly one Duration event is due even when the file names no duration; it then carries
        // 0.
        ASSERT_EQ(durations.size(), 1u);
        // Writers round and pad: AAC adds a frame or two.
        EXPECT_NEAR(durations[0].seconds, testCase.duration, 0.1);
        EXPECT_NEAR(playback.duration(), testCase.duration, 0.1);
        // The last picture must still be there once playback has ended; a clip without playable
        // video must never have given one.
        EXPECT_EQ(playback.latestFrame() != nullptr, testCase.pictures);
        if (testCase.pictures) {
            EXPECT_FALSE(log.of(FlvEvent::Kind::Frame).empty());
        }
        // Only what cannot be played is reported.
        EXPECT_EQ(log.of(FlvEvent::Kind::Error).size(), testCase.pictures || testCase.path != unknownCodec ? 0u : 1u);
        // Positions only move forward while playing straight through.
        auto positions = log.of(FlvEvent::Kind::Position);
        for (std::size_t i = 1; i < positions.size(); ++i)
            EXPECT_GE(positions[i].seconds + 1e-6, positions[i - 1].seconds);
    }
}

TEST_F(FlvPlaybackTest, SeekShowsTheFrameAtTheTarget)
{
    struct Case {
        const char* what;
        std::string path;
    };
    const std::vector<Case> cases = {
        { "no keyframe index", h263Clip("h263-mp3.flv", "") },
        { "keyframe index in metadata", h263Clip("h263-mp3-index.flv", "-flvflags add_keyframe_index") },
        { "no metadata at all", h263Clip("h263-mp3-nometa.flv", "-flvflags no_metadata") },
        { "H.264 with B-frames", avcClip() },
    };
    // The length of one picture at 25 a second, used as the tolerance below.
    const double frame = 0.04;
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.what);
        FlvPlayback playback(options());
        ASSERT_TRUE(playback.open(testCase.path).ok());
        // play() has not been called: opening alone must bring up a picture.
        auto first = nextFrame(playback, 0);
        ASSERT_NE(first, nullptr);
        // Encoders delay the first picture a little (B-frames, sound priming).
        double firstAt = static_cast<double>(first->timestampMs) / 1000.0;
        EXPECT_LT(firstAt, 0.1);
        // Forwards, backwards, onto a key frame, between frames, to the start.
        for (double target : { 1.23, 0.5, 1.9, 0.4, 0.77, 0.0, 1.61 }) {
            SCOPED_TRACE(target);
            // Read before the seek. Read afterwards, it could already be the number of the new
            // picture, and the wait for a newer one would time out.
            std::uint64_t before = playback.latestFrame()->sequence;
            playback.seek(target);
            auto shown = nextFrame(playback, before);
            ASSERT_NE(shown, nullptr);
            double at = static_cast<double>(shown->timestampMs) / 1000.0;
            // There is no picture before the first one, so with a first picture at 0.08 a seek to
            // 0 must show 0.08. For 1.23, the neighbours at 1.20 and 1.24 are both close enough;
            // the extra millisecond covers timestamps rounded to whole milliseconds.
            EXPECT_NEAR(at, std::max(target, firstAt), frame + 0.001);
            // The clock stands at the time asked for, not at the time of the picture shown.
            EXPECT_NEAR(playback.position(), target, 0.001);
            EXPECT_TRUE(playback.paused());
            EXPECT_EQ(shown->width, 160);
            EXPECT_EQ(shown->height, 120);
        }
    }
}

TEST_F(FlvPlaybackTest, SeekWhilePlayingKeepsPlaying)
{
    FlvPlayback playback(options());
    ASSERT_TRUE(playback.open(h263Clip("h263-mp3-4s.flv", "", 4)).ok());
    playback.play();
    ASSERT_NE(nextFrame(playback, 0), nullptr);
    {
        // With the lock held no event can be logged between the seek and the clear, so the first
        // picture from the new place is not thrown away with the old ones. The mutex is not
        // recursive, so seek must not call the handler on this thread.
        std::lock_guard lock(log.mutex);
        playback.seek(2.5);
        log.events.clear();
    }
    // The first picture after the seek, from the events: polling could miss
    // it on a busy machine while the clock runs on.
    ASSERT_TRUE(waitFor([&] { return !log.of(FlvEvent::Kind::Frame).empty(); }));
    EXPECT_NEAR(log.of(FlvEvent::Kind::Frame).front().seconds, 2.5, 0.041);
    EXPECT_FALSE(playback.paused());
    // The clip lasts 4 s, so going from 2.5 past 2.8 shows a running clock well before the end
    // could interfere.
    ASSERT_TRUE(waitFor([&] { return playback.position() > 2.8; }, 10s));
}

TEST_F(FlvPlaybackTest, PauseFreezesTheClockAndResumeGoesOn)
{
    FlvPlayback playback(options());
    ASSERT_TRUE(playback.open(h263Clip("h263-mp3-4s.flv", "", 4)).ok());
    EXPECT_TRUE(playback.paused()); // open shows the first picture, paused
    ASSERT_NE(nextFrame(playback, 0), nullptr);
    playback.play();
    ASSERT_TRUE(waitFor([&] { return playback.position() > 0.3; }));
    playback.togglePause();
    EXPECT_TRUE(playback.paused());
    double at = playback.position();
    std::uint64_t shown = playback.latestFrame()->sequence;
    // Long enough for about seven pictures at 25 a second, so a clock or decoder still running
    // would show in the exact comparisons that follow.
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(playback.position(), at);
    EXPECT_EQ(playback.latestFrame()->sequence, shown);
    playback.togglePause();
    EXPECT_FALSE(playback.paused());
    ASSERT_TRUE(waitFor([&] { return playback.position() > at + 0.3; }));
    EXPECT_GT(playback.latestFrame()->sequence, shown);
}

TEST_F(FlvPlaybackTest, StopGoesBackToTheStartWithNothingShown)
{
    FlvPlayback playback(options());
    ASSERT_TRUE(playback.open(h263Clip("h263-mp3.flv", "")).ok());
    playback.play();
    ASSERT_TRUE(waitFor([&] { return playback.position() > 0.5; }));
    playback.stop();
    EXPECT_EQ(playback.latestFrame(), nullptr);
    EXPECT_EQ(playback.position(), 0);
    // Gives a picture that was still being decoded at the time of the stop a chance to turn up
    // wrongly.
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(playback.latestFrame(), nullptr);
    EXPECT_EQ(playback.position(), 0);
    playback.play();
    auto frame = nextFrame(playback, 0);
    ASSERT_NE(frame, nullptr);
    // The position had passed 0.5 s before the stop, so a picture under 200 ms proves that play
    // began again at the start.
    EXPECT_LT(frame->timestampMs, 200);
    // After the end, play starts over.
    ASSERT_TRUE(waitFor([&] { return playback.ended(); }));
    playback.play();
    EXPECT_FALSE(playback.ended());
    // The upper bound matters: a clock resting at the end, near 2 s, would satisfy the first half
    // alone.
    ASSERT_TRUE(waitFor([&] { return playback.position() > 0.1 && playback.position() < 1.0; }));
}

TEST(FlvPlaybackSpeedTest, FastPlayRunsThePictureAheadWithTheSoundMuted)
{
    // No output: the test pulls the mixer itself to hear what plays.
    sound::Mixer mixer;
    FlvPlayback playback({ &mixer, nullptr, {}, {} });
    ASSERT_TRUE(playback.open(h263Clip("h263-mp3-4s.flv", "", 4)).ok());
    playback.setSpeed(4);
    playback.play();
    auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(waitFor([&] { return playback.position() > 1.0; }));
    double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // At four times the speed, one second of clip takes about 0.25 s. Asking for only twice the
    // wall time leaves room for a slow machine and still rules out normal speed.
    EXPECT_GT(playback.position(), 2.0 * wall);
    // Two floats per frame, one for each channel, so 2048 frames fill the whole buffer.
    std::vector<float> heard(2 * 2048);
    mixer.mix(heard.data(), 2048);
    for (float sample : heard)
        ASSERT_EQ(sample, 0.0f);

    // Back to normal speed: sound again, from where the picture is.
    playback.setSpeed(1);
    double at = playback.position();
    bool loud = waitFor([&] {
        // Each poll writes only the first 512 floats. The rest still hold the zeros checked above,
        // so they cannot pass for sound.
        mixer.mix(heard.data(), 256);
        for (float sample : heard) {
            if (std::fabs(sample) > 0.01f)
                return true;
        }
        return false;
    });
    EXPECT_TRUE(loud);
    EXPECT_NEAR(playback.position(), at, 1.5);
    EXPECT_EQ(playback.speed(), 1.0);
}

TEST_F(FlvPlaybackTest, HostileFilesPlayWhatTheyCanAndEnd)
{
    // Bytes of a real clip overwritten with junk in many places: decoding
    // errors, lying sizes, broken timestamps. Playback must end, not hang.
    auto bytes = velmora::testing::readFile(h263Clip("h263-mp3.flv", ""));
    ASSERT_FALSE(bytes.empty());
    // A fixed seed gives the same junk for the same clip, so a failure can be repeated.
    std::uint32_t seed = 12345;
    // Starting at byte 200 spares the file header, so open still succeeds and the damage meets the
    // demuxer and decoders during playback.
    for (std::size_t i = 200; i < bytes.size(); i += 97) {
        seed = seed * 1103515245u + 12345u;
        // The high bits are used because the low bits of such a generator repeat after a few
        // steps.
        bytes[i] = static_cast<std::uint8_t>(seed >> 16);
    }
    std::string path = velmora::testing::temporaryPath("damaged.flv");
    velmora::testing::writeFile(path, bytes);
    FlvPlayback playback(options());
    ASSERT_TRUE(playback.open(path).ok());
    playback.setSpeed(8);
    playback.play();
    EXPECT_TRUE(waitFor([&] { return playback.ended(); }, 30s));
}
