/*
 * Plays event sounds and timeline streams through one mixer. An event sound is decoded once per
 * key, wrapped in a source with its style and added to the mixer; a stream lives per timeline and
 * either follows the entered frame or is replaced by a new one. update() has to be called
 * regularly, as it refills the streams and drops ended instances. While m_captureFrame is set,
 * addToMixer wraps sources so that their output is also kept. newMovie stops everything and sets
 * the frame rate that later streams are created with.
 */
#include <velmora/sound/AudioFormat.h>
#include <velmora/sound/SwfSoundPlayer.h>

#include <algorithm>

namespace velmora::sound {

namespace {

// Passes a source through and keeps a copy of what it gave.
class CapturingSource final : public AudioSource {
public:
    CapturingSource(std::shared_ptr<AudioSource> inner, std::shared_ptr<std::vector<float>> copy)
        : m_inner(std::move(inner))
        , m_copy(std::move(copy))
    {
    }
    size_t pull(float* out, size_t frames) override
    {
        size_t const n = m_inner->pull(out, frames);
        // Copies just the n frames delivered, not the number asked for: a pull of 512 that yields
        // 100 adds 100 * kOutputChannels floats.
        m_copy->insert(m_copy->end(), out, out + n * kOutputChannels);
        return n;
    }
    bool finished() const override { return m_inner->finished(); }

private:
    std::shared_ptr<AudioSource> m_inner;
    // Shared with the Capture entry, so the samples outlive this source.
    std::shared_ptr<std::vector<float>> m_copy;
};

}

SwfSoundPlayer::SwfSoundPlayer(Mixer& mixer)
    : m_mixer(mixer)
{
}

SwfSoundPlayer::~SwfSoundPlayer()
{
    stopAll();
}

// The cache looks at the key alone: another sound under the same key gets the first one's samples
// until newMovie clears the cache. Failures are not cached and are decoded again on the next
// start.
std::shared_ptr<const PcmBuffer> SwfSoundPlayer::decoded(const SoundData& sound)
{
    auto it = m_decoded.find(sound.key);
    if (it != m_decoded.end())
        return it->second;
    // A hostile count or data cannot make a sound longer than this; real
    // event sounds (a song at most) stay well below it.
    constexpr uint32_t kMaxSeconds = 20 * 60;
    // At 44100 Hz this is 44100 * 1200 = 52,920,000 samples, well within 32 bits.
    uint32_t const limit = static_cast<uint32_t>(sound.coding.rate()) * kMaxSeconds;
    // A sampleCount of 0 sets no length, so the limit alone bounds the decoding.
    uint32_t const count = sound.sampleCount > 0 ? std::min(sound.sampleCount, limit) : limit;
    auto pcm = decodeSound(sound.coding, sound.data, count);
    if (!pcm.ok()) {
        m_lastError = pcm.error().message;
        return nullptr;
    }
    auto entry = std::make_shared<const PcmBuffer>(pcm.release_value());
    m_decoded.emplace(sound.key, entry);
    return entry;
}

// Returns what the mixer really holds, which is the wrapper while capturing. Removing a source
// from the mixer goes by that pointer.
std::shared_ptr<AudioSource> SwfSoundPlayer::addToMixer(std::shared_ptr<AudioSource> source, bool stream)
{
    if (m_captureFrame) {
        auto copy = std::make_shared<std::vector<float>>();
        m_captures.push_back(Capture { *m_captureFrame, stream, copy });
        source = std::make_shared<CapturingSource>(std::move(source), std::move(copy));
    }
    m_mixer.add(source);
    return source;
}

void SwfSoundPlayer::startSound(const SoundData& sound, const SoundStyle& style)
{
    forgetEnded();
    if (style.syncStop) {
        stopSound(sound.key);
        return;
    }
    if (style.syncNoMultiple && isPlaying(sound.key))
        return;
    auto pcm = decoded(sound);
    if (!pcm)
        return;
    auto source = std::make_shared<EventSoundSource>(std::move(pcm), style);
    // A source that is over before its first pull is neither recorded nor mixed.
    if (source->finished())
        return;
    m_instances.push_back(Instance { sound.key, source });
    addToMixer(source, false);
}

void SwfSoundPlayer::stopSound(uint32_t key)
{
    for (auto& instance : m_instances) {
        if (instance.key == key)
            instance.source->stop();
    }
    forgetEnded();
}

bool SwfSoundPlayer::isPlaying(uint32_t key) const
{
    // Ended instances may still be listed until forgetEnded runs, so finished() is asked too.
    return std::any_of(m_instances.begin(), m_instances.end(),
        [key](const Instance& i) { return i.key == key && !i.source->finished(); });
}

void SwfSoundPlayer::streamFrameEntered(StreamKey timeline, const SoundCoding& coding, int latencySeek,
    std::shared_ptr<const StreamBlocks> blocks, uint32_t frame)
{
    auto it = m_streams.find(timeline);
    // A running stream is kept if it can go on with this frame, and the new blocks are then
    // unused. Otherwise the stream is rebuilt from this frame.
    if (it != m_streams.end() && !it->second.sound->finished() && it->second.sound->continuesWith(frame)) {
        it->second.sound->timelineEntered(frame);
        return;
    }
    // Must precede the emplace below, which would not replace an old entry and would leave the new
    // stream mixed but out of reach.
    stopStream(timeline);
    auto sound = StreamSound::create(coding, latencySeek, std::move(blocks), m_frameRate, frame);
    if (!sound.ok()) {
        m_lastError = sound.error().message;
        return;
    }
    Stream stream { sound.release_value(), nullptr };
    stream.sound->timelineEntered(frame);
    stream.mixed = addToMixer(stream.sound->source(), true);
    m_streams.emplace(timeline, std::move(stream));
}

void SwfSoundPlayer::stopStream(StreamKey timeline)
{
    auto it = m_streams.find(timeline);
    if (it == m_streams.end())
        return;
    it->second.sound->source()->stop();
    // The mixer may hold a wrapper, so the pointer from addToMixer is removed, not the stream's
    // own source.
    m_mixer.remove(it->second.mixed.get());
    m_streams.erase(it);
}

bool SwfSoundPlayer::hasStream(StreamKey timeline) const
{
    auto it = m_streams.find(timeline);
    return it != m_streams.end() && !it->second.sound->finished();
}

std::optional<uint32_t> SwfSoundPlayer::streamFrame(StreamKey timeline, double latency)
{
    auto it = m_streams.find(timeline);
    if (it == m_streams.end() || it->second.sound->finished())
        return std::nullopt;
    // Fills before asking for the frame, which is why this method is not const while streamSeconds
    // is.
    it->second.sound->fill();
    return it->second.sound->currentFrame(latency);
}

std::optional<double> SwfSoundPlayer::streamSeconds(StreamKey timeline, double latency) const
{
    auto it = m_streams.find(timeline);
    if (it == m_streams.end() || it->second.sound->finished())
        return std::nullopt;
    return it->second.sound->playedSeconds(latency);
}

void SwfSoundPlayer::stopAll()
{
    for (auto& instance : m_instances) {
        instance.source->stop();
        m_mixer.remove(instance.source.get());
    }
    m_instances.clear();
    // stopStream erases the entry, so the loop takes begin() afresh instead of iterating. The key
    // is passed by value and survives the erase.
    while (!m_streams.empty())
        stopStream(m_streams.begin()->first);
    // Captured sources are wrapped; the mixer drops them once they report
    // finished, which the stopped inner sources now do.
}

void SwfSoundPlayer::newMovie(double frameRate)
{
    stopAll();
    // Keys are unique within one movie only; kept samples could answer for another movie's sound.
    m_decoded.clear();
    m_frameRate = frameRate > 0.0 ? frameRate : 12.0;
    m_lastError.clear();
}

void SwfSoundPlayer::update()
{
    for (auto& [timeline, stream] : m_streams)
        stream.sound->fill();
    forgetEnded();
}

void SwfSoundPlayer::forgetEnded()
{
    std::erase_if(m_instances, [](const Instance& i) { return i.source->finished(); });
}

}
