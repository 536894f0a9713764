#pragma once
// Checks a method body before its first run and turns it into the form the
// interpreter runs: one 32-bit word per opcode and per operand, with branch
// targets as word positions. A body that passes never makes the interpreter
// read or write outside its operand stack, scope stack, local registers or
// constant pools, and every branch lands on an instruction.

#include <velmora/base/Result.h>
#include <velmora/swf/avm2/Abc.h>

#include <cstdint>
#include <vector>

namespace velmora::swf::avm2 {

struct Handler {
    std::uint32_t from { 0 }; // word positions: [from, to)
    std::uint32_t to { 0 };
    std::uint32_t target { 0 };
    std::uint32_t type { 0 };    // multiname, 0: any
    std::uint32_t varName { 0 }; // multiname, 0: none
};

struct VerifiedCode {
    std::vector<std::uint32_t> words;
    std::vector<Handler> handlers;
    std::uint32_t maxStack { 0 };
    std::uint32_t localCount { 0 };
    std::uint32_t maxScope { 0 }; // scope entries the body itself pushes
};

// The error text is the reference player's VerifyError message.
Result<VerifiedCode> verifyBody(const AbcFile&, const AbcBody&);

}
