#pragma once

#include <velmora/sound/Mixer.h>
#include <velmora/sound/PcmDevice.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace velmora::sound {

// The one output stream: a thread that pulls the mixer and writes 44.1 kHz
// signed 16-bit stereo to a device (ALSA's `default`). Without a usable device
// it plays silently: it still pulls the mixer at the pace of a wall clock, so
// sources drain and every clock taken from here keeps moving. It never reports
// that as an error; hasDevice() tells which way it runs.
//
// While nothing sounds (no open source in the mixer, or paused) it writes
// silence only for a moment, then closes the device and sleeps without any
// timer, so that an idle player costs neither it nor the sound server
// anything. A source added (or a shut one opened, see Mixer::sourceOpened)
// wakes it at once and the device opens again; the sound then starts with
// the first period written, so nothing of it is lost. The clock goes on
// counting wall time through the rest.
class AudioOutput {
public:
    enum class Device {
        Default, // ALSA `default`, or the wall clock if that cannot be opened
        None,    // always the wall clock (headless runs, tests)
    };

    explicit AudioOutput(Mixer& mixer, Device device = Device::Default);
    // Plays through the devices that `opener` gives; the first is opened here.
    AudioOutput(Mixer& mixer, PcmDeviceOpener opener);
    ~AudioOutput();

    AudioOutput(const AudioOutput&) = delete;
    AudioOutput& operator=(const AudioOutput&) = delete;

    bool hasDevice() const { return m_hasDevice.load(); }
    // Whether the device is open right now (it is closed while at rest).
    bool deviceOpen() const { return m_deviceOpen.load(); }

    // How long silence is written after the last sound before the device
    // is closed.
    static constexpr int kSilenceBeforeRestMs = 250;
    // Frames written to the device at a time: about 23 ms.
    static constexpr size_t kPeriodFrames = 1024;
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
    using Clock = std::chrono::steady_clock;
    enum class Played { Quiet, Failed, Stopped };

    void run();
    bool openDevice();
    Played playOnDevice();
    void playOnWallClock();
    void rest();
    bool wanted() const;
    void wake();
    void foldRestClock(Clock::time_point now);
    void setDeviceError(std::string error);

    Mixer& m_mixer;
    PcmDeviceOpener m_opener;
    std::thread m_thread;
    std::atomic<bool> m_stop { false };
    std::atomic<bool> m_paused { false };
    std::atomic<bool> m_hasDevice { false };
    std::atomic<bool> m_deviceOpen { false };
    std::atomic<uint64_t> m_mixedFrames { 0 };
    std::atomic<int64_t> m_delayFrames { 0 };
    std::unique_ptr<PcmDevice> m_device; // used by the thread once started
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::string m_deviceError;
    // While resting: since when the clock counts wall time, and the part of
    // a frame it owes (both under m_mutex).
    std::optional<Clock::time_point> m_restSince;
    double m_restOwed { 0.0 };
};

}
