#pragma once
// The compressed codecs (MP3, Nellymoser, Speex) come from FFmpeg through the
// media library's decoder; this is the narrow seam to it.

#include <velmora/base/Result.h>
#include <velmora/sound/PcmBuffer.h>
#include <velmora/sound/SoundDecoder.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

namespace velmora::sound {

class CodecBridge {
public:
    static Result<std::unique_ptr<CodecBridge>> create(const SoundCoding& coding);
    virtual ~CodecBridge() = default;

    // Appends what the data decodes to (frames at out.rate/out.channels; the
    // first output fixes them, later output in another layout is dropped),
    // stopping once `out` holds `maxFrames`.
    virtual void feed(std::span<const uint8_t> data, PcmBuffer& out, size_t maxFrames = SIZE_MAX) = 0;
    // Drains what the codec still holds.
    virtual void finish(PcmBuffer& out) = 0;
    virtual void reset() = 0;
};

}
