// The presenter thread: keeps the clock on the sound, releases each picture
// when it is due, notices the end and sends the events.

#include "PlaybackImpl.h"

#include <velmora/sound/AudioOutput.h>

#include <algorithm>
#include <chrono>
#include <cmath>

namespace velmora::flv {

namespace {
constexpr auto kPositionInterval = std::chrono::milliseconds(250);
constexpr auto kIdleWait = std::chrono::milliseconds(100);
constexpr auto kMaxPlayingWait = std::chrono::milliseconds(20);
constexpr std::int64_t kPrerollGiveUpMs = 1000;
}

void FlvPlayback::Impl::presenterLoop()
{
    using Steady = std::chrono::steady_clock;
    auto lastPosition = Steady::now() - kPositionInterval;
    std::vector<FlvEvent> events;
    for (;;) {
        events.clear();
        std::chrono::milliseconds wait = kIdleWait;
        std::uint64_t seenKick = 0;
        {
            std::unique_lock lock(mutex);
            if (quit)
                return;
            seenKick = presenterKick;
            events.swap(pendingEvents);
            bool playing = state == PlayState::Playing && clock.running();

            // Follow the sound while it is heard; its queue position less what
            // still waits in the device is what the listener hears now.
            if (playing && audio && audio->open && audio->queue.bufferedSeconds() > 0.02) {
                if (auto heard = audio->queue.mediaTime()) {
                    double delay = options.output ? options.output->latencySeconds() : 0.0;
                    clock.followAudio(*heard - delay);
                }
            }
            double now = clock.now();
            auto nowMs = static_cast<std::int64_t>(std::floor(now * 1000.0 + 0.5));

            // Video that yields no picture (an unknown codec, AVC without its
            // configuration) must not hold the sound: once everything read a
            // second past the target has been through the decoder, play on.
            if (state == PlayState::Playing && showNextFrame && sawVideo && frames.empty() && packets.empty()
                && lastReadMs > nowMs + kPrerollGiveUpMs) {
                showNextFrame = false;
                updateRunning();
            }

            std::shared_ptr<media::VideoImage> shown;
            if (showNextFrame && !frames.empty()) {
                shown = std::move(frames.front());
                frames.pop_front();
                showNextFrame = false;
                updateRunning();
            }
            if (playing) {
                while (!frames.empty() && frames.front()->timestampMs <= nowMs) {
                    shown = std::move(frames.front());
                    frames.pop_front();
                }
            }
            if (shown) {
                shown->sequence = ++sequence;
                current = std::move(shown);
                videoWake.notify_all();
                events.push_back({ FlvEvent::Kind::Frame, static_cast<double>(current->timestampMs) / 1000.0, {} });
            }

            bool audioDrained = !audio || speed != 1.0 || audio->queue.bufferedSeconds() < 0.001;
            if (state == PlayState::Playing && !ended && readerAtEnd && (videoAtEnd || !sawVideo) && frames.empty()
                && audioDrained && !showNextFrame) {
                ended = true;
                state = PlayState::Paused;
                updateRunning();
                positionDirty = true;
                events.push_back({ FlvEvent::Kind::Ended, clock.now(), {} });
            } else if (state == PlayState::Playing && showNextFrame && readerAtEnd && (videoAtEnd || !sawVideo)) {
                // Nothing left to show after the seek: the end is reached.
                showNextFrame = false;
                updateRunning();
            }

            auto wallNow = Steady::now();
            if (positionDirty || (playing && wallNow - lastPosition >= kPositionInterval)) {
                positionDirty = false;
                lastPosition = wallNow;
                events.push_back({ FlvEvent::Kind::Position, std::max(0.0, clock.now()), {} });
            }

            if (playing) {
                wait = kMaxPlayingWait;
                if (!frames.empty()) {
                    double untilDue = static_cast<double>(frames.front()->timestampMs - nowMs) / std::max(speed, 0.1);
                    auto dueWait = std::chrono::milliseconds(static_cast<std::int64_t>(std::max(1.0, untilDue)));
                    wait = std::min(wait, dueWait);
                }
            }
        }

        if (options.onEvent) {
            for (const auto& event : events)
                options.onEvent(event);
        }

        std::unique_lock lock(mutex);
        presenterWake.wait_for(lock, wait, [&] { return quit || presenterKick != seenKick; });
    }
}

}
