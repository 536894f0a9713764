// One input: ABC bytes (or a movie whose DoABC blocks are taken). Each block
// is parsed and every method body verified. Nothing may crash or read out
// of bounds, whatever the bytes are.

#include "../avm2/AbcBlocks.h"

#include <velmora/swf/avm2/AbcParser.h>
#include <velmora/swf/avm2/Verifier.h>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace velmora::swf::avm2;
    AbcLimits limits;
    limits.maxBytes = 64u << 20;
    for (const auto& [bytes, lazy] : velmora::fuzz::abcInput(data, size).blocks) {
        (void)lazy;
        auto parsed = parseAbc(bytes, limits);
        if (!parsed.ok())
            continue;
        for (const AbcBody& body : parsed.value().bodies)
            (void)verifyBody(parsed.value(), body);
    }
    return 0;
}
