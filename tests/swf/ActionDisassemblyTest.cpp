// swfdump --actions: a movie built here is disassembled and a few lines
// compared; hostile streams print a marker instead of reading past the end.

#include "SwfBuilder.h"

#include <Actions.h>

#include <velmora/swf/Header.h>
#include <velmora/swf/TagStream.h>

#include <gtest/gtest.h>

using namespace velmora;
using velmora::test::BitWriter;
using velmora::test::SwfBuilder;

namespace {

std::vector<std::uint8_t> record(std::uint8_t op, const std::vector<std::uint8_t>& data)
{
    return BitWriter().u8(op).u16(static_cast<std::uint16_t>(data.size())).raw(data).take();
}

std::vector<std::uint8_t> cat(std::initializer_list<std::vector<std::uint8_t>> parts)
{
    std::vector<std::uint8_t> out;
    for (const auto& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

// Every DoAction / DoInitAction listing of a built movie.
std::string listingOf(const SwfBuilder& b)
{
    std::vector<std::uint8_t> file = b.fws();
    auto movie = swf::decodeMovie(file);
    EXPECT_TRUE(movie);
    std::string out;
    swf::TagStream tags(std::span<const std::uint8_t>(movie.value().bytes).subspan(movie.value().firstTagOffset));
    while (auto tag = tags.next())
        out += swfdump::disassembleTag(*tag, b.version(), 0);
    return out;
}

TEST(ActionDisassembly, DecodesOperandsOfABuiltMovie)
{
    auto pool = record(0x88, BitWriter().u16(2).string("trace").string("hello").take());
    auto push = record(0x96, BitWriter().u8(8).u8(1).u8(7).u32(42).u8(5).u8(1).u8(2).u8(9).u16(0).u8(8).u8(5).take());
    auto jump = record(0x99, BitWriter().u16(static_cast<std::uint16_t>(-8)).take());
    auto gotoLabel = record(0x8C, BitWriter().string("intro").take());
    auto getUrl2 = record(0x9A, { 0x82 });
    auto body = cat({ record(0x96, BitWriter().u8(4).u8(1).take()), { 0x3E } });
    auto function2 = record(0x8E,
        BitWriter().string("f").u16(1).u8(3).u8(0x05).u8(0x01).u8(1).string("x").u16(static_cast<std::uint16_t>(body.size())).take());
    auto actions = cat({ pool, push, jump, gotoLabel, getUrl2, function2, body, { 0x07, 0x00 } });

    SwfBuilder b(7);
    b.tag(12, actions).showFrame().end();
    std::string out = listingOf(b);
    EXPECT_NE(out.find("000000  ConstantPool 2 constants: 0=\"trace\", 1=\"hello\"\n"), std::string::npos) << out;
    EXPECT_NE(out.find("Push constant 1 \"hello\", integer 42, boolean true, null, constant 0 \"trace\", "
                       "constant 5 <no such constant>\n"),
        std::string::npos)
        << out;
    std::size_t jumpAt = pool.size() + push.size();
    EXPECT_NE(out.find("Jump offset -8 -> " + std::to_string(jumpAt + 5 - 8) + "\n"), std::string::npos) << out;
    EXPECT_NE(out.find("GotoLabel label \"intro\"\n"), std::string::npos) << out;
    EXPECT_NE(out.find("GetURL2 method POST load-target\n"), std::string::npos) << out;
    EXPECT_NE(out.find("DefineFunction2 \"f\" (x in r1) registers 3 flags preload-this preload-arguments preload-global body 6 bytes\n"),
        std::string::npos)
        << out;
    // The body is indented under the function, then the outer stream goes on.
    std::size_t bodyAt = jumpAt + jump.size() + gotoLabel.size() + getUrl2.size() + function2.size();
    auto offset = [](std::size_t at) {
        std::string s = std::to_string(at);
        return std::string(6 - s.size(), '0') + s;
    };
    EXPECT_NE(out.find("\n    " + offset(bodyAt) + "  Push register 1\n    " + offset(bodyAt + 5) + "  Return\n"
                  + offset(bodyAt + 6) + "  Stop\n"),
        std::string::npos)
        << out;
    EXPECT_EQ(out.find("<"), out.find("<no such constant>")) << out;
}

TEST(ActionDisassembly, HostileStreamsPrintAMarker)
{
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
        const char* marker;
    };
    std::vector<Case> cases = {
        { "record length past the end", { 0x96, 0xFF, 0xFF, 0x00, 'a' }, "<truncated: record length" },
        { "record header cut", { 0x07, 0x96, 0x01 }, "<truncated: record header" },
        { "string without its zero", { 0x8C, 0x02, 0x00, 'a', 'b' }, "<truncated: fields" },
        { "function body past the end", cat({ record(0x9B, BitWriter().string("g").u16(0).u16(0xFFFF).take()), { 0x07 } }),
            "<truncated: function body" },
        { "try blocks past the end", cat({ record(0x8F, BitWriter().u8(3).u16(1).u16(400).u16(9).string("e").take()), { 0x07 } }),
            "<truncated: catch block" },
        { "no End", { 0x06, 0x07 }, "<no End action" },
        { "constant pool count past the record", record(0x88, BitWriter().u16(60000).string("a").take()), "<truncated: fields" },
        { "empty", {}, "<no actions>" },
    };
    for (const auto& c : cases) {
        std::string out = swfdump::disassembleActions(c.bytes, 0);
        EXPECT_NE(out.find(c.marker), std::string::npos) << c.name << "\n" << out;
    }

    // Functions nested in each other, each claiming the rest of the stream.
    std::vector<std::uint8_t> nested;
    for (int i = 0; i < 200; ++i)
        nested = cat({ nested, record(0x9B, BitWriter().string("").u16(0).u16(0xFFFF).take()) });
    std::string out = swfdump::disassembleActions(nested, 0);
    EXPECT_NE(out.find("<nested too deep"), std::string::npos);
}

TEST(ActionDisassembly, ButtonAndClipEventActions)
{
    // DefineButton2: id, flags, ActionOffset, one record, the end, then a
    // last condition record (size 0) for OverUpToOverDown.
    auto record1 = BitWriter().u8(0x01).u16(1).u16(1).translate(0, 0).u8(0).u8(0).take();
    auto button = cat({ BitWriter().u16(5).u8(0).u16(static_cast<std::uint16_t>(2 + record1.size())).take(), record1,
        BitWriter().u16(0).u16(0x0004).take(), { 0x06, 0x00 } });
    SwfBuilder b(6);
    b.tag(34, button).end();
    std::string out = listingOf(b);
    EXPECT_NE(out.find("condition 0x0004 (key 0):\n  000000  Play\n  000001  End\n"), std::string::npos) << out;

    // PlaceObject2 with clip actions: a load event, then the zero flags.
    auto place = cat({ BitWriter().u8(0x81).u16(1).u16(0).u32(1).u32(1).u32(2).take(), { 0x07, 0x00 },
        BitWriter().u32(0).take() });
    SwfBuilder p(6);
    p.tag(26, place).end();
    out = listingOf(p);
    EXPECT_NE(out.find("events 0x00000001:\n  000000  Stop\n"), std::string::npos) << out;
    EXPECT_EQ(out.find("<truncated"), std::string::npos) << out;

    // A KeyPress record (key 13) whose size claims more than the tag holds.
    auto cut = cat({ BitWriter().u8(0x81).u16(1).u16(0).u32(0x00020000).u32(0x00020000).u32(50).u8(13).take(), { 0x06 } });
    SwfBuilder c(6);
    c.tag(26, cut).end();
    out = listingOf(c);
    EXPECT_NE(out.find("events 0x00020000 key 13:\n  000000  Play\n  <no End action"), std::string::npos) << out;
    EXPECT_NE(out.find("<truncated: clip action record>"), std::string::npos) << out;
}

}
