// The sound of movies played by the SWF player: event sounds from the corpus
// and a stream sound in a movie built here, with the timeline following it.

#include "Corpus.h"
#include <velmora/sound/AudioFormat.h>
#include <velmora/sound/Mixer.h>
#include <velmora/sound/MovieSound.h>
#include <velmora/sound/Mp3Frames.h>
#include <velmora/sound/OfflineMixdown.h>
#include <velmora/sound/SwfSoundHost.h>
#include <velmora/sound/SwfSoundPlayer.h>
#include <velmora/swf/Player.h>

#include "MixLeft.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <regex>
#include <fstream>
#include <iterator>

using namespace velmora;
using namespace velmora::sound;

namespace {

const std::string kCorpus = VELMORA_CORPUS_DIR;

void putTag(std::vector<uint8_t>& out, unsigned code, const std::vector<uint8_t>& body)
{
    // Always the long form, which every tag may use.
    unsigned const header = (code << 6) | 0x3F;
    out.push_back(static_cast<uint8_t>(header & 0xFF));
    out.push_back(static_cast<uint8_t>(header >> 8));
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<uint8_t>((body.size() >> (8 * i)) & 0xFF));
    out.insert(out.end(), body.begin(), body.end());
}

// DefineSound 5: PCM LE 44 kHz 16-bit mono, 100 samples at 1/4.
std::vector<uint8_t> quarterLevelSound()
{
    std::vector<uint8_t> sound { 5, 0, 0x3E, 100, 0, 0, 0 };
    for (int i = 0; i < 100; ++i)
        sound.insert(sound.end(), { 0x00, 0x20 });
    return sound;
}

float levelOf(uint32_t frame) { return static_cast<float>(frame + 1) / 64.0f; }

// A 10 fps movie whose every frame carries 0.1 s of 44.1 kHz mono PCM as its
// stream block, at a level that names the frame.
std::vector<uint8_t> movieFile(const std::vector<uint8_t>& tags, uint16_t frames)
{
    std::vector<uint8_t> file { 'F', 'W', 'S', 9, 0, 0, 0, 0 };
    file.push_back(0x00); // an empty stage rectangle: 5 bits of zero
    file.push_back(0x00);
    file.push_back(10); // 10.0 fps
    file.push_back(static_cast<uint8_t>(frames & 0xFF));
    file.push_back(static_cast<uint8_t>(frames >> 8));
    file.insert(file.end(), tags.begin(), tags.end());
    auto const length = static_cast<uint32_t>(file.size());
    std::memcpy(&file[4], &length, 4);
    return file;
}

std::vector<uint8_t> streamMovie(uint16_t frames)
{
    std::vector<uint8_t> tags;
    // SoundStreamHead2: playback 44 kHz 16-bit mono; stream PCM LE 44 kHz 16-bit mono; 4410 a block.
    putTag(tags, 45, { 0x0E, 0x3E, 0x3A, 0x11 });
    for (uint16_t f = 0; f < frames; ++f) {
        std::vector<uint8_t> block;
        auto const v = static_cast<int16_t>(levelOf(f) * 32768.0f);
        for (int i = 0; i < 4410; ++i) {
            block.push_back(static_cast<uint8_t>(v & 0xFF));
            block.push_back(static_cast<uint8_t>((v >> 8) & 0xFF));
        }
        putTag(tags, 19, block);
        putTag(tags, 1, {});
    }
    putTag(tags, 0, {});
    return movieFile(tags, frames);
}

