#pragma once
// Cuts MP3 sound data into MPEG audio frames by their headers, so that the
// decoder is handed one frame at a time.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>

namespace velmora::sound {

// Length in bytes of the MPEG audio frame whose header starts `data`, or 0 if
// no valid header starts there.
size_t mpegFrameLength(std::span<const uint8_t> data);

// Calls `frame` for each frame in order. Bytes that are no frame are skipped;
// a frame cut off by the end of the data is passed as it is.
template<typename Callback>
void forEachMpegFrame(std::span<const uint8_t> data, Callback&& frame)
{
    size_t at = 0;
    while (at + 4 <= data.size()) {
        size_t const length = mpegFrameLength(data.subspan(at));
        if (length == 0) {
            ++at;
            continue;
        }
        size_t const available = std::min(length, data.size() - at);
        frame(data.subspan(at, available));
        at += available;
    }
}

}
