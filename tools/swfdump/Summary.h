#pragma once

#include <velmora/swf/TagStream.h>

#include <string>

namespace velmora::swfdump {

// A few words on what a tag holds ("id 3, 120 records"), empty if nothing useful.
std::string summarize(const swf::Tag&, std::uint8_t swfVersion);

}
