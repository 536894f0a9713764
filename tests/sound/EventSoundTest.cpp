/*
 * Checks EventSoundSource by pulling from it directly, then SwfSoundPlayer through the Mixer it
 * was built with. The helper buffers hold either frame numbers or a constant 1.0, so the output
 * shows directly which frames were played or which envelope level was applied. Pulled audio is
 * interleaved stereo at 44.1 kHz, and a pull that returns fewer frames than asked for marks the
 * end of the sound. The player tests observe starts and stops through the mixer's source count and
 * the summed level.
 */
#include <velmora/sound/EventSoundSource.h>
#include <velmora/sound/Mixer.h>
#include <velmora/sound/SwfSoundPlayer.h>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace velmora::sound;

namespace {

// 44.1 kHz stereo whose left channel counts frames and right is -left.
std::shared_ptr<const PcmBuffer> ramp(size_t frames)
{
    auto pcm = std::make_shared<PcmBuffer>(PcmBuffer { 44100, 2, {} });
    for (size_t i = 0; i < frames; ++i) {
        pcm->samples.push_back(static_cast<float>(i));
        pcm->samples.push_back(-static_cast<float>(i));
    }
    return pcm;
}

std::shared_ptr<const PcmBuffer> constant(size_t frames, int channels)
{
    return std::make_shared<PcmBuffer>(PcmBuffer { 44100, channels, std::vector<float>(frames * channels, 1.0f) });
}

// The limit is in frames, so the buffer needs twice as many floats. The result is cut to what the
// source delivered; a sound longer than the limit would come back incomplete.
std::vector<float> pullAll(AudioSource& source, size_t limit = 100000)
{
    std::vector<float> out(limit * 2);
    size_t const n = source.pull(out.data(), limit);
    out.resize(n * 2);
    return out;
}

std::vector<float> lefts(const std::vector<float>& stereo)
{
    std::vector<float> l;
    for (size_t i = 0; i < stereo.size(); i += 2)
        l.push_back(stereo[i]);
    return l;
}

}

TEST(EventSound, InPointOutPointAndLoops)
{
    struct Case {
        const char* what;
        std::optional<uint32_t> in;
        std::optional<uint32_t> out;
        uint16_t loops;
        std::vector<float> expected;
    };
    // The out point is exclusive: in 2 and out 4 play frames 2 and 3. Loops repeat the trimmed
    // part, not the whole sound. An out point past the end is cut to the end, and an in point past
    // the out point gives an empty sound that is finished at once.
    Case const cases[] {
        { "whole sound", {}, {}, 1, { 0, 1, 2, 3, 4, 5 } },
        { "in and out", 2, 4, 1, { 2, 3 } },
        { "looped trimmed part", 1, 3, 3, { 1, 2, 1, 2, 1, 2 } },
        { "zero loops play once", {}, 2, 0, { 0, 1 } },
        { "out beyond the end", 4, 1000, 2, { 4, 5, 4, 5 } },
        { "in beyond out", 5, 3, 1, {} },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SoundStyle style;
        style.inPoint = c.in;
        style.outPoint = c.out;
        style.loopCount = c.loops;
        EventSoundSource source(ramp(6), style);
        auto out = pullAll(source);
        EXPECT_EQ(lefts(out), c.expected);
        EXPECT_TRUE(source.finished());
    }
}

// Low rates are converted as the sound plays: 11 kHz is four output frames a
// sample, interpolated between samples, held after the last one.
TEST(EventSound, PlaysLowRatesAtTheOutputRate)
{
    auto pcm = std::make_shared<PcmBuffer>(PcmBuffer { 11025, 1, { 0.0f, 0.4f, 0.8f } });
    SoundStyle style;
    // The in point counts output frames, not samples of the sound. Three samples become 12 output
    // frames, and starting at 2 leaves 10. The first lies halfway between 0.0 and 0.4, hence 0.2.
    style.inPoint = 2;
    EventSoundSource source(pcm, style);
    auto out = pullAll(source);
    std::vector<float> const expected { 0.2f, 0.3f, 0.4f, 0.5f, 0.6f, 0.7f, 0.8f, 0.8f, 0.8f, 0.8f };
    auto const got = lefts(out);
    ASSERT_EQ(got.size(), expected.size());
    for (size_t i = 0; i < got.size(); ++i)
        EXPECT_NEAR(got[i], expected[i], 1e-6) << i;
    EXPECT_EQ(out[1], out[0]) << "mono on both sides";
    // A rate of 5512 is converted by a factor of exactly 8, so 10 samples give 80 frames.
    EXPECT_EQ(EventSoundSource::outputFrames(PcmBuffer { 5512, 1, std::vector<float>(10) }), 80u);
}

TEST(EventSound, LoopsAreSeamlessAcrossPulls)
{
    SoundStyle style;
    style.loopCount = 4;
    EventSoundSource source(ramp(3), style);
    std::vector<float> all;
    // Five frames do not line up with the three-frame loop, so pulls end in the middle of a pass.
    // The 12 frames arrive as 5, 5 and 2, and the next pull returns 0 and ends the loop.
    float chunk[5 * 2];
    for (size_t n; (n = source.pull(chunk, 5)) > 0;)
        all.insert(all.end(), chunk, chunk + n * 2);
    EXPECT_EQ(lefts(all), (std::vector<float> { 0, 1, 2, 0, 1, 2, 0, 1, 2, 0, 1, 2 }));
}

