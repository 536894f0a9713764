#pragma once
// Paces a movie's frames. Frame n is due at start + n / rate, measured on a
// monotonic clock; each wake-up reports how many frames fell due since the
// last one, so the pace holds even when a wake-up comes late. After a long
// stall (the UI thread busy elsewhere) the clock does not race to catch up:
// it reports a few frames at most and starts counting afresh.

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <functional>

namespace velmora::control {

class FrameClock final : public QObject {
    Q_OBJECT
public:
    using FramesDue = std::function<void(int frames)>;

    FrameClock(QObject* parent, FramesDue onFrames);

    // Frames per second. The file stores any 8.8 value; rates outside
    // 1..120 are played at the nearest of those, so that a movie declaring
    // 0 or 255.99 frames a second neither stands still nor floods the UI
    // thread.
    void setRate(double framesPerSecond);
    double rate() const { return m_rate; }

    void start();
    void stop();
    bool running() const { return m_running; }

    static constexpr int kMaxCatchUp = 4;

private:
    void wake();
    void scheduleNext();
    qint64 dueTimeNs(qint64 frame) const;

    FramesDue m_onFrames;
    QTimer m_timer;
    QElapsedTimer m_clock;
    double m_rate { 12 };
    qint64 m_framesReported { 0 };
    bool m_running { false };
};

}
