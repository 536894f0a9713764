#pragma once
// The local shared object file: AMF0 values under a small header.
//
//   u16 0x00BF, u32 big-endian length of the rest,
//   "TCSO" 00 04 00 00 00 00, u16 name length, name, u32 AMF version (0),
//   then per property: u16 name length, name, AMF0 value, one zero byte.

#include "Internal.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace velmora::swf::script {

// The data object's properties as a file; nullopt when a value cannot be
// written (nesting too deep).
std::optional<std::vector<std::uint8_t>> writeSol(Interpreter&, const std::string& name, Object* data);
// Reads the file's properties onto `data`; false (and `data` untouched) when
// the file is damaged.
bool readSol(Interpreter&, const std::vector<std::uint8_t>& bytes, Object* data);

}
