/*
 * Converts interleaved sound to stereo at the output rate by linear interpolation. m_position is
 * the next read point in input frames, relative to the start of the coming block; between -1 and 0
 * it lies between the saved last frame and the new first one. That lets process() join blocks
 * without a seam, and flush() must follow the last block to get the end out.
 */
#include <velmora/sound/AudioFormat.h>
#include <velmora/sound/Resampler.h>

#include <algorithm>
#include <cmath>

namespace velmora::sound {

namespace {

// Mono is copied to both sides; channels beyond the second are ignored.
void readFrame(const float* in, size_t index, int channels, float frame[2])
{
    const float* f = in + index * static_cast<size_t>(channels);
    frame[0] = f[0];
    frame[1] = channels >= 2 ? f[1] : f[0];
}

}

Resampler::Resampler(int inputRate, int inputChannels)
    : m_inputRate(std::clamp(inputRate, 1, 1'000'000))
    , m_inputChannels(std::max(inputChannels, 1))
    // SWF's "5.5 kHz" is 5512 in the files but an exact eighth of 44.1 kHz.
    , m_step(m_inputRate == 5512 ? 0.125 : static_cast<double>(m_inputRate) / kOutputRate)
{
}

void Resampler::reset()
{
    m_position = 0.0;
    m_hasPrev = false;
    m_prev[0] = m_prev[1] = 0.0f;
}

void Resampler::process(const float* in, size_t frames, std::vector<float>& out)
{
    if (frames == 0)
        return;
    double const last = static_cast<double>(frames) - 1.0;
    if (!m_hasPrev && m_position < 0.0)
        m_position = 0.0;
    out.reserve(out.size() + static_cast<size_t>((static_cast<double>(frames) - m_position) / m_step) + 2);
    float a[2];
    float b[2];
    // Stops before the last frame, since interpolation needs a successor. Four frames at 22050 Hz
    // step by 0.5 and give six output frames, leaving the position at 3.
    while (m_position < last) {
        double const floorPos = std::floor(m_position);
        auto const frac = static_cast<float>(m_position - floorPos);
        if (floorPos < 0.0) {
            a[0] = m_prev[0];
            a[1] = m_prev[1];
            readFrame(in, 0, m_inputChannels, b);
        } else {
            auto const i = static_cast<size_t>(floorPos);
            readFrame(in, i, m_inputChannels, a);
            readFrame(in, i + 1, m_inputChannels, b);
        }
        out.push_back(a[0] + (b[0] - a[0]) * frac);
        out.push_back(a[1] + (b[1] - a[1]) * frac);
        m_position += m_step;
    }
    readFrame(in, frames - 1, m_inputChannels, m_prev);
    m_hasPrev = true;
    // Rebases onto the next block: 3 - 4 = -1, which is exactly the saved frame.
    m_position -= static_cast<double>(frames);
}

void Resampler::flush(std::vector<float>& out)
{
    if (!m_hasPrev)
        return;
    // The held frame is repeated, having no successor. In the example this adds two frames, making
    // eight from four.
    while (m_position < 0.0) {
        out.push_back(m_prev[0]);
        out.push_back(m_prev[1]);
        m_position += m_step;
    }
    reset();
}

std::vector<float> Resampler::convert(const float* in, size_t frames, int inputRate, int inputChannels)
{
    Resampler resampler(inputRate, inputChannels);
    std::vector<float> out;
    resampler.process(in, frames, out);
    resampler.flush(out);
    return out;
}

}
