#include <velmora/sound/AudioFormat.h>
#include <velmora/sound/AudioOutput.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace velmora::sound {

namespace {

// While shut sources wait in the mixer, the rest looks at them this often
// in case their owner opens one without telling the mixer.
constexpr auto kShutSourceCheck = std::chrono::milliseconds(500);

}

AudioOutput::AudioOutput(Mixer& mixer, Device device)
    : AudioOutput(mixer, device == Device::Default ? PcmDeviceOpener(openAlsaDefault) : PcmDeviceOpener())
{
}

AudioOutput::AudioOutput(Mixer& mixer, PcmDeviceOpener opener)
    : m_mixer(mixer)
    , m_opener(std::move(opener))
{
    m_hasDevice = openDevice();
    m_mixer.setOnAdd([this] { wake(); });
    m_thread = std::thread([this] { run(); });
}

AudioOutput::~AudioOutput()
{
    m_mixer.setOnAdd(nullptr);
    {
        std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_wake.notify_all();
    if (m_thread.joinable())
        m_thread.join();
}

void AudioOutput::wake()
{
    // Taking the lock orders the wake-up after a check in progress.
    { std::lock_guard lock(m_mutex); }
    m_wake.notify_all();
}

bool AudioOutput::openDevice()
{
    std::string error = "no device asked for";
    auto device = m_opener ? m_opener(error) : nullptr;
    if (!device) {
        setDeviceError(std::move(error));
        return false;
    }
    m_device = std::move(device);
    m_deviceOpen = true;
    return true;
}

void AudioOutput::setDeviceError(std::string error)
{
    std::lock_guard lock(m_mutex);
    m_deviceError = std::move(error);
}

std::string AudioOutput::deviceError() const
{
    std::lock_guard lock(m_mutex);
    return m_deviceError;
}

uint64_t AudioOutput::framesPlayed() const
{
    uint64_t mixed = 0;
    {
        std::lock_guard lock(m_mutex);
        mixed = m_mixedFrames.load();
        if (m_restSince && !m_paused) {
            std::chrono::duration<double> const resting = Clock::now() - *m_restSince;
            mixed += static_cast<uint64_t>(std::floor(m_restOwed + resting.count() * kOutputRate));
        }
    }
    auto const delay = static_cast<uint64_t>(std::max<int64_t>(m_delayFrames.load(), 0));
    return mixed > delay ? mixed - delay : 0;
}

double AudioOutput::latencySeconds() const
{
    return static_cast<double>(std::max<int64_t>(m_delayFrames.load(), 0)) / kOutputRate;
}

void AudioOutput::setPaused(bool paused)
{
    {
        std::lock_guard lock(m_mutex);
        // The rest's clock counts up to here at the old setting.
        foldRestClock(Clock::now());
        m_paused = paused;
    }
    m_wake.notify_all();
}

// Whether the output has something to play: a source that is not shut, and
// not paused.
bool AudioOutput::wanted() const
{
    return !m_paused && m_mixer.sounding();
}

void AudioOutput::run()
{
    while (!m_stop) {
        if (!m_device) {
            // No device, or it failed: the wall clock plays until the end.
            playOnWallClock();
            return;
        }
        Played const played = playOnDevice();
        if (played == Played::Stopped) {
            m_device->drop();
            return;
        }
        // Closing (rather than stopping the open stream) leaves no stream
        // behind in the sound server, which then costs nothing either.
        m_device.reset();
        m_deviceOpen = false;
        m_delayFrames = 0;
        if (played == Played::Failed) {
            m_hasDevice = false;
            continue;
        }
        rest();
        if (!m_stop && !openDevice())
            m_hasDevice = false;
    }
}

// Writes the mix period by period until the end, a failure, or a while of
// nothing but silence.
AudioOutput::Played AudioOutput::playOnDevice()
{
    std::vector<float> mixed(kPeriodFrames * kOutputChannels);
    std::vector<int16_t> samples(kPeriodFrames * kOutputChannels);
    std::optional<Clock::time_point> quietSince;
    while (!m_stop) {
        bool const paused = m_paused;
        if (!paused && m_mixer.sounding()) {
            quietSince.reset();
        } else if (!quietSince) {
            quietSince = Clock::now();
        } else if (Clock::now() - *quietSince >= std::chrono::milliseconds(kSilenceBeforeRestMs)) {
            return Played::Quiet;
        }
        if (paused)
            std::fill(mixed.begin(), mixed.end(), 0.0f);
        else
            m_mixer.mix(mixed.data(), kPeriodFrames);
        std::transform(mixed.begin(), mixed.end(), samples.begin(), toS16);
        if (!m_device->write(samples.data(), kPeriodFrames, m_stop)) {
            setDeviceError("the device failed");
            return Played::Failed;
        }
        if (!paused)
            m_mixedFrames += kPeriodFrames;
        if (int64_t const delay = m_device->delayFrames(); delay >= 0)
            m_delayFrames = delay;
    }
    return Played::Stopped;
}

// Adds the wall time since the last fold to the clock while resting and not
// paused. Only with m_mutex held.
void AudioOutput::foldRestClock(Clock::time_point now)
{
    if (!m_restSince)
        return;
    if (!m_paused) {
        m_restOwed += std::chrono::duration<double>(now - *m_restSince).count() * kOutputRate;
        double const whole = std::floor(m_restOwed);
        m_restOwed -= whole;
        m_mixedFrames += static_cast<uint64_t>(whole);
    }
    m_restSince = now;
}

// Sleeps until something is to be played or the end. The clock is not kept
// by a timer: framesPlayed() adds the time since the rest began.
void AudioOutput::rest()
{
    std::unique_lock lock(m_mutex);
    m_restSince = Clock::now();
    m_restOwed = 0.0;
    while (!m_stop && !wanted()) {
        // Woken at once by a new or opened source, by the end of a pause or
        // by the end; with no source in the mixer, by nothing else.
        if (m_mixer.sourceCount() > 0)
            m_wake.wait_for(lock, kShutSourceCheck);
        else
            m_wake.wait(lock);
    }
    foldRestClock(Clock::now());
    m_restSince.reset();
}

void AudioOutput::playOnWallClock()
{
    std::vector<float> scratch(kPeriodFrames * kOutputChannels);
    while (!m_stop) {
        if (!wanted()) {
            rest();
            continue;
        }
        auto last = Clock::now();
        double owed = 0.0;
        std::unique_lock lock(m_mutex);
        while (!m_stop && wanted()) {
            m_wake.wait_for(lock, std::chrono::milliseconds(10));
            auto const now = Clock::now();
            std::chrono::duration<double> const elapsed = now - last;
            last = now;
            if (m_paused || m_stop)
                continue;
            owed += elapsed.count() * kOutputRate;
            auto frames = static_cast<uint64_t>(std::floor(owed));
            owed -= static_cast<double>(frames);
            lock.unlock();
            while (frames > 0) {
                size_t const n = std::min<uint64_t>(frames, kPeriodFrames);
                m_mixer.mix(scratch.data(), n);
                m_mixedFrames += n;
                frames -= n;
            }
            lock.lock();
        }
    }
}

}
