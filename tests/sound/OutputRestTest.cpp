// The output's rest, headless: a stand-in device records what it is given and
// takes it at the real pace, so the output's own timing is what is tested.
#include <velmora/sound/AudioFormat.h>
#include <velmora/sound/AudioOutput.h>
#include <velmora/sound/PcmQueueSource.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

using namespace velmora::sound;
using namespace std::chrono_literals;

namespace {

struct DeviceLog {
    std::mutex mutex;
    int opened { 0 };
    int closed { 0 };
    int failOpensFrom { 1 << 30 }; // the count of opens after which opening fails
    uint64_t framesWritten { 0 };
    // For each write: whether its first frame sounds, and how many frames do.
    struct Write {
        bool startsWithSound;
        size_t soundingFrames;
    };
    std::vector<Write> writes;
    size_t writesAtLastOpen { 0 };

    bool open()
    {
        std::lock_guard lock(mutex);
        if (opened >= failOpensFrom)
            return false;
        ++opened;
        writesAtLastOpen = writes.size();
        return true;
    }
};

class FakeDevice final : public PcmDevice {
public:
    explicit FakeDevice(std::shared_ptr<DeviceLog> log)
        : m_log(std::move(log))
    {
    }
    ~FakeDevice() override
    {
        std::lock_guard lock(m_log->mutex);
        ++m_log->closed;
    }
    FakeDevice(const FakeDevice&) = delete;
    FakeDevice& operator=(const FakeDevice&) = delete;

    bool write(const int16_t* samples, size_t frames, const std::atomic<bool>&) override
    {
        size_t sounding = 0;
        for (size_t i = 0; i < frames; ++i)
            sounding += samples[i * kOutputChannels] != 0;
        {
            std::lock_guard lock(m_log->mutex);
            m_log->framesWritten += frames;
            m_log->writes.push_back({ samples[0] != 0, sounding });
        }
        // A device takes its frames in real time.
        std::this_thread::sleep_for(std::chrono::duration<double>(static_cast<double>(frames) / kOutputRate));
        return true;
    }
    int64_t delayFrames() override { return 0; }
    void drop() override { }

private:
    std::shared_ptr<DeviceLog> m_log;
};

PcmDeviceOpener fakeOpener(const std::shared_ptr<DeviceLog>& log)
{
    return [log](std::string& error) -> std::unique_ptr<PcmDevice> {
        if (!log->open()) {
            error = "refused";
            return nullptr;
        }
        return std::make_unique<FakeDevice>(log);
    };
}

std::shared_ptr<PcmQueueSource> tone(double seconds)
{
    auto source = std::make_shared<PcmQueueSource>();
    auto const frames = static_cast<size_t>(seconds * kOutputRate);
    std::vector<float> samples(frames * 2, 0.25f);
    source->push(samples.data(), frames, kOutputRate, 2, 0.0);
    source->endOfStream();
    return source;
}

// A source its owner shuts and opens, as a video's sound is over a pause.
class GateSource final : public AudioSource {
public:
    size_t pull(float* out, size_t frames) override
    {
        if (!open)
            return 0;
        std::fill(out, out + frames * kOutputChannels, 0.25f);
        return frames;
    }
    bool finished() const override { return false; }
    bool shut() const override { return !open; }
    std::atomic<bool> open { false };
};

template <typename Done>
bool waitFor(Done done, std::chrono::milliseconds limit)
{
    auto const start = std::chrono::steady_clock::now();
    while (!done() && std::chrono::steady_clock::now() - start < limit)
        std::this_thread::sleep_for(2ms);
    return done();
}

uint64_t written(DeviceLog& log)
{
    std::lock_guard lock(log.mutex);
    return log.framesWritten;
}

constexpr auto kRestLimit = std::chrono::milliseconds(AudioOutput::kSilenceBeforeRestMs + 2000);

}

