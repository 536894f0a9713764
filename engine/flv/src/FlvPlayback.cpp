#include "PlaybackImpl.h"

#include <velmora/sound/Mixer.h>

#include <algorithm>
#include <cmath>

namespace velmora::flv {

namespace {
// Tags examined at open to find where the timeline starts.
constexpr int kOriginSearchTags = 64;
}

FlvPlayback::Impl::Impl(const FlvPlaybackOptions& givenOptions)
    : options(givenOptions)
{
    frameWidth = options.frameSpec.width;
    frameHeight = options.frameSpec.height;
}

// The mutex must be held, except in start before the threads exist. The presenter compares
// presenterKick with the value it saw at the top of its round, so an event posted while it is busy
// still cuts its next sleep short.
void FlvPlayback::Impl::postEvent(FlvEvent::Kind kind, double seconds, std::string message)
{
    pendingEvents.push_back(FlvEvent { kind, seconds, std::move(message) });
    ++presenterKick;
    presenterWake.notify_one();
}

void FlvPlayback::Impl::wakeAll()
{
    ++presenterKick;
    readerWake.notify_all();
    videoWake.notify_all();
    presenterWake.notify_all();
}

// True while a picture is still owed and can still come. Once the reader is at the end and the
// video is too, or no video was seen, waiting would never finish.
bool FlvPlayback::Impl::prerolling() const
{
    return showNextFrame && !(readerAtEnd && (videoAtEnd || !sawVideo));
}

void FlvPlayback::Impl::updateRunning()
{
    bool run = state == PlayState::Playing && !prerolling() && !ended;
    // A file without pictures need not wait for one.
    if (state == PlayState::Playing && showNextFrame && !sawVideo && (sawAudio || readerAtEnd))
        run = !ended;
    if (clock.running() != run)
        clock.setRunning(run);
    if (audio) {
        const bool open = run && speed == 1.0;
        // An output resting through the pause wakes for the sound at once.
        const bool wasOpen = audio->open.exchange(open);
        if (open && !wasOpen && options.mixer)
            options.mixer->sourceOpened();
    }
}

// Needs the mutex held. The new generation makes the reader drop whatever it read or decoded for
// the old position. A second seek before the reader wakes simply replaces the first target.
void FlvPlayback::Impl::requestSeekLocked(std::int64_t targetMs)
{
    ++generation;
    pendingSeekMs = targetMs;
    packets.clear();
    packetBytes = 0;
    frames.clear();
    readerAtEnd = false;
    videoAtEnd = false;
    ended = false;
    showNextFrame = true;
    positionDirty = true;
    lastReadMs = targetMs;
    // Stop the clock (prerolling) before moving it, so it does not run on
    // from the target before the first picture is there.
    updateRunning();
    clock.set(static_cast<double>(targetMs) / 1000.0);
    if (audio)
        audio->queue.clear();
    wakeAll();
}

FlvPlayback::FlvPlayback(FlvPlaybackOptions options)
    : m_options(std::move(options))
{
}

FlvPlayback::~FlvPlayback()
{
    if (!m_impl)
        return;
    {
        // quit is set under the mutex, so a thread cannot check it and then fall asleep past the
        // wake-up. The lock must be gone before the joins, since the threads need it to leave.
        std::lock_guard lock(m_impl->mutex);
        m_impl->quit = true;
        m_impl->wakeAll();
    }
    // The presenter thread calls onEvent, so the player must not be destroyed from inside that
    // callback: the thread would be joining itself.
    for (std::thread* thread : { &m_impl->reader, &m_impl->video, &m_impl->presenter }) {
        if (thread->joinable())
            thread->join();
    }
    if (m_impl->audio && m_options.mixer)
        m_options.mixer->remove(m_impl->audio.get());
}

Result<FlvOpenedFile> FlvPlayback::readFile(const std::string& path)
{
    auto demuxer = FlvDemuxer::openFile(path);
    if (!demuxer.ok())
        return demuxer.error();
    FlvOpenedFile file;
    file.demuxer = demuxer.release_value();
    FlvDemuxer& reader = *file.demuxer;

    // The timeline starts at the first audio or video tag: files cut from a
    // longer stream do not start at 0.
    FlvTag tag;
    for (int count = 0; count < kOriginSearchTags && reader.next(tag) == ReadStatus::Tag; ++count) {
        if (tag.type != TagType::Script) {
            file.originMs = tag.timestampMs;
            break;
        }
    }
    reader.rewind();
    file.durationSeconds = reader.metadata().duration;
    file.mediaEndSeconds = file.durationSeconds;
    // Without a duration in the metadata the end comes from the last timestamp: an origin of 5000
    // and a last tag at 65000 give 60 seconds. durationSeconds stays 0.
    if (file.mediaEndSeconds <= 0) {
        if (auto last = reader.lastTimestampMs(); last && *last > file.originMs)
            file.mediaEndSeconds = static_cast<double>(*last - file.originMs) / 1000.0;
    }
    return file;
}

Result<void> FlvPlayback::open(const std::string& path)
{
    if (m_impl)
        return Error::make("a file is already open");
    auto file = readFile(path);
    if (!file.ok())
        return file.error();
    start(file.release_value());
    return {};
}

void FlvPlayback::start(FlvOpenedFile file)
{
    if (m_impl || !file.demuxer)
        return;
    auto impl = std::make_unique<Impl>(m_options);
    impl->demuxer = std::move(file.demuxer);
    impl->originMs = file.originMs;
    impl->durationSeconds = file.durationSeconds;
    impl->mediaEndSeconds = file.mediaEndSeconds;
    if (m_options.mixer) {
        impl->audio = std::make_shared<GatedAudioSource>();
        m_options.mixer->add(impl->audio);
    }
    impl->postEvent(FlvEvent::Kind::Duration, impl->durationSeconds);
    m_impl = std::move(impl);
    // The threads hold a plain pointer to the Impl; the destructor joins them before it is freed.
    Impl* state = m_impl.get();
    state->reader = std::thread([state] { state->readerLoop(); });
    state->video = std::thread([state] { state->videoLoop(); });
    state->presenter = std::thread([state] { state->presenterLoop(); });
}

void FlvPlayback::play()
{
    if (!m_impl)
        return;
    std::lock_guard lock(m_impl->mutex);
    if (m_impl->ended)
        m_impl->requestSeekLocked(0);
    // stop cleared this flag; without it the clock would start before the first picture is there.
    if (m_impl->state == PlayState::Stopped)
        m_impl->showNextFrame = true;
    m_impl->state = PlayState::Playing;
    m_impl->updateRunning();
    m_impl->wakeAll();
}

void FlvPlayback::togglePause()
{
    if (!m_impl)
        return;
    {
        std::lock_guard lock(m_impl->mutex);
        if (m_impl->state == PlayState::Playing) {
            m_impl->state = PlayState::Paused;
            m_impl->positionDirty = true;
            m_impl->updateRunning();
            m_impl->wakeAll();
            return;
        }
    }
    // play takes the same mutex, so the lock above has to be released first. A stopped player
    // starts here too.
    play();
}

bool FlvPlayback::paused() const
{
    if (!m_impl)
        return false;
    std::lock_guard lock(m_impl->mutex);
    return m_impl->state == PlayState::Paused;
}

void FlvPlayback::stop()
{
    if (!m_impl)
        return;
    std::lock_guard lock(m_impl->mutex);
    m_impl->state = PlayState::Stopped;
    m_impl->requestSeekLocked(0);
    // Has to follow the seek request, which sets the flag; no picture is wanted while stopped.
    m_impl->showNextFrame = false;
    m_impl->current.reset();
    m_impl->updateRunning();
}

void FlvPlayback::seek(double seconds)
{
    if (!m_impl)
        return;
    if (!std::isfinite(seconds))
        return;
    std::lock_guard lock(m_impl->mutex);
    double target = std::max(0.0, seconds);
    if (m_impl->mediaEndSeconds > 0)
        target = std::min(target, m_impl->mediaEndSeconds);
    m_impl->requestSeekLocked(static_cast<std::int64_t>(std::llround(target * 1000.0)));
    // The reader does not read while stopped, so the state becomes Paused to let the picture at
    // the target appear.
    if (m_impl->state == PlayState::Stopped)
        m_impl->state = PlayState::Paused;
}

void FlvPlayback::setSpeed(double speed)
{
    if (!m_impl || !std::isfinite(speed))
        return;
    speed = std::clamp(speed, 0.1, 16.0);
    std::lock_guard lock(m_impl->mutex);
    double previous = m_impl->speed;
    if (previous == speed)
        return;
    m_impl->speed = speed;
    m_impl->clock.setSpeed(speed);
    if (m_impl->audio && speed != 1.0)
        m_impl->audio->queue.clear();
    if (speed == 1.0 && m_impl->sawAudio && m_impl->audio) {
        // The reader has run ahead with the sound muted; starting again from
        // the current picture brings picture and sound back together.
        m_impl->requestSeekLocked(static_cast<std::int64_t>(std::llround(m_impl->clock.now() * 1000.0)));
    }
    m_impl->updateRunning();
    m_impl->wakeAll();
}

double FlvPlayback::speed() const
{
    if (!m_impl)
        return 1.0;
    std::lock_guard lock(m_impl->mutex);
    return m_impl->speed;
}

void FlvPlayback::setFrameSize(int width, int height)
{
    m_options.frameSpec.width = std::max(0, width);
    m_options.frameSpec.height = std::max(0, height);
    if (m_impl) {
        m_impl->frameWidth = m_options.frameSpec.width;
        m_impl->frameHeight = m_options.frameSpec.height;
    }
}

// Both values are fixed before the threads start, so they are read without the mutex.
double FlvPlayback::duration() const { return m_impl ? m_impl->durationSeconds : 0.0; }
double FlvPlayback::mediaEnd() const { return m_impl ? m_impl->mediaEndSeconds : 0.0; }

double FlvPlayback::position() const
{
    if (!m_impl)
        return 0.0;
    return std::max(0.0, m_impl->clock.now());
}

bool FlvPlayback::ended() const
{
    if (!m_impl)
        return false;
    std::lock_guard lock(m_impl->mutex);
    return m_impl->ended;
}

bool FlvPlayback::hasAudio() const
{
    if (!m_impl)
        return false;
    std::lock_guard lock(m_impl->mutex);
    return m_impl->sawAudio;
}

bool FlvPlayback::hasVideo() const
{
    if (!m_impl)
        return false;
    std::lock_guard lock(m_impl->mutex);
    return m_impl->sawVideo;
}

// The returned pointer keeps its picture alive after the presenter moves on. It is null before the
// first picture and after stop.
std::shared_ptr<const media::VideoImage> FlvPlayback::latestFrame() const
{
    if (!m_impl)
        return nullptr;
    std::lock_guard lock(m_impl->mutex);
    return m_impl->current;
}

}
