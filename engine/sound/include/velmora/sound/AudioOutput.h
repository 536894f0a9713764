#pragma once

#include <velmora/sound/Mixer.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

struct _snd_pcm;

namespace velmora::sound {

// The one output stream: a thread that pulls the mixer and writes 44.1 kHz
// signed 16-bit stereo to ALSA's `default` device. Without a usable device it
// plays silently: it still pulls the mixer at the pace of a wall clock, so
// sources drain and every clock taken from here keeps moving. It never reports
// that as an error; hasDevice() tells which way it runs.
//
// While nothing sounds (no source in the mixer, or paused) it writes silence
// only for a moment, then closes the device, so that an idle player costs
// neither it nor the sound server anything. A source added later opens it
// again at once; the clock goes on counting through the rest.
class AudioOutput {
public:
    enum class Device {
        Default, // ALSA `default`, or the wall clock if that cannot be opened
        None,    // always the wall clock (headless runs, tests)
    };

    explicit AudioOutput(Mixer& mixer, Device device = Device::Default);
    ~AudioOutput();

    AudioOutput(const AudioOutput&) = delete;
    AudioOutput& operator=(const AudioOutput&) = delete;

    bool hasDevice() const { return m_hasDevice.load(); }
    // Whether the device is open right now (it is closed while at rest).
    bool deviceOpen() const { return m_deviceOpen.load(); }

    // How long silence is written after the last sound before the device
    // is closed.
    static constexpr int kSilenceBeforeRestMs = 250;
    // Why the device is not used, for a log line; empty when it is.
    std::string deviceError() const;

    // Mixer frames heard so far (pulled and no longer waiting in the device).
    uint64_t framesPlayed() const;
    // Time between pulling the mixer and hearing it, in seconds.
    double latencySeconds() const;

    // While paused the mixer is not pulled and framesPlayed() stands still.
    void setPaused(bool paused);
    bool paused() const { return m_paused.load(); }

private:
    void run();
    void runDevice();
    void runWallClock();
    bool openDevice();
    bool rest();
    void setDeviceError(std::string error);
    bool writeToDevice(const int16_t* samples, size_t frames);

    struct PcmCloser {
        void operator()(_snd_pcm* pcm) const;
    };

    Mixer& m_mixer;
    std::thread m_thread;
    std::atomic<bool> m_stop { false };
    std::atomic<bool> m_paused { false };
    std::atomic<bool> m_hasDevice { false };
    std::atomic<bool> m_deviceOpen { false };
    std::atomic<uint64_t> m_mixedFrames { 0 };
    std::atomic<int64_t> m_delayFrames { 0 };
    std::unique_ptr<_snd_pcm, PcmCloser> m_pcm; // used by the thread once started
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::string m_deviceError;
};

}
