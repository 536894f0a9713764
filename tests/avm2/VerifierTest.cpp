#include "AbcBuilder.h"

#include <velmora/swf/avm2/AbcParser.h>
#include <velmora/swf/avm2/Verifier.h>

#include <gtest/gtest.h>

namespace velmora::swf::avm2 {
namespace {

struct Case {
    const char* what;
    std::vector<std::uint8_t> code;
    std::uint32_t maxStack;
    std::uint32_t locals;
    std::vector<test::BodySpec::Exception> exceptions;
    const char* error; // null: verifies
};

// The parse has to succeed, so that a refusal comes from the verifier. The name "x" puts one
// string into the pool, which leaves index 9 out of range.
Result<VerifiedCode> verify(const Case& c)
{
    test::AbcBuilder b;
    b.name("x");
    b.method();
    b.body({ 0, c.maxStack, c.locals, 0, 2, c.code, c.exceptions });
    auto parsed = parseAbc(b.bytes());
    EXPECT_TRUE(parsed.ok());
    return verifyBody(parsed.value(), parsed.value().bodies[0]);
}

TEST(Verifier, ChecksEveryBodyBeforeItRuns)
{
    const Case cases[] = {
        { "plain return", { 0x47 }, 1, 1, {}, nullptr },
        { "loop back to the start", { 0x26, 0x11, 0xFB, 0xFF, 0xFF, 0x47 }, 1, 1, {}, nullptr },
        { "branch into an operand", { 0x10, 0xFE, 0xFF, 0xFF, 0x47 }, 1, 1, {}, "#1021" },
        { "branch past the end", { 0x10, 0x10, 0x00, 0x00, 0x47 }, 1, 1, {}, "#1021" },
        { "dead jump past the end", { 0x47, 0x10, 0x10, 0x00, 0x00 }, 1, 1, {}, nullptr },
        { "stack underflow", { 0x29, 0x47 }, 1, 1, {}, "#1024" },
        { "stack overflow", { 0x26, 0x26, 0x47 }, 1, 1, {}, "#1023" },
        { "register out of range", { 0x62, 0x05, 0x29, 0x47 }, 1, 1, {}, "#1025" },
        { "constant pool index out of range", { 0x2C, 0x09, 0x29, 0x47 }, 1, 1, {}, "#1032" },
        { "falls off the end", { 0x26, 0x29 }, 1, 1, {}, "#1020" },
        { "illegal opcode", { 0xFF, 0x47 }, 1, 1, {}, "#1011" },
        { "scope underflow", { 0x1D, 0x47 }, 1, 1, {}, "#1018" },
        { "unbalanced stack at a join", { 0x26, 0x11, 0x01, 0x00, 0x00, 0x26, 0x47 }, 2, 1, {}, "#1030" },
        { "handler target inside an instruction", { 0x24, 0x01, 0x29, 0x47 }, 1, 1, { { 0, 3, 1, 0 } }, "#1054" },
        { "handler range beyond the code", { 0x47 }, 1, 1, { { 0, 9, 0, 0 } }, "#1054" },
        { "handler", { 0x02, 0x47, 0x29, 0x47 }, 1, 1, { { 0, 1, 2, 0 } }, nullptr },
    };
    for (const Case& c : cases) {
        auto result = verify(c);
        if (!c.error) {
            EXPECT_TRUE(result.ok()) << c.what << ": " << (result.ok() ? "" : result.error().message);
        } else {
            ASSERT_FALSE(result.ok()) << c.what;
            EXPECT_NE(result.error().message.find(c.error), std::string::npos) << c.what << ": " << result.error().message;
        }
    }
}

TEST(Verifier, BranchTargetsBecomeWordPositions)
{
    // pushtrue; iftrue +0 (to the returnvoid); returnvoid
    auto result = verify({ "", { 0x26, 0x11, 0x00, 0x00, 0x00, 0x47 }, 1, 1, {}, nullptr });
    ASSERT_TRUE(result.ok());
    const auto& w = result.value().words;
    // One word each for pushtrue, iftrue, its target and returnvoid. The relative offset 0 has
    // become the absolute word index 3, where the byte position was 5.
    ASSERT_EQ(w.size(), 4u);
    EXPECT_EQ(w[1], 0x11u);
    EXPECT_EQ(w[2], 3u);
    EXPECT_EQ(w[3], 0x47u);
}

}
}