// A 10 fps movie streaming a 22 kHz MP3 the way the format document lays it
// out: as many whole MP3 frames in each SWF frame as keep the total at or
// below the ideal 2205 samples a frame, SeekSamples saying how far the ideal
// start of the frame lies into its block.
std::vector<uint8_t> mp3StreamMovie(const std::vector<uint8_t>& mp3, uint16_t frames)
{
    std::vector<std::span<const uint8_t>> mp3Frames;
    forEachMpegFrame(mp3, [&](std::span<const uint8_t> f) { mp3Frames.push_back(f); });
    std::vector<uint8_t> tags;
    putTag(tags, 45, { 0x0A, 0x2A, 0x9D, 0x08, 0, 0 });
    size_t next = 0;
    long written = 0;
    for (uint16_t f = 0; f < frames; ++f) {
        long const idealStart = static_cast<long>(f) * 2205;
        long const seek = idealStart - written;
        std::vector<uint8_t> frameData;
        long samples = 0;
        while (next < mp3Frames.size() && written + samples + 576 <= idealStart + 2205) {
            frameData.insert(frameData.end(), mp3Frames[next].begin(), mp3Frames[next].end());
            samples += 576;
            ++next;
        }
        std::vector<uint8_t> block { static_cast<uint8_t>(samples & 0xFF), static_cast<uint8_t>(samples >> 8),
            static_cast<uint8_t>(seek & 0xFF), static_cast<uint8_t>((seek >> 8) & 0xFF) };
        block.insert(block.end(), frameData.begin(), frameData.end());
        written += samples;
        putTag(tags, 19, block);
        putTag(tags, 1, {});
    }
    putTag(tags, 0, {});
    return movieFile(tags, frames);
}

struct Rig {
    Mixer mixer;
    SwfSoundPlayer sound { mixer };
    SwfSoundHost host { sound };

    std::vector<float> mix(size_t frames) { return test::mixLeft(mixer, frames); }
};

}

TEST(SwfSoundHost, EventSoundOfACorpusMovie)
{
    VELMORA_SKIP_WITHOUT_CORPUS();
    Rig rig;
    rig.sound.setCaptureFrame(1);
    auto player = swf::Player::loadFile(kCorpus + "/swfdec/sound/adpcm-4-2.swf", &rig.host);
    ASSERT_TRUE(player.ok()) << player.error().message;
    ASSERT_EQ(rig.sound.captures().size(), 1u) << "StartSound in the first frame";
    OfflineMixdown mixdown(rig.mixer);
    mixdown.renderUntil(1.0);
    // 3316 samples at 11025 Hz: 13264 frames of output, then silence.
    EXPECT_EQ(rig.sound.captures()[0].samples->size(), 13264u * 2);
    EXPECT_EQ(rig.mixer.sourceCount(), 0u);
    player.value().reset();
}

// StartSound2 names its sound by the class that SymbolClass gives it.
TEST(SwfSoundHost, StartSound2ByClassName)
{
    for (std::string className : { "Beep", "NoSuchClass" }) {
        SCOPED_TRACE(className);
        std::vector<uint8_t> tags;
        putTag(tags, 14, quarterLevelSound());
        putTag(tags, 76, { 1, 0, 5, 0, 'B', 'e', 'e', 'p', 0 });
        std::vector<uint8_t> start(className.begin(), className.end());
        start.insert(start.end(), { 0, 0 }); // terminator, SOUNDINFO without flags
        putTag(tags, 89, start);
        putTag(tags, 1, {});
        putTag(tags, 0, {});
        Rig rig;
        auto player = swf::Player::load(movieFile(tags, 1), &rig.host);
        ASSERT_TRUE(player.ok()) << player.error().message;
        bool const known = className == "Beep";
        EXPECT_EQ(rig.mixer.sourceCount(), known ? 1u : 0u);
        EXPECT_FLOAT_EQ(rig.mix(10)[3], known ? 0.25f : 0.0f);
    }
}

