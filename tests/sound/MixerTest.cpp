/*
 * Checks the Mixer, the Resampler, PcmQueueSource and OfflineMixdown without a sound device. Time
 * advances just by the number of frames the tests pull or mix, so positions and media times can be
 * worked out exactly. Sources with constant levels make the expected sums simple arithmetic, and a
 * sine shows whether resampling keeps the shape of a wave. Output is interleaved stereo at 44.1
 * kHz throughout.
 */
#include <velmora/sound/AudioFormat.h>
#include <velmora/sound/Mixer.h>
#include <velmora/sound/OfflineMixdown.h>
#include <velmora/sound/PcmQueueSource.h>
#include <velmora/sound/Resampler.h>

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <string>
#include <memory>
#include <vector>

using namespace velmora::sound;

namespace {

// Plays a constant level for a number of frames.
class ConstantSource : public AudioSource {
public:
    ConstantSource(float left, float right, size_t frames)
        : m_left(left)
        , m_right(right)
        , m_left_frames(frames)
    {
    }
    // Writes at most the frames that remain and returns their number; the rest of the buffer is
    // left untouched, so filling it is up to the caller.
    size_t pull(float* out, size_t frames) override
    {
        size_t n = std::min(frames, m_left_frames);
        for (size_t i = 0; i < n; ++i) {
            out[2 * i] = m_left;
            out[2 * i + 1] = m_right;
        }
        m_left_frames -= n;
        return n;
    }
    // True as soon as the last frame has been handed out, without waiting for a further pull that
    // returns 0. This lets the mixer drop the source in the same mix.
    bool finished() const override { return m_left_frames == 0; }

private:
    // Level of the left channel; despite the similar name, m_left_frames is the number of frames
    // that remain.
    float m_left;
    float m_right;
    size_t m_left_frames;
};

}

TEST(Mixer, SumsSourcesPadsWithSilenceAndDropsFinishedOnes)
{
    Mixer mixer;
    mixer.add(std::make_shared<ConstantSource>(0.25f, -0.25f, 3));
    mixer.add(std::make_shared<ConstantSource>(0.5f, 0.5f, 10));
    // Filled with 9.0 so that a mix that added to the old contents, or left a gap unwritten, would
    // show up.
    std::vector<float> out(5 * 2, 9.0f);
    mixer.mix(out.data(), 5);
    // 0.25 + 0.5 on the left and -0.25 + 0.5 on the right.
    EXPECT_FLOAT_EQ(out[0], 0.75f);
    EXPECT_FLOAT_EQ(out[1], 0.25f);
    EXPECT_FLOAT_EQ(out[4 * 2], 0.5f); // the short one ended after 3 frames
    EXPECT_EQ(mixer.sourceCount(), 1u);

    mixer.setVolume(0.5f);
    // Uses up the last 5 of the longer source's 10 frames, at 0.5 * 0.5 = 0.25. The mix after it
    // finds no source and must still overwrite the buffer with silence.
    mixer.mix(out.data(), 5);
    EXPECT_FLOAT_EQ(out[0], 0.25f);
    mixer.mix(out.data(), 5);
    EXPECT_FLOAT_EQ(out[0], 0.0f) << "silence once every source ended";
    EXPECT_EQ(mixer.sourceCount(), 0u);
}

// A source that its owner shuts and opens, as a paused video's sound.
class ShutSource final : public ConstantSource {
public:
    ShutSource()
        : ConstantSource(0.1f, 0.1f, 100)
    {
    }
    bool shut() const override { return isShut; }
    // Starts out shut, so the mixer first meets the source in that state; the test flips it while
    // the source stays added.
    bool isShut { true };
};

TEST(Mixer, SoundsOnlyWhileASourceIsOpen)
{
    Mixer mixer;
    EXPECT_FALSE(mixer.sounding());
    auto gated = std::make_shared<ShutSource>();
    mixer.add(gated);
    EXPECT_FALSE(mixer.sounding()) << "a shut source lets the output rest";
    gated->isShut = false;
    EXPECT_TRUE(mixer.sounding());
    gated->isShut = true;
    // One open source is enough, even beside a shut one.
    mixer.add(std::make_shared<ConstantSource>(0.2f, 0.2f, 100));
    EXPECT_TRUE(mixer.sounding());
}

