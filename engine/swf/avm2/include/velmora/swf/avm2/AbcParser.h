#pragma once
// Reads an ABC file. Every count, length and pool index is checked; a file
// that breaks any rule gives an error that says where, never a partial file.

#include <velmora/base/Result.h>
#include <velmora/swf/avm2/Abc.h>

#include <cstddef>
#include <cstdint>
#include <span>

namespace velmora::swf::avm2 {

struct AbcLimits {
    // Bytes the parsed file may take in memory (pools, code, traits).
    std::size_t maxBytes { 256u * 1024 * 1024 };
};

Result<AbcFile> parseAbc(std::span<const std::uint8_t> bytes, const AbcLimits& = {});

}
