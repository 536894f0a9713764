#pragma once
// The media clock of a playing video, in seconds. It runs on the system's
// steady clock at the playback speed, and while sound plays it is pulled onto
// the sound's own position (what has been heard), so picture follows sound.
// When the sound stops (muted for fast play, an underrun, its end) the clock
// simply runs on from where it was: no jump and no stall. It never runs
// backwards: when the sound is behind, the clock waits for it.
// Thread-safe.

#include <chrono>
#include <mutex>

namespace velmora::flv {

class PlaybackClock {
public:
    using Source = std::chrono::steady_clock;

    double now() const;
    void set(double seconds);
    void setRunning(bool running);
    bool running() const;
    void setSpeed(double speed);
    double speed() const;
    // Moves the clock toward the sound's position: small differences are
    // smoothed away, large ones (a seek, a stall) are taken at once.
    void followAudio(double audioSeconds);

private:
    double nowLocked(Source::time_point) const;

    mutable std::mutex m_mutex;
    double m_base { 0 };
    Source::time_point m_baseTime { Source::now() };
    mutable double m_floor { 0 }; // never shows less than it has shown, until set()
    double m_speed { 1 };
    bool m_running { false };
};

}
