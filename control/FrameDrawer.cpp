/*
 * Runs one job at a time on a worker thread. A start while a job is pending or running is dropped,
 * and the finished callback runs on the worker, not on the caller's thread.
 */
#include "FrameDrawer.h"

namespace velmora::control {

FrameDrawer::FrameDrawer(std::function<void()> finished)
    : m_finished(std::move(finished))
    , m_thread([this] { run(); })
{
}

FrameDrawer::~FrameDrawer()
{
    {
        std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_changed.notify_all();
    m_thread.join();
}

void FrameDrawer::start(std::function<void()> job)
{
    {
        std::lock_guard lock(m_mutex);
        if (m_busy)
            return;
        m_job = std::move(job);
        m_busy = true;
    }
    m_changed.notify_all();
}

void FrameDrawer::wait()
{
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [this] { return !m_busy; });
}

bool FrameDrawer::busy() const
{
    std::lock_guard lock(m_mutex);
    return m_busy;
}

void FrameDrawer::run()
{
    std::unique_lock lock(m_mutex);
    while (true) {
        m_changed.wait(lock, [this] { return m_stop || m_busy; });
        // A job accepted before the stop still runs, so the destructor waits for it.
        if (m_stop && !m_busy)
            return;
        auto job = std::move(m_job);
        m_job = nullptr;
        lock.unlock();
        job();
        lock.lock();
        m_busy = false;
        m_changed.notify_all();
        if (m_finished) {
            // Unlocked so that the callback can call start or busy without deadlock. wait() may
            // return before the callback has run.
            lock.unlock();
            m_finished();
            lock.lock();
        }
    }
}

}
