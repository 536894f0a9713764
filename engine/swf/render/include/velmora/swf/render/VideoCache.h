#pragma once
// Decoders for the embedded video streams on stage, one per placed video
// object, so that a video advancing frame by frame decodes each packet once.

#include <velmora/media/VideoDecoder.h>
#include <velmora/swf/Video.h>
#include <velmora/swf/render/Cairo.h>

#include <cstdint>
#include <memory>
#include <unordered_map>

namespace velmora::swf::render {

class VideoCache {
public:
    // The picture of `frame` of the stream for the object `instanceId`, or
    // null when nothing decodable precedes it. Borrowed until the next call.
    cairo_surface_t* picture(std::uint64_t instanceId, const VideoStream& stream, std::uint16_t frame);
    void clear() { m_players.clear(); }

private:
    struct StreamState {
        std::unique_ptr<media::VideoDecoder> decoder;
        int lastFrame { -1 };
        media::VideoImage image;
        CairoSurface surface;
        bool failed { false };
    };
    std::unordered_map<std::uint64_t, StreamState> m_players;
};

}