TEST(Mixer, RemoveAndStopAll)
{
    Mixer mixer;
    auto a = std::make_shared<ConstantSource>(0.1f, 0.1f, 100);
    auto b = std::make_shared<ConstantSource>(0.2f, 0.2f, 100);
    mixer.add(a);
    mixer.add(a); // twice is once
    mixer.add(b);
    EXPECT_EQ(mixer.sourceCount(), 2u);
    // Sources are removed and looked up by address. The test's own shared pointers keep both
    // objects alive, so the addresses stay valid after removal.
    mixer.remove(a.get());
    EXPECT_FALSE(mixer.contains(a.get()));
    EXPECT_TRUE(mixer.contains(b.get()));
    mixer.stopAll();
    EXPECT_EQ(mixer.sourceCount(), 0u);
}

TEST(Resampler, LengthAndShapeAtTheUsualRates)
{
    struct Case {
        int rate;
        int channels;
    };
    for (Case c : { Case { 5512, 1 }, Case { 11025, 2 }, Case { 22050, 1 }, Case { 44100, 2 }, Case { 48000, 2 }, Case { 8000, 1 } }) {
        SCOPED_TRACE(c.rate);
        // About a second of a 100 Hz sine, fed in odd-sized blocks. "5512"
        // stands for an eighth of 44.1 kHz.
        double const rate = c.rate == 5512 ? 5512.5 : c.rate;
        // One second of input, as many frames as the nominal rate.
        size_t const frames = static_cast<size_t>(c.rate);
        std::vector<float> in(frames * c.channels);
        for (size_t i = 0; i < frames; ++i)
            for (int ch = 0; ch < c.channels; ++ch)
                in[i * c.channels + ch] = static_cast<float>(std::sin(2 * M_PI * 100.0 * i / rate)) * (ch ? -1 : 1);
        Resampler r(c.rate, c.channels);
        std::vector<float> out;
        // No tested rate is a multiple of 333, so the last block is shorter, and the resampler has
        // to carry its position from one block to the next.
        for (size_t at = 0; at < frames; at += 333)
            r.process(in.data() + at * c.channels, std::min<size_t>(333, frames - at), out);
        // Must come after the last block: it completes the output, whose length is checked next.
        r.flush(out);
        size_t const outFrames = out.size() / 2;
        // For 5512 this expects 5512 * 44100 / 5512.5 = 44096 frames, exactly 8 per input frame.
        EXPECT_NEAR(static_cast<double>(outFrames), frames * 44100.0 / rate, 1.0);
        double worst = 0;
        // The last input frame is held flat to the end, so skip that tail.
        for (size_t k = 0; k + 10 < outFrames; k += 7) {
            double expected = std::sin(2 * M_PI * 100.0 * k / 44100.0);
            worst = std::max(worst, std::abs(out[2 * k] - expected));
            // Mono input must appear alike on both sides. Stereo input has an inverted right
            // channel, so swapped or merged channels would fail.
            double right = c.channels == 1 ? expected : -expected;
            worst = std::max(worst, std::abs(out[2 * k + 1] - right));
        }
        EXPECT_LT(worst, 0.02);
    }
}

TEST(Resampler, SameRateIsACopy)
{
    std::vector<float> in { 0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f };
    // Three stereo frames are six floats, and they must come back unchanged, hence the exact
    // comparison.
    auto out = Resampler::convert(in.data(), 3, 44100, 2);
    EXPECT_EQ(out, in);
}

