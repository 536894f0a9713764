// One input: ABC bytes (or a movie whose DoABC blocks are taken), loaded
// into a virtual machine with small limits: every script runs, the
// document class is constructed. Nothing may crash, hang or grow without
// bound, whatever the bytes are.

#include "AbcBlocks.h"

#include <velmora/swf/avm2/Runtime.h>

namespace {

class QuietHost final : public velmora::swf::avm2::Avm2Host {
public:
    void trace(const std::string&) override { }
};

}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace velmora::swf::avm2;
    auto input = velmora::fuzz::abcInput(data, size);
    if (input.blocks.empty())
        return 0;
    QuietHost host;
    Avm2Limits limits;
    limits.maxHeapBytes = 64u << 20;
    limits.maxRunSeconds = 0.5;
    auto runtime = Runtime::create(host, limits);
    for (const auto& [bytes, lazy] : input.blocks)
        (void)runtime->loadAbc(bytes, lazy);
    for (const auto& [id, name] : input.symbols)
        runtime->linkSymbol(id, name);
    runtime->constructDocumentClass();
    runtime->collectGarbage();
    return 0;
}
