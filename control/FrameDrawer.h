#pragma once
// A worker thread that runs one job at a time (drawing a movie's frame,
// decoding a bitmap), so that the work does not hold the UI thread. The
// owner hands it a job, goes on with other work, and waits for it only
// before it changes what the job reads. `finished` runs on the worker after
// each job; it must only post to the UI thread.

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace velmora::control {

class FrameDrawer {
public:
    explicit FrameDrawer(std::function<void()> finished);
    ~FrameDrawer();
    FrameDrawer(const FrameDrawer&) = delete;
    FrameDrawer& operator=(const FrameDrawer&) = delete;

    // Starts `job`; the drawer must be idle.
    void start(std::function<void()> job);
    // Blocks until no job runs.
    void wait();
    bool busy() const;

private:
    void run();

    std::function<void()> m_finished;
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::function<void()> m_job;
    bool m_busy { false };
    bool m_stop { false };
    std::thread m_thread;
};

}
