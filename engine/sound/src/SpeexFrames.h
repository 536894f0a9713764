#pragma once
// Cuts Speex sound data into its frames. The decoder takes one frame a
// packet, and SWF stores the frames back to back, each padded to a byte, so
// each frame's length is read from its mode numbers: the narrowband layer
// (wideband bit 0, 4-bit mode) and the optional wideband layer (bit 1, 3-bit
// mode), each mode with a fixed number of bits.

#include <cstddef>
#include <cstdint>
#include <span>

namespace velmora::sound {

// Length in bytes of the frame at the start of `data`, or 0 if it does not
// look like one.
size_t speexFrameLength(std::span<const uint8_t> data);

}
