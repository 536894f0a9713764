#include <velmora/sound/AudioFormat.h>
#include <velmora/sound/AudioOutput.h>

#include <alsa/asoundlib.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <optional>
#include <vector>

namespace velmora::sound {

namespace {

// Frames written to the device at a time: about 23 ms.
constexpr size_t kPeriodFrames = 1024;
// How much the device may buffer ahead, in microseconds.
constexpr unsigned kDeviceLatencyUs = 100'000;

// ALSA prints its own complaints to stderr when `default` has no server behind
// it; a player without a sound card is a normal case here, not an error.
void silentAlsaErrors(const char*, int, const char*, int, const char*, ...) { }

}

void AudioOutput::PcmCloser::operator()(_snd_pcm* pcm) const
{
    if (pcm)
        snd_pcm_close(pcm);
}

AudioOutput::AudioOutput(Mixer& mixer, Device device)
    : m_mixer(mixer)
{
    if (device == Device::Default)
        m_hasDevice = openDevice();
    else
        m_deviceError = "no device asked for";
    m_mixer.setOnAdd([this] {
        // Taking the lock orders the wake-up after a check in progress.
        { std::lock_guard lock(m_mutex); }
        m_wake.notify_all();
    });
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

bool AudioOutput::openDevice()
{
    snd_lib_error_set_handler(silentAlsaErrors);
    snd_pcm_t* raw = nullptr;
    // Opened non-blocking so that a missing or stuck server cannot hang the
    // caller; writes then block as usual.
    int err = snd_pcm_open(&raw, "default", SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK);
    if (err < 0) {
        setDeviceError(std::string("cannot open default: ") + snd_strerror(err));
        return false;
    }
    m_pcm.reset(raw);
    err = snd_pcm_set_params(raw, SND_PCM_FORMAT_S16_LE, SND_PCM_ACCESS_RW_INTERLEAVED, kOutputChannels, kOutputRate,
        1, kDeviceLatencyUs);
    if (err >= 0)
        err = snd_pcm_nonblock(raw, 0);
    if (err < 0) {
        setDeviceError(std::string("cannot set up default: ") + snd_strerror(err));
        m_pcm.reset();
        return false;
    }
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
    uint64_t const mixed = m_mixedFrames.load();
    auto const delay = static_cast<uint64_t>(std::max<int64_t>(m_delayFrames.load(), 0));
    return mixed > delay ? mixed - delay : 0;
}

double AudioOutput::latencySeconds() const
{
    return static_cast<double>(std::max<int64_t>(m_delayFrames.load(), 0)) / kOutputRate;
}

void AudioOutput::setPaused(bool paused)
{
    m_paused = paused;
    m_wake.notify_all();
}

void AudioOutput::run()
{
    if (m_hasDevice)
        runDevice();
    if (!m_stop)
        runWallClock();
}

bool AudioOutput::writeToDevice(const int16_t* samples, size_t frames)
{
    snd_pcm_t* pcm = m_pcm.get();
    while (frames > 0 && !m_stop) {
        snd_pcm_sframes_t written = snd_pcm_writei(pcm, samples, frames);
        if (written == -EAGAIN) {
            snd_pcm_wait(pcm, 100);
            continue;
        }
        if (written < 0) {
            // Underrun or suspend: recover and go on; anything else ends the
            // device and the wall clock takes over.
            if (snd_pcm_recover(pcm, static_cast<int>(written), 1) < 0) {
                setDeviceError(std::string("device failed: ") + snd_strerror(static_cast<int>(written)));
                return false;
            }
            continue;
        }
        samples += static_cast<size_t>(written) * kOutputChannels;
        frames -= static_cast<size_t>(written);
    }
    return true;
}

void AudioOutput::runDevice()
{
    using Clock = std::chrono::steady_clock;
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
            if (!rest())
                break;
            quietSince.reset();
            continue;
        }
        if (paused)
            std::fill(mixed.begin(), mixed.end(), 0.0f);
        else
            m_mixer.mix(mixed.data(), kPeriodFrames);
        std::transform(mixed.begin(), mixed.end(), samples.begin(), toS16);
        if (!writeToDevice(samples.data(), kPeriodFrames))
            break;
        if (!paused)
            m_mixedFrames += kPeriodFrames;
        snd_pcm_sframes_t delay = 0;
        if (snd_pcm_delay(m_pcm.get(), &delay) == 0)
            m_delayFrames = delay;
    }
    if (m_stop) {
        if (m_pcm)
            snd_pcm_drop(m_pcm.get());
        return;
    }
    m_pcm.reset();
    m_deviceOpen = false;
    m_delayFrames = 0;
    m_hasDevice = false;
}

// Nothing has sounded for a while, so the device would play only silence:
// close it and wait, without writing, for a source or the end. Closing (not
// dropping and preparing the open stream) leaves no stream behind in the
// sound server, which then costs nothing either. The clock keeps counting
// wall time unless paused. Returns with the device open again, or false when
// it cannot be opened.
bool AudioOutput::rest()
{
    using Clock = std::chrono::steady_clock;
    m_pcm.reset();
    m_deviceOpen = false;
    m_delayFrames = 0;
    auto last = Clock::now();
    double owed = 0.0;
    {
        std::unique_lock lock(m_mutex);
        while (!m_stop) {
            auto const now = Clock::now();
            if (!m_paused) {
                owed += std::chrono::duration<double>(now - last).count() * kOutputRate;
                auto const frames = std::floor(owed);
                owed -= frames;
                m_mixedFrames += static_cast<uint64_t>(frames);
            }
            last = now;
            if (!m_paused && m_mixer.sounding())
                break;
            // Woken at once by a new source or by the end. A shut source
            // (a paused video) opens without telling: it is looked at often.
            // Otherwise the timeout only keeps the clock moving.
            m_wake.wait_for(lock, std::chrono::milliseconds(m_mixer.sourceCount() > 0 ? 40 : 250));
        }
    }
    if (m_stop)
        return true;
    return openDevice();
}

void AudioOutput::runWallClock()
{
    using Clock = std::chrono::steady_clock;
    std::vector<float> scratch(kPeriodFrames * kOutputChannels);
    auto last = Clock::now();
    double owed = 0.0;
    std::unique_lock lock(m_mutex);
    while (!m_stop) {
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
