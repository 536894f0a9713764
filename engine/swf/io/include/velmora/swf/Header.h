#pragma once
// The SWF file header and the step that turns a file's bytes into its
// uncompressed form.

#include <velmora/base/Result.h>
#include <velmora/swf/Rect.h>

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace velmora::swf {

enum class Compression : std::uint8_t {
    None, // "FWS"
    Zlib, // "CWS", SWF 6 and later
    Lzma, // "ZWS", SWF 13 and later
};

struct Header {
    Compression compression { Compression::None };
    std::uint8_t version { 0 };
    // Uncompressed size of the whole file including the 8-byte prefix, as declared.
    std::uint32_t fileLength { 0 };
    Rect frameSize;
    // Frames per second; stored as 8.8 fixed point.
    double frameRate { 0 };
    std::uint16_t frameCount { 0 };
};

struct LoadLimits {
    // Largest uncompressed movie that is accepted. Beyond it the body is cut
    // off, which the parser treats like a truncated file.
    std::size_t maxUncompressedSize { 256u * 1024 * 1024 };
    // Rough bound on the memory that the parsed movie may take. Parsed records
    // are larger than their packed bit fields, so a compressed file of tiny
    // records could otherwise grow far beyond its uncompressed size. Parsing
    // stops with an error once the estimate passes it.
    std::size_t maxModelBytes { 1024u * 1024 * 1024 };
};

struct UncompressedMovie {
    Header header;
    // The whole movie as an uncompressed file: the 8-byte prefix (signature
    // rewritten to "FWS") followed by the body.
    std::vector<std::uint8_t> bytes;
    // Offset of the first tag, just after the frame count.
    std::size_t firstTagOffset { 0 };
    // True when the data ended before the declared FileLength.
    bool truncated { false };
};

// Reads the signature, decompresses the body and parses the rest of the header.
Result<UncompressedMovie> decodeMovie(std::span<const std::uint8_t> file, const LoadLimits& limits = {});

}
