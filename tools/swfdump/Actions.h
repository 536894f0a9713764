#pragma once
// Disassembly of ActionScript 1/2 action records for swfdump --actions.
// Nothing here trusts a length: a record, body or block that runs past its
// stream is printed as far as it goes and marked "<truncated ...>".

#include <velmora/swf/TagStream.h>

#include <cstdint>
#include <span>
#include <string>

namespace velmora::swfdump {

// One line per action: its offset in `code`, its name and its operands.
// DefineFunction(2), With and Try bodies are printed indented under it.
std::string disassembleActions(std::span<const std::uint8_t> code, int indent);

// The actions a tag holds (DoAction, DoInitAction, DefineButton,
// DefineButton2 condition actions, PlaceObject2/3 clip event actions),
// empty for other tags.
std::string disassembleTag(const swf::Tag&, std::uint8_t swfVersion, int indent);

}
