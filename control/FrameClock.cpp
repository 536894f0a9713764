#include "FrameClock.h"

#include <algorithm>
#include <cmath>

namespace velmora::control {

FrameClock::FrameClock(QObject* parent, FramesDue onFrames)
    : QObject(parent)
    , m_onFrames(std::move(onFrames))
{
    // A coarse timer may fire up to 5% early or late; frame pacing wants
    // the millisecond.
    m_timer.setTimerType(Qt::PreciseTimer);
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &FrameClock::wake);
}

void FrameClock::setRate(double framesPerSecond)
{
    if (!std::isfinite(framesPerSecond))
        framesPerSecond = 12;
    double rate = std::clamp(framesPerSecond, 1.0, 120.0);
    if (rate == m_rate)
        return;
    m_rate = rate;
    if (m_running)
        start();
}

void FrameClock::start()
{
    m_running = true;
    m_framesReported = 0;
    m_clock.start();
    scheduleNext();
}

void FrameClock::stop()
{
    m_running = false;
    m_timer.stop();
}

qint64 FrameClock::dueTimeNs(qint64 frame) const
{
    return static_cast<qint64>(std::llround(static_cast<double>(frame) * 1e9 / m_rate));
}

void FrameClock::scheduleNext()
{
    qint64 waitNs = dueTimeNs(m_framesReported + 1) - m_clock.nsecsElapsed();
    m_timer.start(static_cast<int>(std::max<qint64>(0, (waitNs + 999'999) / 1'000'000)));
}

void FrameClock::wake()
{
    if (!m_running)
        return;
    qint64 elapsed = m_clock.nsecsElapsed();
    qint64 due = static_cast<qint64>(std::floor(static_cast<double>(elapsed) * m_rate / 1e9));
    qint64 frames = due - m_framesReported;
    if (frames > kMaxCatchUp) {
        // Fell far behind: show a few frames and take now as the new start.
        frames = kMaxCatchUp;
        m_clock.start();
        m_framesReported = 0;
    } else {
        m_framesReported = due;
    }
    if (frames > 0)
        m_onFrames(static_cast<int>(frames));
    // The callback may have stopped or restarted the clock.
    if (m_running && !m_timer.isActive())
        scheduleNext();
}

}
