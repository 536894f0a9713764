/*
 * Feeds the ABC parser one good file and many damaged ones. sample() builds the good file, whose
 * contents the first test checks; the others shorten it, overwrite its bytes or spell out a bad
 * file by hand, and expect an error result.
 */
#include "AbcBuilder.h"

#include <velmora/swf/avm2/AbcParser.h>

#include <gtest/gtest.h>

namespace velmora::swf::avm2 {
namespace {

std::vector<std::uint8_t> sample()
{
    test::AbcBuilder b;
    std::uint32_t trace = b.name("trace");
    b.integer(7);
    b.method();
    // The body calls trace(5): getlocal0, pushscope, findpropstrict, pushbyte, callpropvoid,
    // returnvoid. With one-byte indexes that makes the ten bytes counted in the first test.
    std::vector<std::uint8_t> code { 0xD0, 0x30, 0x5D };
    test::AbcBuilder::u30(code, trace);
    code.push_back(0x24);
    code.push_back(5);
    code.push_back(0x4F);
    test::AbcBuilder::u30(code, trace);
    code.push_back(1);
    code.push_back(0x47);
    b.body({ 0, 4, 1, 0, 2, code, {} });
    return b.bytes();
}

TEST(AbcParser, ReadsPoolsMethodsScriptsAndBodies)
{
    auto parsed = parseAbc(sample());
    ASSERT_TRUE(parsed.ok()) << parsed.error().message;
    const AbcFile& f = parsed.value();
    EXPECT_EQ(f.majorVersion, 46);
    EXPECT_EQ(f.strings.at(1), "trace");
    EXPECT_EQ(f.ints.at(1), 7);
    // The reserved entry 0 and "trace".
    ASSERT_EQ(f.multinames.size(), 2u);
    EXPECT_EQ(f.multinames[1].kind, MultinameKind::QName);
    ASSERT_EQ(f.methods.size(), 1u);
    EXPECT_EQ(f.methods[0].body, 0);
    ASSERT_EQ(f.scripts.size(), 1u);
    ASSERT_EQ(f.bodies.size(), 1u);
    EXPECT_EQ(f.bodies[0].code.size(), 10u);
}

TEST(AbcParser, EveryTruncationIsAnError)
{
    auto bytes = sample();
    // Starts with empty input and stops one byte short of the whole file.
    for (std::size_t n = 0; n < bytes.size(); ++n) {
        std::vector<std::uint8_t> cut(bytes.begin(), bytes.begin() + std::ptrdiff_t(n));
        EXPECT_FALSE(parseAbc(cut).ok()) << "cut at " << n;
    }
}

TEST(AbcParser, RefusesIndexesOutsideTheirPools)
{
    // Flip one byte at a time to a large index: whatever it lands on either
    // still makes sense or fails cleanly; a few positions must fail.
    auto bytes = sample();
    int failures = 0;
    // Starts behind the four version bytes. 0x7E has its high bit clear, so in a number it still
    // ends the number there.
    for (std::size_t i = 4; i < bytes.size(); ++i) {
        auto changed = bytes;
        changed[i] = 0x7E;
        if (!parseAbc(changed).ok())
            ++failures;
    }
    EXPECT_GT(failures, 10);
    // A multiname naming string 9 of a pool of 2.
    std::vector<std::uint8_t> bad { 16, 0, 46, 0, 0, 0, 0, 2, 1, 'a', 2, 0x16, 0, 0, 2, 0x07, 1, 9 };
    auto parsed = parseAbc(bad);
    ASSERT_FALSE(parsed.ok());
    EXPECT_NE(parsed.error().message.find("string index 9"), std::string::npos);
}

TEST(AbcParser, RefusesCountsLargerThanTheData)
{
    // 1,000,000 strings announced in a file of a few bytes.
    std::vector<std::uint8_t> bytes { 16, 0, 46, 0, 0, 0, 0, 0xC0, 0x84, 0x3D };
    // The last three bytes decode as 64 + 4 * 128 + 61 * 16384 = 1,000,000.
    auto parsed = parseAbc(bytes);
    ASSERT_FALSE(parsed.ok());
    EXPECT_NE(parsed.error().message.find("count"), std::string::npos);
}

}
}