// A script's Sound object plays a sound by the name ExportAssets gives it.
TEST(SwfSoundHost, ScriptStartsASoundByItsExportName)
{
    std::vector<uint8_t> tags;
    putTag(tags, 14, quarterLevelSound());
    putTag(tags, 56, { 1, 0, 5, 0, 'B', 'e', 'e', 'p', 0 });
    // s = new Sound(); s.attachSound("Beep"); s.start();
    auto push = [](std::vector<uint8_t>& code, std::initializer_list<const char*> strings, int count) {
        std::vector<uint8_t> items;
        for (const char* text : strings) {
            items.push_back(0);
            items.insert(items.end(), text, text + std::strlen(text) + 1);
        }
        code.insert(code.end(), { 0x96, static_cast<uint8_t>(items.size() + 5), 0, 7 });
        code.insert(code.end(), { static_cast<uint8_t>(count), 0, 0, 0 });
        code.insert(code.end(), items.begin(), items.end());
    };
    std::vector<uint8_t> code { 0x96, 3, 0, 0, 's', 0 };
    push(code, { "Sound" }, 0);
    code.insert(code.end(), { 0x40, 0x1D });
    code.insert(code.end(), { 0x96, 6, 0, 0, 'B', 'e', 'e', 'p', 0 });
    push(code, { "s" }, 1);
    code.push_back(0x1C);
    code.insert(code.end(), { 0x96, 13, 0, 0, 'a', 't', 't', 'a', 'c', 'h', 'S', 'o', 'u', 'n', 'd', 0, 0x52, 0x17 });
    push(code, { "s" }, 0);
    code.push_back(0x1C);
    code.insert(code.end(), { 0x96, 7, 0, 0, 's', 't', 'a', 'r', 't', 0, 0x52, 0x17, 0 });
    putTag(tags, 12, code);
    putTag(tags, 1, {});
    putTag(tags, 0, {});
    Rig rig;
    auto player = swf::Player::load(movieFile(tags, 1), &rig.host);
    ASSERT_TRUE(player.ok()) << player.error().message;
    EXPECT_EQ(rig.mixer.sourceCount(), 1u);
    EXPECT_FLOAT_EQ(rig.mix(10)[3], 0.25f);
}

TEST(SwfSoundHost, TimelineFollowsTheStreamAndStopsIt)
{
    Rig rig;
    auto loaded = swf::Player::load(streamMovie(40), &rig.host);
    ASSERT_TRUE(loaded.ok()) << loaded.error().message;
    swf::Player& player = *loaded.value();
    ASSERT_TRUE(rig.sound.hasStream(0));
    EXPECT_EQ(rig.sound.streamFrame(0), 0u);

    // The movie is slow to draw: 0.35 s pass on frame 0. The sound goes on,
    // and asks for frame 3; the control steps the timeline there.
    auto heard = rig.mix(15435);
    EXPECT_FLOAT_EQ(heard[100], levelOf(0));
    EXPECT_FLOAT_EQ(heard[13300], levelOf(3));
    auto const target = rig.sound.streamFrame(0);
    ASSERT_EQ(target, 3u);
    while (player.currentFrame() < *target)
        player.advance();
    EXPECT_EQ(rig.mixer.sourceCount(), 1u) << "the same stream goes on";
    heard = rig.mix(4410);
    EXPECT_FLOAT_EQ(heard[2205 + 100], levelOf(4)) << "no gap, no restart";

    // A jump restarts the stream at the frame jumped to.
    player.gotoFrame(30);
    EXPECT_EQ(rig.sound.streamFrame(0), 30u);
    EXPECT_FLOAT_EQ(rig.mix(10)[5], levelOf(30));

    // Stopping the timeline stops its stream; so does the player going away.
    player.stop();
    EXPECT_FALSE(rig.sound.hasStream(0));
    player.play();
    player.advance();
    EXPECT_TRUE(rig.sound.hasStream(0));
    loaded.value().reset();
    EXPECT_EQ(rig.mixer.sourceCount(), 0u);
}

// Offline, frame time drives both the timeline and the mix: every frame's
// block is heard exactly during its frame.
TEST(SwfSoundHost, OfflineMixIsInStepWithTheFrames)
{
    Rig rig;
    auto loaded = swf::Player::load(streamMovie(12), &rig.host);
    ASSERT_TRUE(loaded.ok());
    OfflineMixdown mixdown(rig.mixer);
    for (int shown = 1; shown <= 10; ++shown) {
        if (shown > 1)
            loaded.value()->advance();
        mixdown.renderUntil(shown / 10.0);
        rig.sound.update();
    }
    ASSERT_EQ(mixdown.frames(), 44100u);
    for (uint32_t f = 0; f < 10; ++f) {
        SCOPED_TRACE(f);
        EXPECT_EQ(mixdown.samples()[(f * 4410 + 2205) * 2], toS16(levelOf(f)));
    }
}