TEST(EventSound, EnvelopeLevelsPerChannel)
{
    SoundStyle style;
    style.loopCount = 2;
    // Left fades out and right fades in over the first 100 frames; the
    // positions run on through the second loop of the 80-frame sound.
    style.envelope = { { 100, 0, 32768 }, { 0, 32768, 0 }, { 140, 16384, 16384 } }; // out of order on purpose
    // Each input sample is 1.0, so the output is the envelope level itself, with 32768 as full
    // level. Two passes of 80 frames make the 160 checked below.
    EventSoundSource stereo(constant(80, 2), style);
    auto out = pullAll(stereo);
    ASSERT_EQ(out.size(), 160u * 2);
    auto at = [&](size_t frame, int channel) { return out[frame * 2 + static_cast<size_t>(channel)]; };
    EXPECT_FLOAT_EQ(at(0, 0), 1.0f);
    EXPECT_FLOAT_EQ(at(0, 1), 0.0f);
    EXPECT_FLOAT_EQ(at(50, 0), 0.5f);
    EXPECT_FLOAT_EQ(at(50, 1), 0.5f);
    EXPECT_FLOAT_EQ(at(100, 0), 0.0f);
    EXPECT_FLOAT_EQ(at(120, 0), 0.25f); // halfway to 0.5, in the second loop
    // Frame 120 is midway between the points at 100 and 140, where the right level goes from 1.0
    // to 0.5.
    EXPECT_FLOAT_EQ(at(120, 1), 0.75f);
    EXPECT_FLOAT_EQ(at(159, 0), 0.5f); // after the last point it holds
    EXPECT_FLOAT_EQ(at(159, 1), 0.5f);

    // A mono sound takes the average of the two levels on both sides.
    EventSoundSource mono(constant(80, 1), style);
    auto m = pullAll(mono);
    // At frame 0 the levels are 1.0 and 0.0, so both sides get 0.5.
    EXPECT_FLOAT_EQ(m[0], 0.5f);
    EXPECT_FLOAT_EQ(m[1], 0.5f);
}

namespace {

// 0.1 s of 44.1 kHz mono 16-bit PCM at half level.
struct PcmSound {
    std::vector<uint8_t> bytes;
    SwfSoundPlayer::SoundData data(uint32_t key)
    {
        // Format 3 with rate code 3, 16-bit and mono; the key is what the player uses to tell
        // sounds apart.
        return SwfSoundPlayer::SoundData { key, SoundCoding { 3, 3, true, false }, bytes, 4410 };
    }
    PcmSound()
    {
        for (int i = 0; i < 4410; ++i) {
            // Low byte first, the pair is 0x4000, or 16384 / 32768 = 0.5.
            bytes.push_back(0x00);
            bytes.push_back(0x40);
        }
    }
};

}

TEST(SwfSoundPlayer, NoMultipleAndStop)
{
    Mixer mixer;
    SwfSoundPlayer player(mixer);
    PcmSound sound;
    SoundStyle plain;
    SoundStyle noMultiple;
    noMultiple.syncNoMultiple = true;
    SoundStyle stop;
    stop.syncStop = true;

    player.startSound(sound.data(1), plain);
    player.startSound(sound.data(1), plain);
    EXPECT_EQ(mixer.sourceCount(), 2u) << "a sound may play over itself";
    player.startSound(sound.data(1), noMultiple);
    EXPECT_EQ(mixer.sourceCount(), 2u) << "not while it plays already";
    player.startSound(sound.data(2), noMultiple);
    EXPECT_EQ(mixer.sourceCount(), 3u) << "another sound is not held back";

    // The test mixes 48 frames in all and each sound lasts 4410, so no source ends by itself and a
    // lower count comes from a stop.
    float out[2 * 16];
    mixer.mix(out, 16);
    // The sum goes above 1.0, so this also shows that mix does not clip.
    EXPECT_FLOAT_EQ(out[0], 1.5f) << "three sounds at half level";

    // A stop style starts nothing: it ends both running copies of sound 1 and leaves sound 2
    // alone.
    player.startSound(sound.data(1), stop);
    EXPECT_FALSE(player.isPlaying(1));
    EXPECT_TRUE(player.isPlaying(2));
    mixer.mix(out, 16);
    EXPECT_FLOAT_EQ(out[0], 0.5f);
    player.startSound(sound.data(1), noMultiple);
    EXPECT_TRUE(player.isPlaying(1)) << "once stopped it may start again";

    player.stopAll();
    mixer.mix(out, 16);
    EXPECT_FLOAT_EQ(out[0], 0.0f);
    EXPECT_EQ(mixer.sourceCount(), 0u);
}

TEST(SwfSoundPlayer, UndecodableSoundsAreSkippedWithAReason)
{
    Mixer mixer;
    SwfSoundPlayer player(mixer);
    std::vector<uint8_t> bytes { 1, 2, 3 };
    // Format 13 cannot be decoded. The player then adds no source and keeps the reason in
    // lastError.
    player.startSound(SwfSoundPlayer::SoundData { 7, SoundCoding { 13, 0, true, false }, bytes, 3 }, SoundStyle {});
    EXPECT_EQ(mixer.sourceCount(), 0u);
    EXPECT_FALSE(player.lastError().empty());
}
