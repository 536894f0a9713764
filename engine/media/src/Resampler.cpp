/*
 * Converts interleaved float sound between rates and channel counts with swresample. create()
 * checks both formats and build() makes the context; convert() then appends to the caller's vector
 * while the context keeps samples between calls, so blocks must arrive in stream order, with
 * flush() last to fetch the remainder.
 */
#include <velmora/media/Resampler.h>

#include "FFmpegError.h"
#include "LibraryLog.h"

extern "C" {
#include <libavutil/channel_layout.h>
#include <libswresample/swresample.h>
}

namespace velmora::media {

namespace {

bool valid(AudioFormat format)
{
    return format.sampleRate >= 1000 && format.sampleRate <= 384000 && format.channels >= 1 && format.channels <= 8;
}

}

Result<Resampler> Resampler::create(AudioFormat from, AudioFormat to)
{
    configureLibraryLog();
    if (!valid(from) || !valid(to))
        return Error::make("unsupported audio format");
    Resampler resampler;
    resampler.m_from = from;
    resampler.m_to = to;
    if (auto built = resampler.build(); !built.ok())
        return built.error();
    return resampler;
}

// Used by create() and again by reset(); it needs only m_from and m_to, and replaces any earlier
// context.
Result<void> Resampler::build()
{
    AVChannelLayout inLayout;
    AVChannelLayout outLayout;
    av_channel_layout_default(&inLayout, m_from.channels);
    av_channel_layout_default(&outLayout, m_to.channels);
    SwrContext* context = nullptr;
    int code = swr_alloc_set_opts2(&context, &outLayout, AV_SAMPLE_FMT_FLT, m_to.sampleRate, &inLayout,
        AV_SAMPLE_FMT_FLT, m_from.sampleRate, 0, nullptr);
    // The context has its own copies of the layouts, so these go before the error check and
    // neither path leaks them.
    av_channel_layout_uninit(&inLayout);
    av_channel_layout_uninit(&outLayout);
    m_context.reset(context);
    if (code < 0)
        return ffmpegError("cannot set up the resampler", code);
    // Mono sound plays at full level on both sides, as Flash plays it, not
    // 3 dB down as a centre channel would be.
    if (m_from.channels == 1) {
        // One gain per output channel for the single input: mono to stereo gives {1.0, 1.0}. It
        // must be set before swr_init(), which fixes the mix.
        std::vector<double> matrix(static_cast<std::size_t>(m_to.channels), 1.0);
        if (code = swr_set_matrix(m_context.get(), matrix.data(), 1); code < 0)
            return ffmpegError("cannot set up the resampler", code);
    }
    if (code = swr_init(m_context.get()); code < 0)
        return ffmpegError("cannot start the resampler", code);
    return {};
}

Result<void> Resampler::convert(const float* input, int frames, std::vector<float>& out)
{
    if (frames < 0 || !m_context)
        return Error::make("bad resampler input");
    // An upper bound that also counts samples held back from earlier calls.
    int capacity = swr_get_out_samples(m_context.get(), frames);
    if (capacity < 0)
        return ffmpegError("resampler", capacity);
    // Existing content stays in front. With 200 floats present, stereo output and a capacity of
    // 300, the vector grows to 800, then shrinks to 780 if 290 frames are produced.
    std::size_t start = out.size();
    out.resize(start + static_cast<std::size_t>(capacity) * static_cast<std::size_t>(m_to.channels));
    auto* target = reinterpret_cast<std::uint8_t*>(out.data() + start);
    const auto* source = reinterpret_cast<const std::uint8_t*>(input);
    int produced = swr_convert(m_context.get(), &target, capacity, frames > 0 ? &source : nullptr, frames);
    if (produced < 0) {
        out.resize(start);
        return ffmpegError("resampling failed", produced);
    }
    out.resize(start + static_cast<std::size_t>(produced) * static_cast<std::size_t>(m_to.channels));
    return {};
}

Result<void> Resampler::flush(std::vector<float>& out) { return convert(nullptr, 0, out); }

// A fresh context drops the buffered samples; if that fails, convert() reports an error from then
// on.
void Resampler::reset()
{
    if (!build().ok())
        m_context.reset();
}

}
