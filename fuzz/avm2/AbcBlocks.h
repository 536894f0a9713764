/*
 * Turns raw fuzz bytes into ABC blocks and symbol links that the fuzz targets can feed to the
 * parser or runtime. Everything is copied, so the result does not depend on the input buffer or
 * the parsed movie. Blocks and symbols each keep the order of their tags.
 */
#pragma once
// The ABC blocks of a fuzz input: every DoABC tag of a movie, or the whole
// input as one block when it is not a movie. Also the SymbolClass links.

#include <velmora/swf/BitReader.h>
#include <velmora/swf/Parser.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace velmora::fuzz {

struct AbcInput {
    std::vector<std::pair<std::vector<std::uint8_t>, bool>> blocks; // bytes, lazy
    std::vector<std::pair<std::uint16_t, std::string>> symbols;
};

inline AbcInput abcInput(const std::uint8_t* data, std::size_t size)
{
    AbcInput input;
    bool movie = size >= 3 && (data[0] == 'F' || data[0] == 'C' || data[0] == 'Z') && data[1] == 'W' && data[2] == 'S';
    if (!movie) {
        input.blocks.emplace_back(std::vector<std::uint8_t>(data, data + size), false);
        return input;
    }
    swf::LoadLimits limits;
    limits.maxUncompressedSize = 64u << 20;
    auto parsed = swf::parseMovie(std::span<const std::uint8_t>(data, size), limits);
    // A movie signature with a broken body yields no blocks; it is not retried as raw ABC.
    if (!parsed.ok())
        return input;
    for (const auto& tag : parsed.value().unknownTags) {
        std::span<const std::uint8_t> body(tag.body);
        swf::BitReader r(body);
        if (tag.code == 82) {
            auto flags = r.u32();
            auto name = r.string();
            // The ABC bytes start where the reader stands after flags and name, so both must have
            // been read. Bit 0 of the flags is the lazy mark.
            if (flags.ok() && name.ok()) {
                auto rest = body.subspan(r.position());
                input.blocks.emplace_back(std::vector<std::uint8_t>(rest.begin(), rest.end()), flags.value() & 1);
            }
        } else if (tag.code == 72) {
            input.blocks.emplace_back(tag.body, false);
        } else if (tag.code == 76) {
            auto count = r.u16();
            // A count that could not be read gives no passes. If the list is cut short, the pairs
            // already read are kept.
            for (std::uint16_t i = 0; count.ok() && i < count.value(); ++i) {
                auto id = r.u16();
                auto name = r.string();
                if (!id.ok() || !name.ok())
                    break;
                input.symbols.emplace_back(id.value(), name.value());
            }
        }
    }
    return input;
}

}