TEST(PcmQueueSource, ConvertsPlaysInOrderAndReportsMediaTime)
{
    PcmQueueSource source;
    EXPECT_FALSE(source.mediaTime().has_value());
    // Two blocks of 0.1 s mono at 22050 Hz, the second one at 5 s (a jump).
    std::vector<int16_t> block(2205, 16384);
    // Each block of 2205 frames becomes 4410 at the output rate, so the queue holds 8820 frames or
    // 0.2 s. The jump in time stamps adds no silence between the blocks.
    source.push(block.data(), block.size(), 22050, 1, 0.0);
    source.push(block.data(), block.size(), 22050, 1, 5.0);
    EXPECT_NEAR(source.bufferedSeconds(), 0.2, 0.001);

    std::vector<float> out(4410 * 2);
    EXPECT_EQ(source.pull(out.data(), 2205), 2205u);
    EXPECT_NEAR(out[0], 0.5f, 1e-6);
    EXPECT_NEAR(out[1], 0.5f, 1e-6);
    EXPECT_NEAR(*source.mediaTime(), 0.05, 0.001);
    // The first 2205 of these frames finish block one and the other 100 come from block two. Media
    // time follows the stamp of the block being played, so it jumps to 5.0 + 100 / 44100.
    source.pull(out.data(), 2205 + 100);
    EXPECT_NEAR(*source.mediaTime(), 5.0 + 100.0 / 44100, 0.001);

    EXPECT_FALSE(source.finished());
    // Until this call the source could still receive more data, so it is not finished however much
    // has been pulled.
    source.endOfStream();
    std::vector<float> rest(44100 * 2);
    size_t got = source.pull(rest.data(), 44100);
    // 4310 frames are left, although 44100 were asked for.
    EXPECT_EQ(got, 8820u - 2205 - 2305);
    EXPECT_TRUE(source.finished());

    // Clearing also takes back the end of the stream, so finished() is false again and the media
    // time is unset.
    source.clear();
    EXPECT_FALSE(source.mediaTime().has_value());
    EXPECT_FALSE(source.finished());
}

TEST(PcmQueueSource, IgnoresNonsenseBlocks)
{
    PcmQueueSource source;
    float one[2] { 1, 1 };
    // A rate of zero, no channels and a null pointer must each leave the queue empty.
    source.push(one, 1, 0, 2, 0.0);
    source.push(one, 1, 44100, 0, 0.0);
    source.push(static_cast<const float*>(nullptr), 5, 44100, 2, 0.0);
    EXPECT_EQ(source.bufferedSeconds(), 0.0);
}

TEST(OfflineMixdown, FrameTimesDoNotDriftAndTheWavFileHoldsThem)
{
    Mixer mixer;
    // A million frames outlast the 110250 rendered below, so the level holds to the end.
    mixer.add(std::make_shared<ConstantSource>(0.5f, -0.5f, 1'000'000));
    OfflineMixdown mixdown(mixer);
    // 30 frames at 12 fps is exactly 2.5 s, although no frame is a whole
    // number of samples long.
    for (int frame = 1; frame <= 30; ++frame)
        mixdown.renderUntil(frame / 12.0);
    // renderUntil takes the time since the start, not a duration, so rounding in one step is not
    // added to the next: 2.5 * 44100 = 110250.
    EXPECT_EQ(mixdown.frames(), 110250u);
    EXPECT_EQ(mixdown.samples()[0], toS16(0.5f));
    EXPECT_EQ(mixdown.samples()[1], toS16(-0.5f));

    std::string const path = testing::TempDir() + "/mixdown.wav";
    ASSERT_TRUE(writeWav(path, mixdown.samples(), 44100, 2).ok());
    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> file { std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>() };
    // A 44-byte header, then 4 bytes for each frame of two 16-bit samples.
    ASSERT_EQ(file.size(), 44u + 110250u * 4);
    EXPECT_EQ(std::string(file.begin(), file.begin() + 4), "RIFF");
    EXPECT_EQ(std::string(file.begin() + 8, file.begin() + 16), "WAVEfmt ");
    EXPECT_EQ(file[22], 2); // channels
    // 44100 fits in the two low bytes of the rate field, so those are enough to compare.
    EXPECT_EQ(file[24] | (file[25] << 8), 44100);
    EXPECT_EQ(file[34], 16); // bits
    // A file that cannot be created is reported through the result.
    EXPECT_FALSE(writeWav("/nonexistent-dir/x.wav", mixdown.samples(), 44100, 2).ok());
}
