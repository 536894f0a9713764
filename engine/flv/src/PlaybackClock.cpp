#include <velmora/flv/PlaybackClock.h>

#include <algorithm>
#include <cmath>

namespace velmora::flv {

namespace {
// Beyond this the clock jumps to the sound; below it, it converges slowly so
// the picture does not stutter on the sound's block-sized steps.
constexpr double kSnapSeconds = 0.08;
constexpr double kConvergeFraction = 0.1;
}

double PlaybackClock::nowLocked(Source::time_point at) const
{
    double value = m_base;
    if (m_running)
        value += std::chrono::duration<double>(at - m_baseTime).count() * m_speed;
    // Following the sound may pull the clock back; what it shows stands
    // still instead until the sound has caught up.
    m_floor = std::max(m_floor, value);
    return m_floor;
}

double PlaybackClock::now() const
{
    std::lock_guard lock(m_mutex);
    return nowLocked(Source::now());
}

void PlaybackClock::set(double seconds)
{
    std::lock_guard lock(m_mutex);
    m_base = seconds;
    m_floor = seconds;
    m_baseTime = Source::now();
}

void PlaybackClock::setRunning(bool running)
{
    std::lock_guard lock(m_mutex);
    auto at = Source::now();
    m_base = nowLocked(at);
    m_baseTime = at;
    m_running = running;
}

bool PlaybackClock::running() const
{
    std::lock_guard lock(m_mutex);
    return m_running;
}

void PlaybackClock::setSpeed(double speed)
{
    std::lock_guard lock(m_mutex);
    auto at = Source::now();
    m_base = nowLocked(at);
    m_baseTime = at;
    m_speed = speed;
}

double PlaybackClock::speed() const
{
    std::lock_guard lock(m_mutex);
    return m_speed;
}

void PlaybackClock::followAudio(double audioSeconds)
{
    std::lock_guard lock(m_mutex);
    auto at = Source::now();
    double current = m_base;
    if (m_running)
        current += std::chrono::duration<double>(at - m_baseTime).count() * m_speed;
    double drift = audioSeconds - current;
    m_base = std::fabs(drift) > kSnapSeconds ? audioSeconds : current + drift * kConvergeFraction;
    m_baseTime = at;
}

}
