/*
 * Plays a timeline's streamed sound and tells which frame the timeline should show. StreamSound
 * decodes blocks ahead of need, resamples them and appends them to a StreamSoundSource, which the
 * mixer drains through pull(). The frames consumed there are the clock: playedSeconds() and
 * currentFrame() are derived from them. The source's mutex guards what both sides touch; the
 * decoding state in StreamSound has no lock of its own.
 */
#include <velmora/sound/AudioFormat.h>
#include <velmora/sound/StreamSound.h>

#include <algorithm>
#include <cmath>

namespace velmora::sound {

void StreamSoundSource::append(std::vector<float>&& samples)
{
    if (samples.empty())
        return;
    std::lock_guard lock(m_mutex);
    m_queued += samples.size() / kOutputChannels;
    m_chunks.push_back(std::move(samples));
}

// The source is finished only once the queued chunks have been played, whereas stop() discards
// them and finishes at once.
void StreamSoundSource::markEnd()
{
    std::lock_guard lock(m_mutex);
    m_ended = true;
}

void StreamSoundSource::stop()
{
    std::lock_guard lock(m_mutex);
    m_stopped = true;
    m_chunks.clear();
}

uint64_t StreamSoundSource::consumedFrames() const
{
    std::lock_guard lock(m_mutex);
    return m_consumed;
}

// Counts what was ever appended and does not fall as chunks are played; subtracting
// consumedFrames() gives the backlog.
uint64_t StreamSoundSource::queuedFrames() const
{
    std::lock_guard lock(m_mutex);
    return m_queued;
}

size_t StreamSoundSource::pull(float* out, size_t frames)
{
    std::lock_guard lock(m_mutex);
    size_t written = 0;
    while (written < frames && !m_chunks.empty()) {
        const auto& chunk = m_chunks.front();
        size_t const chunkFrames = chunk.size() / kOutputChannels;
        size_t const n = std::min(frames - written, chunkFrames - m_readInFront);
        std::copy_n(chunk.data() + m_readInFront * kOutputChannels, n * kOutputChannels, out + written * kOutputChannels);
        written += n;
        m_readInFront += n;
        if (m_readInFront == chunkFrames) {
            m_chunks.pop_front();
            m_readInFront = 0;
        }
    }
    // Only delivered frames count, so an underrun holds the timeline's clock still instead of
    // letting it run ahead of the sound.
    m_consumed += written;
    return written;
}

bool StreamSoundSource::finished() const
{
    std::lock_guard lock(m_mutex);
    return m_stopped || (m_ended && m_chunks.empty());
}

Result<std::unique_ptr<StreamSound>> StreamSound::create(const SoundCoding& coding, int latencySeek,
    std::shared_ptr<const StreamBlocks> blocks, double frameRate, uint32_t startFrame)
{
    auto decoder = VELMORA_TRY(StreamDecoder::create(coding));
    int skip = 0;
    if (coding.format == 2 && blocks) {
        // MP3: the first frame's SeekSamples is the encoder latency; a later
        // frame's is how far into its data the frame ideally starts, on top
        // of that latency.
        auto block = blocks->block(startFrame);
        int const seek = block ? mp3StreamSeekSamples(*block) : 0;
        // With a latency of 700, a seek of 500 at frame 0 skips 700 samples, while a seek of 200
        // at a later frame skips 900. A negative sum is raised to 0 below.
        skip = startFrame == 0 ? std::max(seek, latencySeek) : seek + latencySeek;
    }
    return std::unique_ptr<StreamSound>(
        new StreamSound(std::move(decoder), coding, std::move(blocks), frameRate, startFrame, std::max(skip, 0)));
}

// The skip is counted in frames at the decoder's rate, before resampling. A frame rate that is not
// positive and finite becomes 12.
StreamSound::StreamSound(std::unique_ptr<StreamDecoder> decoder, const SoundCoding& coding,
    std::shared_ptr<const StreamBlocks> blocks, double frameRate, uint32_t startFrame, int skip)
    : m_decoder(std::move(decoder))
    , m_coding(coding)
    , m_blocks(std::move(blocks))
    , m_source(std::make_shared<StreamSoundSource>())
    , m_resampler(coding.rate(), coding.channels())
    , m_frameRate(frameRate > 0.0 && std::isfinite(frameRate) ? frameRate : 12.0)
    , m_startFrame(startFrame)
    , m_nextToDecode(startFrame)
    , m_nextExpected(startFrame + 1)
    , m_skip(static_cast<size_t>(skip))
{
}

void StreamSound::decodeFrame(uint32_t frame)
{
    auto block = m_blocks ? m_blocks->block(frame) : std::nullopt;
    if (!block) {
        // The stream ends where a frame has no block; a later block starts a
        // new stream when the timeline gets there.
        std::vector<float> tail;
        // The resampler's tail has to be queued before the end mark, or the mixer could find the
        // source finished and drop it with the tail unplayed.
        m_resampler.flush(tail);
        m_source->append(std::move(tail));
        m_source->markEnd();
        m_ended = true;
        return;
    }
    PcmBuffer pcm { m_coding.rate(), m_coding.channels(), {} };
    m_decoder->decodeBlock(*block, pcm);
    // The skip may span blocks: 1500 frames against blocks of 1152 take the whole first block and
    // 348 frames of the second.
    if (m_skip > 0 && !pcm.empty()) {
        size_t const drop = std::min(m_skip, pcm.frames());
        pcm.samples.erase(pcm.samples.begin(), pcm.samples.begin() + static_cast<std::ptrdiff_t>(drop * pcm.channels));
        m_skip -= drop;
    }
    // Follows the format the decoder reported, which may differ from the one the coding announced.
    if (pcm.rate != m_resampler.inputRate() || pcm.channels != m_resampler.inputChannels())
        m_resampler = Resampler(pcm.rate, pcm.channels);
    std::vector<float> out;
    m_resampler.process(pcm.samples.data(), pcm.frames(), out);
    m_source->append(std::move(out));
}

// Decodes until the backlog covers the given time; 0.5 s means 22050 frames beyond those consumed.
// A block that yields no samples just leads on to the next one.
void StreamSound::fill(double seconds)
{
    auto const wanted = static_cast<uint64_t>(seconds * kOutputRate);
    uint32_t const frameCount = m_blocks ? m_blocks->frameCount() : 0;
    while (!m_ended && m_source->queuedFrames() < m_source->consumedFrames() + wanted) {
        if (m_nextToDecode >= frameCount) {
            decodeFrame(frameCount); // no such frame: ends the stream
            break;
        }
        decodeFrame(m_nextToDecode++);
    }
}

void StreamSound::timelineEntered(uint32_t frame)
{
    m_nextExpected = frame + 1;
    fill();
}

// Consumed sound is heard later by the output latency: 1.0 s consumed at 0.2 s latency counts as
// 0.8 s. A negative latency is taken as 0.
double StreamSound::playedSeconds(double latency) const
{
    double const consumed = static_cast<double>(m_source->consumedFrames()) / kOutputRate;
    return std::max(consumed - std::max(latency, 0.0), 0.0);
}

uint32_t StreamSound::currentFrame(double latency) const
{
    // The ideal pace: rate / frameRate samples a frame. Blocks of MP3 hold
    // whole MP3 frames and so vary around it; the ideal keeps the timeline
    // from jittering with them.
    double const frames = std::floor(playedSeconds(latency) * m_frameRate + 1e-9);
    uint32_t const last = m_nextToDecode > m_startFrame ? m_nextToDecode - 1 : m_startFrame;
    auto const offset = static_cast<uint64_t>(std::max(frames, 0.0));
    // Starting at frame 10 with 12 frames a second, 0.5 s played gives frame 16, but never one
    // beyond the last frame decoded. The sum is made in 64 bits so that it cannot wrap before the
    // cap.
    return static_cast<uint32_t>(std::min<uint64_t>(m_startFrame + offset, last));
}

}
