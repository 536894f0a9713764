#pragma once
// Inflating the body of a compressed SWF. Both decoders stop at a size cap so
// that a small hostile file cannot demand gigabytes, and both keep whatever
// they produced before the input ended early: a truncated movie still gives
// the frames that arrived complete.

#include <velmora/base/Result.h>

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace velmora::swf {

struct Inflated {
    std::vector<std::uint8_t> bytes;
    // False when the compressed stream ended (or broke) before the expected size.
    bool complete { true };
};

// Inflates a zlib stream. expectedSize is what the header promises; output
// never exceeds min(expectedSize, maxSize).
Result<Inflated> inflateZlib(std::span<const std::uint8_t> input, std::size_t expectedSize, std::size_t maxSize);

// Inflates a raw LZMA stream whose 5 property bytes come first (the form a ZWS
// file stores after its 32-bit compressed length).
Result<Inflated> inflateLzma(std::span<const std::uint8_t> propertiesAndStream, std::size_t expectedSize, std::size_t maxSize);

}
