// Built when the media library is not part of the build: compressed sounds
// are then reported as unsupported and stay silent.
#include "CodecBridge.h"

namespace velmora::sound {

Result<std::unique_ptr<CodecBridge>> CodecBridge::create(const SoundCoding& coding)
{
    return Error::make("no decoder for sound format " + std::to_string(coding.format));
}

}
