// The output on a real ALSA device. Machines here have no sound card, so when
// no sound server answers, the fixture starts a user-space PulseAudio with a
// null sink for the test and ends it afterwards.
#include <velmora/sound/AudioOutput.h>
#include <velmora/sound/PcmQueueSource.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

using namespace velmora::sound;

namespace {

// Whether a PulseAudio server is already there for ALSA's `default`. ALSA
// reads its configuration (which routes `default` to a running server) once a
// process, so the check must not open the device itself.
bool serverRunning()
{
    if (std::getenv("PULSE_SERVER"))
        return true;
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    return runtime && std::filesystem::exists(std::filesystem::path(runtime) / "pulse" / "native");
}

class DeviceTest : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        if (serverRunning())
            return;
        char pattern[] = "/tmp/velmora-pulse-XXXXXX";
        if (!mkdtemp(pattern))
            return;
        s_runtimeDir = pattern;
        setenv("XDG_RUNTIME_DIR", pattern, 1);
        std::vector<std::string> args { "pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1",
            "--log-target=stderr", "--log-level=0", "-L", "module-null-sink", "-L", "module-native-protocol-unix",
            "-L", "module-always-sink" };
        std::vector<char*> argv;
        for (auto& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        pid_t pid = 0;
        if (posix_spawnp(&pid, "pulseaudio", nullptr, nullptr, argv.data(), environ) != 0)
            return;
        s_server = pid;
        auto const socket = std::filesystem::path(pattern) / "pulse" / "native";
        for (int i = 0; i < 100 && !std::filesystem::exists(socket); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }

    static void TearDownTestSuite()
    {
        if (s_server > 0) {
            kill(s_server, SIGTERM);
            int status = 0;
            waitpid(s_server, &status, 0);
            s_server = 0;
        }
        if (!s_runtimeDir.empty()) {
            std::error_code ignored;
            std::filesystem::remove_all(s_runtimeDir, ignored);
        }
    }

    static inline pid_t s_server { 0 };
    static inline std::string s_runtimeDir;
};

}

TEST_F(DeviceTest, PlaysThroughTheDefaultDeviceInRealTime)
{
    Mixer mixer;
    auto source = std::make_shared<PcmQueueSource>();
    std::vector<float> tone(22050 * 2);
    for (size_t i = 0; i < tone.size(); ++i)
        tone[i] = 0.2f * static_cast<float>(((i / 2) % 100) < 50 ? 1 : -1);
    source->push(tone.data(), 22050, 44100, 2, 0.0);
    source->endOfStream();
    mixer.add(source);

    AudioOutput output(mixer, AudioOutput::Device::Default);
    if (!output.hasDevice())
        GTEST_SKIP() << "no sound server could be reached or started: " << output.deviceError();

    auto const start = std::chrono::steady_clock::now();
    while (!source->finished() && std::chrono::steady_clock::now() - start < std::chrono::seconds(10))
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    double const took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_TRUE(source->finished());
    // The device takes the sound at its own pace: half a second of it cannot
    // be gone much sooner than the buffer allows.
    EXPECT_GT(took, 0.25);
    EXPECT_NEAR(*source->mediaTime(), 0.5, 1e-6);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    double const played = static_cast<double>(output.framesPlayed()) / 44100.0;
    EXPECT_GT(played, 0.3);
    EXPECT_LT(played, took + 0.5);
    EXPECT_TRUE(output.hasDevice());
}

// While nothing sounds the output stops writing silence and then closes the
// device; the next sound opens it again and plays in full.
TEST_F(DeviceTest, RestsWhileNothingSoundsAndWakesForTheNextSound)
{
    auto tone = [] {
        auto source = std::make_shared<PcmQueueSource>();
        std::vector<float> samples(4410 * 2, 0.2f);
        source->push(samples.data(), 4410, 44100, 2, 0.0);
        source->endOfStream();
        return source;
    };
    Mixer mixer;
    AudioOutput output(mixer, AudioOutput::Device::Default);
    if (!output.hasDevice())
        GTEST_SKIP() << "no sound server could be reached or started: " << output.deviceError();
    auto waitFor = [](auto done, int ms) {
        auto const start = std::chrono::steady_clock::now();
        while (!done() && std::chrono::steady_clock::now() - start < std::chrono::milliseconds(ms))
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return done();
    };
    int const rest = AudioOutput::kSilenceBeforeRestMs;
    EXPECT_TRUE(waitFor([&] { return !output.deviceOpen(); }, rest + 10000)) << "closed while nothing sounds";
    uint64_t const before = output.framesPlayed();

    auto first = tone();
    mixer.add(first);
    EXPECT_TRUE(waitFor([&] { return output.deviceOpen(); }, 5000)) << "opened again for the sound";
    EXPECT_TRUE(waitFor([&] { return first->finished(); }, 10000));
    EXPECT_NEAR(*first->mediaTime(), 0.1, 1e-6) << "played to its end";
    EXPECT_GT(output.framesPlayed(), before) << "the clock went on";
    EXPECT_TRUE(output.hasDevice());
}
