#include <velmora/sound/AudioFormat.h>
#include <velmora/sound/Mixer.h>
#include <velmora/sound/SwfSoundPlayer.h>

#include "MixLeft.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <vector>

using namespace velmora::sound;
using velmora::sound::test::mixLeft;

namespace {

// A timeline whose frames hold 16-bit mono 44.1 kHz PCM blocks of one
// frame's length, each block at a level that names its frame.
class FakeBlocks : public StreamBlocks {
public:
    FakeBlocks(uint32_t frames, uint32_t samplesPerFrame)
        : m_frames(frames)
    {
        for (uint32_t f = 0; f < frames; ++f) {
            auto& block = m_blocks[f];
            for (uint32_t i = 0; i < samplesPerFrame; ++i) {
                auto const v = static_cast<int16_t>(levelOf(f) * 32768.0f);
                block.push_back(static_cast<uint8_t>(v & 0xFF));
                block.push_back(static_cast<uint8_t>((v >> 8) & 0xFF));
            }
        }
    }
    static float levelOf(uint32_t frame) { return static_cast<float>(frame + 1) / 128.0f; }
    void removeBlock(uint32_t frame) { m_blocks.erase(frame); }

    uint32_t frameCount() const override { return m_frames; }
    std::optional<std::span<const uint8_t>> block(uint32_t frame) const override
    {
        auto it = m_blocks.find(frame);
        if (it == m_blocks.end())
            return std::nullopt;
        return std::span<const uint8_t>(it->second);
    }

private:
    uint32_t m_frames;
    std::map<uint32_t, std::vector<uint8_t>> m_blocks;
};

constexpr double kFps = 10.0;
constexpr uint32_t kSamplesPerFrame = 4410;
const SoundCoding kCoding { 3, 3, true, false };
constexpr SwfSoundPlayer::StreamKey kTimeline = 0;

}

// The sound plays on from read-ahead while the timeline lags, and the frame
// it asks the timeline to show is the one whose sound is heard.
TEST(StreamSound, TimelineFollowsTheSound)
{
    Mixer mixer;
    SwfSoundPlayer player(mixer);
    player.newMovie(kFps);
    auto blocks = std::make_shared<FakeBlocks>(50, kSamplesPerFrame);
    player.streamFrameEntered(kTimeline, kCoding, 0, blocks, 0);
    ASSERT_TRUE(player.hasStream(kTimeline));
    EXPECT_EQ(player.streamFrame(kTimeline), 0u);

    // 0.35 s pass without the timeline entering another frame (a slow
    // frame): the sound has not waited for it.
    auto heard = mixLeft(mixer, kSamplesPerFrame * 3 + kSamplesPerFrame / 2);
    EXPECT_FLOAT_EQ(heard[10], FakeBlocks::levelOf(0));
    EXPECT_FLOAT_EQ(heard[kSamplesPerFrame * 3 + 10], FakeBlocks::levelOf(3));
    EXPECT_EQ(player.streamFrame(kTimeline), 3u) << "frames 1 and 2 are to be dropped";
    EXPECT_NEAR(*player.streamSeconds(kTimeline), 0.35, 1e-9);
    // With 0.2 s of sound still in the device, frame 1 is what is heard.
    EXPECT_EQ(player.streamFrame(kTimeline, 0.2), 1u);

    // The timeline catches up frame by frame: one stream goes on.
    for (uint32_t f = 1; f <= 3; ++f)
        player.streamFrameEntered(kTimeline, kCoding, 0, blocks, f);
    heard = mixLeft(mixer, kSamplesPerFrame);
    EXPECT_FLOAT_EQ(heard[kSamplesPerFrame / 2 + 10], FakeBlocks::levelOf(4)) << "no restart, no gap";
    EXPECT_EQ(mixer.sourceCount(), 1u);
}

TEST(StreamSound, JumpRestartsAtTheNewFrameAndStopEndsIt)
{
    Mixer mixer;
    SwfSoundPlayer player(mixer);
    player.newMovie(kFps);
    auto blocks = std::make_shared<FakeBlocks>(50, kSamplesPerFrame);
    player.streamFrameEntered(kTimeline, kCoding, 0, blocks, 0);
    mixLeft(mixer, 100);
    player.streamFrameEntered(kTimeline, kCoding, 0, blocks, 30); // a goto
    EXPECT_EQ(player.streamFrame(kTimeline), 30u);
    auto heard = mixLeft(mixer, 100);
    EXPECT_FLOAT_EQ(heard[0], FakeBlocks::levelOf(30));
    EXPECT_EQ(mixer.sourceCount(), 1u);

    player.stopStream(kTimeline);
    EXPECT_FALSE(player.streamFrame(kTimeline).has_value());
    EXPECT_EQ(mixer.sourceCount(), 0u);
}

TEST(StreamSound, EndsWhereTheBlocksEnd)
{
    Mixer mixer;
    SwfSoundPlayer player(mixer);
    player.newMovie(kFps);
    auto blocks = std::make_shared<FakeBlocks>(6, kSamplesPerFrame);
    blocks->removeBlock(3);
    player.streamFrameEntered(kTimeline, kCoding, 0, blocks, 0);
    auto heard = mixLeft(mixer, kSamplesPerFrame * 4);
    EXPECT_FLOAT_EQ(heard[kSamplesPerFrame * 2 + 5], FakeBlocks::levelOf(2));
    EXPECT_NEAR(heard[kSamplesPerFrame * 3 + 5], 0.0f, 1e-6) << "frame 3 has no block";
    player.update();
    EXPECT_FALSE(player.hasStream(kTimeline));
    // Frame 4 has a block again: a new stream.
    player.streamFrameEntered(kTimeline, kCoding, 0, blocks, 4);
    EXPECT_EQ(player.streamFrame(kTimeline), 4u);
    EXPECT_FLOAT_EQ(mixLeft(mixer, 10)[5], FakeBlocks::levelOf(4));
}

TEST(StreamSound, NewMovieStopsEverything)
{
    Mixer mixer;
    SwfSoundPlayer player(mixer);
    player.newMovie(kFps);
    auto blocks = std::make_shared<FakeBlocks>(5, kSamplesPerFrame);
    player.streamFrameEntered(kTimeline, kCoding, 0, blocks, 0);
    std::vector<uint8_t> pcm(200, 0x40);
    player.startSound(SwfSoundPlayer::SoundData { 1, kCoding, pcm, 100 }, SoundStyle {});
    EXPECT_EQ(mixer.sourceCount(), 2u);
    player.newMovie(24.0);
    EXPECT_EQ(mixer.sourceCount(), 0u);
    EXPECT_FALSE(player.hasStream(kTimeline));
}
