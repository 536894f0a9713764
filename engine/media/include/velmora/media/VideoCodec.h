#pragma once
// Video codec ids as they appear in FLV video tags and in SWF
// DefineVideoStream: the same numbers in both containers.

#include <cstdint>
#include <optional>
#include <string_view>

namespace velmora::media {

enum class VideoCodec : std::uint8_t {
    SorensonH263 = 2,
    ScreenVideo = 3,
    Vp6 = 4,
    Vp6Alpha = 5,
    ScreenVideo2 = 6,
    Avc = 7,
};

// Maps a raw 4-bit codec id; nullopt for ids no Flash container defines.
std::optional<VideoCodec> videoCodecFromId(unsigned id);
std::string_view videoCodecName(VideoCodec);

// The two containers frame VP6 differently: an FLV VP6 packet starts with a
// byte of crop adjustments (4 bits horizontal, 4 bits vertical) that a SWF
// VideoFrame does not have. Other codecs are framed the same in both.
enum class VideoFraming : std::uint8_t {
    Flv,
    Swf,
};

}
