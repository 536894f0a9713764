// Text fields in a playing movie: the TextField properties scripts read and
// write, variables bound to fields in both directions, createTextField, and
// the code page of SWF 5 strings.

#include "ActionAssembler.h"
#include "SwfBuilder.h"

#include <velmora/swf/Player.h>
#include <velmora/swf/text/EditField.h>

#include <gtest/gtest.h>

#include <cstdlib>

namespace velmora::test {
namespace {

class TraceHost final : public swf::PlayerHost {
public:
    void trace(const std::string& line) override { lines.push_back(line); }
    std::vector<std::string> lines;
};

// DefineEditText with a device font size, a variable and initial text.
std::vector<std::uint8_t> editText(std::uint16_t id, const std::string& variable, const std::string& initial,
    std::uint8_t flags1 = 0x80, std::uint8_t flags2 = 0x08)
{
    BitWriter w;
    w.u16(id).rect(0, 4000, 0, 600).u8(flags1).u8(flags2);
    w.string(variable);
    if (flags1 & 0x80)
        w.string(initial);
    return w.take();
}

ActionAssembler& get(ActionAssembler& a, const std::string& object, const std::string& member)
{
    return a.push(object).op(0x1C).push(member).op(0x4E);
}

ActionAssembler& set(ActionAssembler& a, const std::string& object, const std::string& member, const std::string& value)
{
    return a.push(object).op(0x1C).push(member).push(value).op(0x4F);
}

std::unique_ptr<swf::Player> play(const SwfBuilder& movie, TraceHost& host)
{
    auto player = swf::Player::load(movie.fws(), &host);
    EXPECT_TRUE(player.ok());
    return player.ok() ? player.release_value() : nullptr;
}

TEST(TextFieldScripts, BoundVariablesAndFieldsFollowEachOther)
{
    SwfBuilder movie(6);
    movie.tag(37, editText(1, "greeting", "hi"));
    movie.place(1, 1, false, -1, "field");
    ActionAssembler a;
    a.push("greeting").op(0x1C).trace(); // the variable has the initial text
    get(a, "field", "text").trace();
    a.push("greeting").push("from variable").op(0x1D);
    a.end();
    movie.tag(12, a.take()).showFrame();
    ActionAssembler b;
    get(b, "field", "text").trace(); // the field showed the variable
    set(b, "field", "text", "from field");
    b.push("greeting").op(0x1C).trace(); // and the variable follows at once
    get(b, "field", "length").trace();
    b.end();
    movie.tag(12, b.take()).showFrame().end();

    TraceHost host;
    auto player = play(movie, host);
    ASSERT_TRUE(player);
    player->advance();
    EXPECT_EQ(host.lines, (std::vector<std::string> { "hi", "hi", "from variable", "from field", "10" }));
    EXPECT_EQ(player->displayList().at(1).field->text(), "from field");
}

TEST(TextFieldScripts, CreateTextFieldAndItsProperties)
{
    SwfBuilder movie(8);
    ActionAssembler a;
    // createTextField("made", 5, 10, 20, 200, 30) returns the field in SWF 8.
    a.push(30.0).push(200.0).push(20.0).push(10.0).push(5.0).push("made").pushInt(6).push("_root").op(0x1C);
    a.push("createTextField").op(0x52).trace();
    set(a, "made", "text", "abc");
    get(a, "made", "length").trace();
    get(a, "made", "_x").trace();
    get(a, "made", "autoSize").trace();
    set(a, "made", "autoSize", "left");
    get(a, "made", "autoSize").trace();
    a.push("made").op(0x1C).push("border").pushBool(true).op(0x4F);
    a.push("made").op(0x1C).push("htmlText").push("<b>x</b>y").op(0x4F);
    get(a, "made", "text").trace();
    get(a, "made", "html").trace();
    a.pushInt(0).push("made").op(0x1C).push("getDepth").op(0x52).trace();
    a.end();
    movie.tag(12, a.take()).showFrame().end();

    TraceHost host;
    auto player = play(movie, host);
    ASSERT_TRUE(player);
    EXPECT_EQ(host.lines,
        (std::vector<std::string> { "_level0.made", "3", "10", "none", "left", "<b>x</b>y", "false", "5" }));
    const auto& made = player->displayList().at(swf::kScriptDepthBase + 5);
    ASSERT_TRUE(made.field);
    EXPECT_TRUE(made.field->settings().border);
    EXPECT_GT(made.field->textWidth(), 0);
}

TEST(TextFieldScripts, OldMoviesReadTheirStringsInTheChosenCodePage)
{
    setenv("VELMORA_SWF5_CODEPAGE", "CP950", 1);
    SwfBuilder movie(5);
    movie.tag(37, editText(1, "", "\xa4\xa4\xa4\xe5")); // "中文" in Big5
    movie.place(1, 1, false, -1, "field");
    ActionAssembler a;
    a.trace("\xa4\xa4");
    a.end();
    movie.tag(12, a.take()).showFrame().end();
    TraceHost host;
    auto player = play(movie, host);
    unsetenv("VELMORA_SWF5_CODEPAGE");
    ASSERT_TRUE(player);
    EXPECT_EQ(host.lines, (std::vector<std::string> { "\xe4\xb8\xad" }));
    EXPECT_EQ(player->displayList().at(1).field->text(), "\xe4\xb8\xad\xe6\x96\x87");
}

}
}
