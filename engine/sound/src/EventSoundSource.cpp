#include <velmora/sound/AudioFormat.h>
#include <velmora/sound/EventSoundSource.h>

#include <algorithm>

namespace velmora::sound {

EventSoundSource::EventSoundSource(
    std::shared_ptr<const std::vector<float>> pcm, Channels sourceChannels, const SoundStyle& style)
    : m_pcm(std::move(pcm))
    , m_envelope(style.envelope)
    , m_averageLevels(sourceChannels == Channels::Mono)
    , m_loopsLeft(std::max<uint32_t>(style.loopCount, 1))
{
    size_t const total = m_pcm ? m_pcm->size() / kOutputChannels : 0;
    m_end = total;
    if (style.outPoint)
        m_end = std::min<size_t>(*style.outPoint, total);
    if (style.inPoint)
        m_begin = std::min<size_t>(*style.inPoint, m_end);
    m_position = m_begin;
    // Points must come in order for the interpolation; a file that lists them
    // out of order gets them sorted rather than a level that jumps about.
    std::stable_sort(m_envelope.begin(), m_envelope.end(),
        [](const auto& a, const auto& b) { return a.position44 < b.position44; });
    if (m_begin == m_end)
        m_finished = true;
}

size_t EventSoundSource::pull(float* out, size_t frames)
{
    if (m_finished)
        return 0;
    const float* pcm = m_pcm->data();
    size_t written = 0;
    while (written < frames) {
        if (m_position >= m_end) {
            if (--m_loopsLeft == 0) {
                m_finished = true;
                break;
            }
            m_position = m_begin;
        }
        size_t const n = std::min(frames - written, m_end - m_position);
        std::copy_n(pcm + m_position * kOutputChannels, n * kOutputChannels, out + written * kOutputChannels);
        m_position += n;
        written += n;
    }
    if (!m_envelope.empty())
        applyEnvelope(out, written, m_played);
    m_played += written;
    return written;
}

void EventSoundSource::applyEnvelope(float* out, size_t frames, uint64_t startFrame) const
{
    auto level = [this](const SoundStyle::EnvelopePoint& p, int channel) {
        float const l = p.left / 32768.0f;
        float const r = p.right / 32768.0f;
        if (m_averageLevels)
            return (l + r) * 0.5f;
        return channel == 0 ? l : r;
    };
    size_t next = 0; // first point after the current frame
    for (size_t i = 0; i < frames; ++i) {
        uint64_t const t = startFrame + i;
        while (next < m_envelope.size() && m_envelope[next].position44 <= t)
            ++next;
        for (int c = 0; c < kOutputChannels; ++c) {
            float gain;
            if (next == 0) {
                gain = level(m_envelope.front(), c);
            } else if (next == m_envelope.size()) {
                gain = level(m_envelope.back(), c);
            } else {
                const auto& a = m_envelope[next - 1];
                const auto& b = m_envelope[next];
                float const span = static_cast<float>(b.position44 - a.position44);
                float const f = static_cast<float>(t - a.position44) / span;
                gain = level(a, c) + (level(b, c) - level(a, c)) * f;
            }
            out[i * kOutputChannels + static_cast<size_t>(c)] *= gain;
        }
    }
}

}