// Silence is written only for a moment; then the device is closed and
// nothing is written at all, while the clock goes on counting wall time.
TEST(OutputRest, ClosesTheDeviceAfterAMomentOfSilenceAndWritesNothingThen)
{
    auto log = std::make_shared<DeviceLog>();
    Mixer mixer;
    AudioOutput output(mixer, fakeOpener(log));
    ASSERT_TRUE(output.hasDevice());
    auto const start = std::chrono::steady_clock::now();
    ASSERT_TRUE(waitFor([&] { return !output.deviceOpen(); }, kRestLimit));
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(AudioOutput::kSilenceBeforeRestMs - 30));
    EXPECT_TRUE(output.hasDevice()) << "resting is not a failure";

    uint64_t const writtenAtRest = written(*log);
    uint64_t const clockAtRest = output.framesPlayed();
    std::this_thread::sleep_for(200ms);
    EXPECT_EQ(written(*log), writtenAtRest);
    {
        std::lock_guard lock(log->mutex);
        EXPECT_EQ(log->opened, 1);
        EXPECT_EQ(log->closed, 1);
    }
    double const counted = static_cast<double>(output.framesPlayed() - clockAtRest) / kOutputRate;
    EXPECT_GT(counted, 0.15);
    EXPECT_LT(counted, 1.0);
}

// A sound added at rest opens the device again and begins with the first
// period written: none of it is lost or delayed behind silence.
TEST(OutputRest, ASoundAtRestReopensTheDeviceAndPlaysFromItsFirstFrame)
{
    auto log = std::make_shared<DeviceLog>();
    Mixer mixer;
    AudioOutput output(mixer, fakeOpener(log));
    ASSERT_TRUE(waitFor([&] { return !output.deviceOpen(); }, kRestLimit));

    auto sound = tone(0.1);
    mixer.add(sound);
    ASSERT_TRUE(waitFor([&] { return sound->finished(); }, 3000ms));
    std::lock_guard lock(log->mutex);
    EXPECT_EQ(log->opened, 2);
    ASSERT_GT(log->writes.size(), log->writesAtLastOpen);
    EXPECT_TRUE(log->writes[log->writesAtLastOpen].startsWithSound);
    size_t sounding = 0;
    for (size_t i = log->writesAtLastOpen; i < log->writes.size(); ++i)
        sounding += log->writes[i].soundingFrames;
    EXPECT_EQ(sounding, 4410u) << "every frame of the sound was written";
}

// Paused, the output rests and its clock stands; resumed, it plays again.
TEST(OutputRest, RestsThroughAPauseWithTheClockHeld)
{
    auto log = std::make_shared<DeviceLog>();
    Mixer mixer;
    auto sound = tone(5.0);
    mixer.add(sound);
    AudioOutput output(mixer, fakeOpener(log));
    std::this_thread::sleep_for(100ms);
    output.setPaused(true);
    ASSERT_TRUE(waitFor([&] { return !output.deviceOpen(); }, kRestLimit));
    uint64_t const held = output.framesPlayed();
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(output.framesPlayed(), held);

    output.setPaused(false);
    EXPECT_TRUE(waitFor([&] { return output.deviceOpen(); }, 400ms));
    EXPECT_TRUE(waitFor([&] { return output.framesPlayed() > held; }, 1000ms));
    EXPECT_FALSE(sound->finished());
}

// A shut source lets the output rest; when its owner opens it and tells the
// mixer, the device opens at once, well before any look at shut sources.
TEST(OutputRest, ASourceOpenedAfterAShutWakesTheOutputAtOnce)
{
    auto log = std::make_shared<DeviceLog>();
    Mixer mixer;
    auto gate = std::make_shared<GateSource>();
    mixer.add(gate);
    AudioOutput output(mixer, fakeOpener(log));
    ASSERT_TRUE(waitFor([&] { return !output.deviceOpen(); }, kRestLimit));

    gate->open = true;
    mixer.sourceOpened();
    EXPECT_TRUE(waitFor([&] { return output.deviceOpen(); }, 300ms));
    uint64_t const before = written(*log);
    EXPECT_TRUE(waitFor([&] { return written(*log) > before; }, 500ms));
}

// A device that cannot be opened again leaves the wall clock, on which
// sources still drain.
TEST(OutputRest, ADeviceThatWillNotReopenLeavesTheWallClock)
{
    auto log = std::make_shared<DeviceLog>();
    log->failOpensFrom = 1;
    Mixer mixer;
    AudioOutput output(mixer, fakeOpener(log));
    ASSERT_TRUE(waitFor([&] { return !output.deviceOpen(); }, kRestLimit));

    auto sound = tone(0.1);
    mixer.add(sound);
    EXPECT_TRUE(waitFor([&] { return sound->finished(); }, 3000ms));
    EXPECT_FALSE(output.hasDevice());
    EXPECT_EQ(output.deviceError(), "refused");
}
