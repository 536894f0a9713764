/*
 * Converts a one-second 440 Hz sine from 22050 Hz mono to 44100 Hz stereo in blocks that add to
 * one output vector, then flushes and measures the result. A second test checks that formats with
 * a zero rate or an unusable channel count are refused at creation.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <velmora/media/Resampler.h>

using namespace velmora::media;

TEST(ResamplerTest, MonoToStereoAtTwiceTheRate)
{
    auto resampler = Resampler::create({ 22050, 1 }, { 44100, 2 });
    ASSERT_TRUE(resampler.ok());
    std::vector<float> input(22050);
    for (std::size_t i = 0; i < input.size(); ++i)
        input[i] = 0.5f * static_cast<float>(std::sin(2 * M_PI * 440 * static_cast<double>(i) / 22050));
    std::vector<float> output;
    // Fed in uneven pieces, as a decoder hands blocks over.
    for (std::size_t offset = 0; offset < input.size(); offset += 1000) {
        int frames = static_cast<int>(std::min<std::size_t>(1000, input.size() - offset));
        ASSERT_TRUE(resampler.value().convert(input.data() + offset, frames, output).ok());
    }
    ASSERT_TRUE(resampler.value().flush(output).ok());
    ASSERT_EQ(output.size() % 2, 0u);
    // Samples are interleaved, so half the vector's size is the frame count: 22050 frames at twice
    // the rate make about 44100, with 64 frames of slack.
    EXPECT_NEAR(static_cast<double>(output.size() / 2), 44100.0, 64.0);
    float peak = 0;
    for (std::size_t i = 0; i < output.size(); i += 2) {
        EXPECT_FLOAT_EQ(output[i], output[i + 1]);
        peak = std::max(peak, std::fabs(output[i]));
    }
    EXPECT_NEAR(peak, 0.5f, 0.05f);
}

TEST(ResamplerTest, RefusesNonsenseFormats)
{
    EXPECT_FALSE(Resampler::create({ 0, 1 }, { 44100, 2 }).ok());
    EXPECT_FALSE(Resampler::create({ 44100, 0 }, { 44100, 2 }).ok());
    EXPECT_FALSE(Resampler::create({ 44100, 2 }, { 44100, 99 }).ok());
}
