#pragma once

#include <velmora/sound/PcmBuffer.h>

#include <cstddef>
#include <cstdint>
#include <span>

namespace velmora::sound {

// Decodes an ADPCMSOUNDDATA record (SWF ADPCM, 2 to 5 bits a code) to PCM at
// the sound's rate. Stops at `maxFrames` or where the data ends, whichever
// comes first; a packet cut short gives the samples it holds.
void decodeAdpcm(std::span<const uint8_t> data, int channels, size_t maxFrames, PcmBuffer& out);

}
