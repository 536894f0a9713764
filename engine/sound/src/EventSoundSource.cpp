/*
 * Plays one decoded sound in the output format, resampling on the fly by linear interpolation. The
 * constructor turns the style into a range of output frames, a loop count and a sorted envelope.
 * Each pull() then renders pieces of that range, going back to its start for each loop, and scales
 * the result by the envelope. Position, loops left and frames played carry over between pulls.
 */
#include <velmora/sound/AudioFormat.h>
#include <velmora/sound/EventSoundSource.h>

#include <algorithm>
#include <cmath>

namespace velmora::sound {

namespace {

double stepOf(const PcmBuffer& pcm)
{
    // SWF's "5.5 kHz" (5512) is an exact eighth of 44.1 kHz.
    return pcm.rate == 5512 ? 0.125 : static_cast<double>(std::max(pcm.rate, 1)) / kOutputRate;
}

}

// Rounds up so that the tail of the input is kept: 3 frames at 44.1 kHz give 3, at 22.05 kHz 6.
// The tiny subtraction stops a rounding error from adding a frame to an exact quotient.
size_t EventSoundSource::outputFrames(const PcmBuffer& pcm)
{
    return static_cast<size_t>(std::ceil(static_cast<double>(pcm.frames()) / stepOf(pcm) - 1e-9));
}

// A null buffer becomes an empty one, which gives an empty range and a source that is finished
// from the start. A loop count of 0 plays once.
EventSoundSource::EventSoundSource(std::shared_ptr<const PcmBuffer> pcm, const SoundStyle& style)
    : m_pcm(pcm ? std::move(pcm) : std::make_shared<const PcmBuffer>())
    , m_step(stepOf(*m_pcm))
    , m_envelope(style.envelope)
    , m_averageLevels(m_pcm->channels < 2)
    , m_loopsLeft(std::max<uint32_t>(style.loopCount, 1))
{
    size_t const total = outputFrames(*m_pcm);
    m_end = total;
    if (style.outPoint)
        m_end = std::min<size_t>(*style.outPoint, total);
    // Limited by m_end, so an in point at or past the out point leaves an empty range.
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
    size_t written = 0;
    while (written < frames) {
        if (m_position >= m_end) {
            // Reached only when more frames are wanted, so a pull that ends exactly on the last
            // frame leaves the finish to the next pull.
            if (--m_loopsLeft == 0) {
                m_finished = true;
                break;
            }
            m_position = m_begin;
        }
        size_t const n = std::min(frames - written, m_end - m_position);
        render(out + written * kOutputChannels, m_position, n);
        m_position += n;
        written += n;
    }
    // Timed by m_played, which does not go back at a loop, so one envelope spans all the loops.
    if (!m_envelope.empty())
        applyEnvelope(out, written, m_played);
    m_played += written;
    return written;
}

void EventSoundSource::render(float* out, size_t position, size_t frames) const
{
    const float* in = m_pcm->samples.data();
    size_t const inFrames = m_pcm->frames();
    auto const channels = static_cast<size_t>(std::max(m_pcm->channels, 1));
    for (size_t k = 0; k < frames; ++k) {
        double const at = static_cast<double>(position + k) * m_step;
        // Needs at least one input frame, or inFrames - 1 would wrap; the empty range check in the
        // constructor ensures it. At 11025 Hz, position 6 is input 1.5, halfway between frames 1
        // and 2. Past the last frame its value is held.
        auto const i = std::min(static_cast<size_t>(at), inFrames - 1);
        size_t const j = std::min(i + 1, inFrames - 1);
        auto const frac = static_cast<float>(at - static_cast<double>(i));
        for (size_t c = 0; c < kOutputChannels; ++c) {
            size_t const from = std::min(c, channels - 1); // mono to both sides
            float const a = in[i * channels + from];
            float const b = in[j * channels + from];
            out[k * kOutputChannels + c] = a + (b - a) * frac;
        }
    }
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
        // Leaves point next - 1 at or before t and point next after it, so the span below is never
        // zero, even with points that share a position.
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
