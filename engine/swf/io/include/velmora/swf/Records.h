#pragma once

#include <velmora/base/Result.h>
#include <velmora/swf/BitReader.h>
#include <velmora/swf/Rect.h>

namespace velmora::swf {

// RECT: Nbits (5 bits) then four signed Nbits fields; ends byte-aligned.
Result<Rect> readRect(BitReader&);

}