// MP3 stream blocks flow into one another: a steady tone with no gaps at the
// block edges, at its pitch, as long as the movie's frames.
TEST(SwfSoundHost, Mp3StreamPlaysContinuously)
{
    std::ifstream in(std::string(VELMORA_SOUND_TEST_DATA) + "/tone22k-1s.mp3", std::ios::binary);
    std::vector<uint8_t> mp3 { std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>() };
    ASSERT_FALSE(mp3.empty());
    Rig rig;
    auto loaded = swf::Player::load(mp3StreamMovie(mp3, 12), &rig.host);
    ASSERT_TRUE(loaded.ok()) << loaded.error().message;
    OfflineMixdown mixdown(rig.mixer);
    for (int shown = 1; shown <= 12; ++shown) {
        if (shown > 1)
            loaded.value()->advance();
        mixdown.renderUntil(shown / 10.0);
        rig.sound.update();
    }
    const auto& pcm = mixdown.samples();
    // Skip the encoder's start-up; then the tone never drops out.
    size_t longestQuiet = 0;
    size_t quiet = 0;
    int crossings = 0;
    for (size_t i = 4410; i < 39690; ++i) {
        int16_t const s = pcm[2 * i];
        quiet = std::abs(s) < 300 ? quiet + 1 : 0;
        longestQuiet = std::max(longestQuiet, quiet);
        crossings += pcm[2 * (i - 1)] < 0 && s >= 0;
    }
    EXPECT_LT(longestQuiet, 40u);
    EXPECT_NEAR(crossings / 0.8, 440.0, 10.0);

    // A jump goes on with the stream from the frame jumped to.
    loaded.value()->gotoFrame(5);
    EXPECT_EQ(rig.sound.streamFrame(0), 5u);
}

// The swfdec sound cases: every NAME.swf.FRAME.N.raw against the Nth sound
// our player starts in that frame over 10 frames.
TEST(SwfSoundHost, SwfdecSoundReferences)
{
    VELMORA_SKIP_WITHOUT_CORPUS();
    namespace fs = std::filesystem;
    std::regex const pattern(R"((.+\.swf)\.(\d{1,6})\.(\d{1,6})\.raw)");
    int checked = 0;
    for (const auto& entry : fs::directory_iterator(kCorpus + "/swfdec/sound")) {
        std::smatch match;
        std::string const name = entry.path().filename().string();
        if (!std::regex_match(name, match, pattern))
            continue;
        SCOPED_TRACE(name);
        auto recording = recordMovieSound((entry.path().parent_path() / match[1].str()).string(), 10, SoundTail::PlayOut);
        ASSERT_TRUE(recording.ok()) << recording.error().message;
        auto const frame = static_cast<uint32_t>(std::stoul(match[2]));
        auto const index = std::stoul(match[3]);
        std::vector<const std::vector<float>*> started;
        for (const auto& sound : recording.value().sounds)
            if (sound.frame == frame)
                started.push_back(sound.samples.get());
        ASSERT_LT(index, started.size());
        std::ifstream in(entry.path(), std::ios::binary);
        std::vector<char> bytes { std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>() };
        std::vector<int16_t> reference(bytes.size() / 2);
        std::memcpy(reference.data(), bytes.data(), reference.size() * 2);
        auto const result = compareWithSwfdecReference(*started[index], reference);
        EXPECT_TRUE(result.matches()) << result.ourFrames << " vs " << result.referenceFrames << " frames, "
                                      << result.matchingShare * 100 << "% matching, worst " << result.worstDifference;
        ++checked;
    }
    EXPECT_GE(checked, 3);
}
