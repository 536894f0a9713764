#include <velmora/swf/render/VideoCache.h>

namespace velmora::swf::render {

namespace {

// Decoding from the start to reach a frame is bounded by the stream's
// length, but never more than this many packets in one call.
constexpr int kMaxPacketsPerCall = 2000;

}

cairo_surface_t* VideoCache::picture(std::uint64_t instanceId, const VideoStream& stream, std::uint16_t frame)
{
    StreamState& state = m_players[instanceId];
    if (state.failed)
        return nullptr;
    if (!state.decoder || int(frame) < state.lastFrame) {
        auto codec = media::videoCodecFromId(stream.codecId);
        if (!codec) {
            state.failed = true;
            return nullptr;
        }
        media::VideoDecoderConfig config;
        config.codec = *codec;
        config.framing = media::VideoFraming::Swf;
        auto created = media::VideoDecoder::create(config);
        if (!created.ok()) {
            state.failed = true;
            return nullptr;
        }
        state.decoder = created.release_value();
        state.lastFrame = -1;
    }
    int sent = 0;
    bool updated = false;
    auto it = state.lastFrame < 0 ? stream.frames.begin() : stream.frames.upper_bound(uint16_t(state.lastFrame));
    for (; it != stream.frames.end() && it->first <= frame && sent < kMaxPacketsPerCall; ++it, ++sent) {
        // The surface borrows the image's pixels, which decoding may move.
        state.surface.reset();
        updated = true;
        state.lastFrame = it->first;
        if (!state.decoder->send(it->second, it->first).ok())
            continue;
        media::ImageSpec spec;
        spec.layout = media::PixelLayout::Bgra;
        // Video inside a movie is small and drawn with the rest of the
        // picture, so its colours follow the reference exactly.
        spec.conversion = media::ColourConversion::Exact;
        while (state.decoder->receiveImage(spec, state.image)) { }
    }
    if (state.lastFrame < int(frame))
        state.lastFrame = frame;
    if (updated && !state.image.empty()) {
        state.surface.reset(cairo_image_surface_create_for_data(state.image.pixels.data(), CAIRO_FORMAT_ARGB32,
            state.image.width, state.image.height, state.image.stride));
        if (cairo_surface_status(state.surface.get()) != CAIRO_STATUS_SUCCESS)
            state.surface.reset();
    }
    return state.surface.get();
}

}
