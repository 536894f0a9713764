#include "SoundServer.h"

#include <UnitVolume.h>
#include <velmora/platform/Mixer.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

using namespace velmora::audio;
using velmora::test::SoundServer;

namespace {

VolumePair PairOf(std::uint32_t value)
{
    return { static_cast<std::int32_t>(value >> 8), static_cast<std::int32_t>(value & 0xFF) };
}

// The server's volume for a raw value: the null sink's range is 0 to 65536.
long ServerVolumeOf(std::uint32_t raw)
{
    return velmora::platform::MixerRawToElement(raw, 0, 65536);
}

class LineVolume : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        std::string whyNot;
        s_ready = SoundServer::ensure(whyNot);
        s_whyNot = whyNot;
        if (s_ready)
            s_before = GetLineVolume(kLineSpeakers);
    }
    static void TearDownTestSuite()
    {
        // A server that was running before keeps its volume.
        if (s_ready)
            SetLineVolume(kLineSpeakers, PairOf(s_before));
        SoundServer::stop();
    }
    void SetUp() override
    {
        if (!s_ready)
            GTEST_SKIP() << "no sound server: " << s_whyNot;
    }

    static void expectServerAt(std::uint32_t raw)
    {
        auto volumes = SoundServer::sinkVolumes();
        ASSERT_FALSE(volumes.empty());
        for (long volume : volumes)
            EXPECT_EQ(volume, ServerVolumeOf(raw)) << "raw " << raw;
    }

    static inline bool s_ready = false;
    static inline std::string s_whyNot;
    static inline std::uint16_t s_before = 0;
};

}

TEST_F(LineVolume, WritesReachTheServerAndReadBackUnchanged)
{
    // Both ends of the scale, the bar's first and top steps, the bounds of the
    // start-up read's first step and a value that the server rounds.
    for (std::uint32_t raw : { 0u, 4369u, 43690u, 65535u, 4095u, 4096u, 30000u, 1u }) {
        ASSERT_TRUE(SetLineVolume(kLineSpeakers, PairOf(raw)));
        expectServerAt(raw);
        EXPECT_EQ(GetLineVolume(kLineSpeakers), raw);
    }
}

TEST_F(LineVolume, EveryBarPositionReadsBackAsItself)
{
    for (int position = 0; position <= 10; ++position) {
        ASSERT_TRUE(SetLineVolume(kLineSpeakers, { position * 17, position * 17 }));
        std::uint16_t volume = GetLineVolume(kLineSpeakers);
        EXPECT_EQ(volume, position * 4369);
        EXPECT_EQ(static_cast<int>(std::floor(volume / 4096.0)), position);
    }
}

TEST_F(LineVolume, PairIsHighByteTimesTwoHundredFiftySixPlusLowByte)
{
    ASSERT_TRUE(SetLineVolume(kLineSpeakers, { 1, 2 }));
    EXPECT_EQ(GetLineVolume(kLineSpeakers), 258);
    // Elements outside a byte still combine as e0 * 256 + e1.
    ASSERT_TRUE(SetLineVolume(kLineSpeakers, { 100, 300 }));
    EXPECT_EQ(GetLineVolume(kLineSpeakers), 25900);
    // Beyond the scale the control stands at its maximum.
    ASSERT_TRUE(SetLineVolume(kLineSpeakers, { 256, 0 }));
    EXPECT_EQ(GetLineVolume(kLineSpeakers), 65535);
}

TEST_F(LineVolume, KindsWithoutALineGiveZeroAndFalse)
{
    ASSERT_TRUE(SetLineVolume(kLineSpeakers, PairOf(4369)));
    for (std::uint8_t kind : { std::uint8_t { 4 }, std::uint8_t { 200 } }) {
        EXPECT_EQ(GetLineVolume(kind), 0) << int(kind);
        EXPECT_FALSE(SetLineVolume(kind, PairOf(65535))) << int(kind);
    }
    expectServerAt(4369);
}

TEST_F(LineVolume, SpeakersFallBackToTheFirstPlaybackVolumeWithoutMaster)
{
    // The same server's controls with "Master" renamed to "Speaker", as some
    // cards name their main output.
    char path[] = "/tmp/velmora-remap-alsa-XXXXXX";
    int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    const std::string config = R"(ctl.!default {
    type remap
    child { type pulse }
    remap {
        "iface=MIXER,name='Master Playback Volume'" "iface=MIXER,name='Speaker Playback Volume'"
        "iface=MIXER,name='Master Playback Switch'" "iface=MIXER,name='Speaker Playback Switch'"
    }
}
)";
    ASSERT_EQ(write(fd, config.data(), config.size()), static_cast<ssize_t>(config.size()));
    close(fd);

    ASSERT_TRUE(SetLineVolume(kLineSpeakers, PairOf(0)));
    {
        // ALSA reads its configuration again when the list of files changes.
        setenv("ALSA_CONFIG_PATH", path, 1);
        EXPECT_TRUE(SetLineVolume(kLineSpeakers, PairOf(43690)));
        EXPECT_EQ(GetLineVolume(kLineSpeakers), 43690);
        unsetenv("ALSA_CONFIG_PATH");
    }
    unlink(path);
    expectServerAt(43690);
}

// Without any mixer every step fails quietly: with ALSA given a configuration
// that defines no device, and with the sound server that the default device
// leads to out of reach. ALSA reads its configuration once per process, so each
// case runs in a fresh child process.
TEST(LineVolumeWithoutMixer, GivesZeroAndFalse)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    auto noMixer = [](const char* variable, bool emptyFile) {
        char path[] = "/tmp/velmora-empty-alsa-XXXXXX";
        if (emptyFile) {
            int fd = mkstemp(path);
            if (fd < 0)
                std::exit(3);
            close(fd);
            setenv(variable, path, 1);
        } else {
            setenv(variable, "unix:/nonexistent/velmora/native", 1);
        }
        velmora::platform::MixerHandle mixer = nullptr;
        bool ok = velmora::platform::MixerGetNumDevs() == 0
            && velmora::platform::MixerOpen(&mixer, 0) != velmora::platform::MMSYSERR_NOERROR && mixer == nullptr
            && velmora::platform::MixerOpen(&mixer, 5) == velmora::platform::MMSYSERR_BADDEVICEID
            && GetLineVolume(kLineSpeakers) == 0 && !SetLineVolume(kLineSpeakers, { 170, 170 });
        if (emptyFile)
            unlink(path);
        std::exit(ok ? 0 : 1);
    };
    EXPECT_EXIT(noMixer("ALSA_CONFIG_PATH", true), ::testing::ExitedWithCode(0), "");
    EXPECT_EXIT(noMixer("PULSE_SERVER", false), ::testing::ExitedWithCode(0), "");
}
