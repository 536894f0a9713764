#pragma once
// DefineVideoStream and the frames that VideoFrame tags deliver for it.

#include <velmora/swf/Geometry.h>

#include <cstdint>
#include <map>
#include <vector>

namespace velmora::swf {

enum class VideoCodec : std::uint8_t {
    SorensonH263 = 2,
    ScreenVideo = 3,
    Vp6 = 4,
    Vp6Alpha = 5,
    ScreenVideo2 = 6,
    H264 = 7,
};

struct VideoStream {
    std::uint16_t frameCount { 0 };
    std::uint16_t width { 0 };
    std::uint16_t height { 0 };
    std::uint8_t deblocking { 0 };
    bool smoothing { false };
    std::uint8_t codecId { 0 }; // see VideoCodec
    // Encoded packets by frame number, as VideoFrame tags delivered them.
    std::map<std::uint16_t, std::vector<std::uint8_t>> frames;
};

}
