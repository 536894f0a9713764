/*
 * Runs the output with no audio device and checks that elapsed time alone still pulls sound from
 * the mixer: the frame count keeps pace with the wall clock, a finished source leaves the mix, and
 * pausing halts the count.
 */
#include <velmora/sound/AudioOutput.h>
#include <velmora/sound/PcmQueueSource.h>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>
#include <vector>

using namespace velmora::sound;

TEST(AudioOutput, WithoutDeviceTimeStillAdvancesAndSourcesDrain)
{
    Mixer mixer;
    auto source = std::make_shared<PcmQueueSource>();
    // 4410 stereo frames at 44100 Hz last 0.1 s, well inside the 300 ms wait.
    std::vector<float> tone(4410 * 2, 0.25f);
    source->push(tone.data(), 4410, 44100, 2, 0.0);
    source->endOfStream();
    mixer.add(source);

    AudioOutput output(mixer, AudioOutput::Device::None);
    EXPECT_FALSE(output.hasDevice());
    EXPECT_FALSE(output.deviceError().empty());
    auto const start = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    double const wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    double const played = static_cast<double>(output.framesPlayed()) / 44100.0;
    EXPECT_GT(played, 0.2);
    // The output exists before start is read, so played may slightly exceed wall.
    EXPECT_LT(played, wall + 0.05);
    EXPECT_EQ(mixer.sourceCount(), 0u) << "the 0.1 s source was pulled to its end";
    ASSERT_TRUE(source->mediaTime().has_value());
    EXPECT_NEAR(*source->mediaTime(), 0.1, 1e-6);

    output.setPaused(true);
    // Lets a step already under way finish before the count is sampled.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    uint64_t const frozen = output.framesPlayed();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(output.framesPlayed(), frozen);
}
