/*
 * Queues timestamped PCM for the mixer, converted to the output format as it arrives. push()
 * resamples into blocks, pull() drains them and derives the media time from the block being read,
 * and endOfStream() releases what the resampler holds. One mutex guards the queue, the resampler
 * and the clock, so the pushing and the pulling thread may differ.
 */
#include <velmora/sound/AudioFormat.h>
#include <velmora/sound/PcmQueueSource.h>

#include <algorithm>

namespace velmora::sound {

void PcmQueueSource::push(const float* interleaved, size_t frames, int rate, int channels, double timestamp)
{
    if (!interleaved || frames == 0 || rate <= 0 || channels <= 0)
        return;
    std::lock_guard lock(m_mutex);
    // A resampler carries state between blocks, so it is kept while the format stays the same and
    // replaced when rate or channel count changes.
    if (!m_resampler || m_resampler->inputRate() != rate || m_resampler->inputChannels() != channels)
        m_resampler.emplace(rate, channels);
    std::vector<float> converted;
    m_resampler->process(interleaved, frames, converted);
    m_endTime = timestamp + static_cast<double>(frames) / rate;
    pushLocked(std::move(converted), timestamp);
}

// Takes no lock itself, because the float overload it ends in locks m_mutex. Dividing by 32768
// maps -32768 to -1.0.
void PcmQueueSource::push(const int16_t* interleaved, size_t frames, int rate, int channels, double timestamp)
{
    if (!interleaved || frames == 0 || rate <= 0 || channels <= 0)
        return;
    std::vector<float> samples(frames * static_cast<size_t>(channels));
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<float>(interleaved[i]) / 32768.0f;
    push(samples.data(), frames, rate, channels, timestamp);
}

// The caller must hold m_mutex. New samples reopen a queue that had been ended.
void PcmQueueSource::pushLocked(std::vector<float>&& converted, double timestamp)
{
    if (converted.empty())
        return;
    // The resampler holds back up to one input frame, so the block's output
    // starts slightly before `timestamp`; the difference is below a
    // millisecond at any usual rate and not worth tracking.
    m_bufferedFrames += converted.size() / kOutputChannels;
    m_blocks.push_back(Block { std::move(converted), timestamp });
    m_endOfStream = false;
}

void PcmQueueSource::endOfStream()
{
    std::lock_guard lock(m_mutex);
    if (m_resampler) {
        // What the resampler still holds of the last frame ends the sound.
        std::vector<float> tail;
        m_resampler->flush(tail);
        double const tailSeconds = static_cast<double>(tail.size() / kOutputChannels) / kOutputRate;
        // Dated backwards from the end of the last push, so that the tail finishes exactly at
        // m_endTime.
        pushLocked(std::move(tail), m_endTime - tailSeconds);
    }
    // Must come after pushLocked(), which clears the flag whenever the tail is not empty.
    m_endOfStream = true;
}

// Dropping the resampler keeps old sound from being interpolated into what is pushed next. The
// volume stays, and mediaTime() is empty until something is pulled again.
void PcmQueueSource::clear()
{
    std::lock_guard lock(m_mutex);
    m_blocks.clear();
    m_resampler.reset();
    m_bufferedFrames = 0;
    m_mediaTime.reset();
    m_endOfStream = false;
}

std::optional<double> PcmQueueSource::mediaTime() const
{
    std::lock_guard lock(m_mutex);
    return m_mediaTime;
}

double PcmQueueSource::bufferedSeconds() const
{
    std::lock_guard lock(m_mutex);
    return static_cast<double>(m_bufferedFrames) / kOutputRate;
}

void PcmQueueSource::setVolume(float volume)
{
    std::lock_guard lock(m_mutex);
    m_volume = std::clamp(volume, 0.0f, 1.0f);
}

// Returns fewer frames than asked when the queue runs dry; the clock then stays where it was.
size_t PcmQueueSource::pull(float* out, size_t frames)
{
    std::lock_guard lock(m_mutex);
    size_t written = 0;
    while (written < frames && !m_blocks.empty()) {
        Block& block = m_blocks.front();
        size_t const blockFrames = block.samples.size() / kOutputChannels;
        size_t const n = std::min(frames - written, blockFrames - block.readFrames);
        const float* from = block.samples.data() + block.readFrames * kOutputChannels;
        float* to = out + written * kOutputChannels;
        for (size_t i = 0; i < n * kOutputChannels; ++i)
            to[i] = from[i] * m_volume;
        block.readFrames += n;
        written += n;
        m_bufferedFrames -= n;
        // After 4410 frames of a block stamped 2.0, the media time is 2.1.
        m_mediaTime = block.timestamp + static_cast<double>(block.readFrames) / kOutputRate;
        if (block.readFrames == blockFrames)
            m_blocks.pop_front();
    }
    return written;
}

// An empty queue alone is only a gap in supply; without the end mark the mixer would drop the
// source at the first underrun.
bool PcmQueueSource::finished() const
{
    std::lock_guard lock(m_mutex);
    return m_endOfStream && m_blocks.empty();
}

}
