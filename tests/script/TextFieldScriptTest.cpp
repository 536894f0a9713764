// Text fields in a playing movie: the TextField properties scripts read and
// write, variables bound to fields in both directions, createTextField, and
// the code page of SWF 5 strings.

#include "ActionAssembler.h"
#include "SwfBuilder.h"

#include <velmora/swf/Player.h>
#include <velmora/swf/text/EditField.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

namespace velmora::test {
namespace {

// Plays movies with edit fields and checks that scripts, bound variables, typed input and the
// field on the display list agree. editText() makes the DefineEditText body (tag 37), get() and
// set() append member accesses to a block, and play() loads the movie and runs its first frame.
// Results are seen twice: as lines traced by the script and as the state of the EditField at its
// depth. Text in host.lines and from the field is UTF-8, whatever the movie's own encoding. The
// host must outlive the player.
class TraceHost final : public swf::PlayerHost {
public:
    void trace(const std::string& line) override { lines.push_back(line); }
    std::vector<std::string> lines;
};

// DefineEditText with a device font size, a variable and initial text.
std::vector<std::uint8_t> editText(std::uint16_t id, const std::string& variable, const std::string& initial,
    std::uint8_t flags1 = 0x80, std::uint8_t flags2 = 0x08)
{
    // The rectangle is in twips, so the field is 200 x 30 pixels. Optional parts of the record are
    // announced by flag bits; a caller that sets another such bit would have to write its data
    // here as well.
    BitWriter w;
    w.u16(id).rect(0, 4000, 0, 600).u8(flags1).u8(flags2);
    w.string(variable);
    // 0x80 says that initial text follows. The string must be left out when the bit is clear, or
    // the record would not match its flags.
    if (flags1 & 0x80)
        w.string(initial);
    return w.take();
}

ActionAssembler& get(ActionAssembler& a, const std::string& object, const std::string& member)
{
    return a.push(object).op(0x1C).push(member).op(0x4E);
}

// Writes string values only; tests that need a boolean push the same sequence by hand. SetMember
// takes all three values and leaves nothing on the stack.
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
    // Nothing is traced after this in the first frame; the second frame checks that the field has
    // picked the value up.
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
    // CallMethod takes the first argument from the top, so height 30 was pushed first and the name
    // last, followed by the count 6 and the object.
    a.push("createTextField").op(0x52).trace();
    set(a, "made", "text", "abc");
    get(a, "made", "length").trace();
    get(a, "made", "_x").trace();
    get(a, "made", "autoSize").trace();
    set(a, "made", "autoSize", "left");
    get(a, "made", "autoSize").trace();
    a.push("made").op(0x1C).push("border").pushBool(true).op(0x4F);
    // The html property is still false, so the markup is kept as plain characters: text reads back
    // "<b>x</b>y", tags included.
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
    // Script depths are shifted in the player's display list: depth 5, which getDepth reports, is
    // stored under scriptDepthOffset + 5.
    const auto& made = player->displayList().at(swf::scriptDepthOffset + 5);
    ASSERT_TRUE(made.field);
    EXPECT_TRUE(made.field->settings().border);
    EXPECT_GT(made.field->textWidth(), 0);
}

// A SWF 5 movie with Big5 text in an HTML field and in a script that fills
// a bound field; VELMORA_TEXT_DEMO_DIR keeps a copy to play in the player.
SwfBuilder big5Movie()
{
    // "中文測試" and "繁體中文" in Big5.
    const std::string title = "\xa4\xa4\xa4\xe5\xb4\xfa\xb8\xd5";
    // Four characters of two bytes each. The second byte may fall in the ASCII range, as 0x63 does
    // here, which is also the letter c, so the text has to be decoded in pairs rather than byte by
    // byte.
    const std::string greeting = "\xc1\x63\xc5\xe9\xa4\xa4\xa4\xe5";
    SwfBuilder movie(5);
    movie.tag(9, { 0xff, 0xff, 0xff });
    BitWriter w;
    w.u16(1).rect(200, 7800, 200, 1400).u8(0x80).u8(0x0a); // HTML, border
    w.string("").string("<p><font size=\"36\">" + title + " SWF 5</font></p>");
    movie.tag(37, w.take());
    BitWriter v;
    v.u16(2).rect(200, 7800, 1800, 2600).u8(0x80).u8(0x08); // border, bound to "message"
    v.string("message").string("");
    movie.tag(37, v.take());
    movie.place(1, 1, false, -1, "title");
    movie.place(2, 2, false, -1, "line");
    ActionAssembler a;
    // The raw Big5 bytes are used twice, once through the variable into the bound field and once
    // straight to trace, so both ways out of the script can be checked.
    a.push("message").push(greeting).op(0x1D).trace(greeting).end();
    movie.tag(12, a.take()).showFrame().end();
    return movie;
}

TEST(TextFieldScripts, OldMoviesReadTheirStringsInTheChosenCodePage)
{
    // Must be set before play(), which loads the movie and runs its script. It is cleared before
    // the ASSERT, so a failed load doesn't leave it set for later tests.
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
    // The two bytes a4 a4 come out as the three UTF-8 bytes of a single character.
    EXPECT_EQ(host.lines, (std::vector<std::string> { "\xe4\xb8\xad" }));
    EXPECT_EQ(player->displayList().at(1).field->text(), "\xe4\xb8\xad\xe6\x96\x87");
}

TEST(TextFieldScripts, ABig5MovieShowsItsTextUnderATraditionalChineseLocale)
{
    // This test names no code page itself; the Big5 choice has to come from the locale.
    setenv("LC_ALL", "zh_TW.UTF-8", 1);
    SwfBuilder movie = big5Movie();
    if (const char* dir = std::getenv("VELMORA_TEXT_DEMO_DIR")) {
        auto bytes = movie.fws();
        std::string path = std::string(dir) + "/big5-swf5.swf";
        // If the file can't be opened, the copy is skipped and the test goes on.
        if (FILE* f = std::fopen(path.c_str(), "wb")) {
            std::fwrite(bytes.data(), 1, bytes.size(), f);
            std::fclose(f);
        }
    }
    TraceHost host;
    auto player = play(movie, host);
    unsetenv("LC_ALL");
    ASSERT_TRUE(player);
    EXPECT_EQ(host.lines, (std::vector<std::string> { "\xe7\xb9\x81\xe9\xab\x94\xe4\xb8\xad\xe6\x96\x87" }));
    EXPECT_EQ(player->displayList().at(1).field->text(), "\xe4\xb8\xad\xe6\x96\x87\xe6\xb8\xac\xe8\xa9\xa6 SWF 5");
    EXPECT_EQ(player->displayList().at(2).field->text(), "\xe7\xb9\x81\xe9\xab\x94\xe4\xb8\xad\xe6\x96\x87");
}

TEST(TextFieldScripts, TypingIntoAnInputFieldReachesItsVariableAndOnChanged)
{
    SwfBuilder movie(6);
    // An input field (not read-only) bound to "typed", with a border.
    movie.tag(37, editText(1, "typed", "", 0x00, 0x08));
    movie.place(1, 1, false, -1, "field");
    ActionAssembler a;
    // field.onChanged = function() { trace("changed " + typed); }
    ActionAssembler body;
    // Reads the variable rather than the field, so the traced lines show that the variable is up
    // to date before onChanged is called.
    body.push("changed ").push("typed").op(0x1C).op(0x47).trace().end();
    a.push("field").op(0x1C).push("onChanged").function("", {}, body.take()).op(0x4F);
    a.op(0x07).end(); // stop
    movie.tag(12, a.take()).showFrame().end();

    TraceHost host;
    auto player = play(movie, host);
    ASSERT_TRUE(player);
    player->advance();
    player->stageFocus(true);
    // The point is inside the 200 x 30 pixel field at the stage's corner; pressing there gives the
    // field the focus that typing needs.
    player->mouseMove(20, 10);
    player->mouseDown(swf::input::MouseButton::Left);
    player->mouseUp(swf::input::MouseButton::Left);
    // Two characters in one call bring one onChanged, with both already in place.
    player->textInput(U"h\u4e2d");
    swf::input::KeyEvent backspace;
    backspace.code = swf::input::KeyCode::Backspace;
    player->keyDown(backspace);
    player->keyUp(backspace);
    // Backspace took away the whole Chinese character, not one byte of its UTF-8 form, so this
    // letter lands right after the h.
    player->textInput(U"i");
    player->advance();
    const auto& field = *player->displayList().at(1).field;
    EXPECT_EQ(field.text(), "hi");
    EXPECT_TRUE(field.focused());
    EXPECT_EQ(host.lines, (std::vector<std::string> { "changed h\xe4\xb8\xad", "changed h", "changed hi" }));
}

// Selection.method(args...), its result traced.
void traceSelection(ActionAssembler& a, const std::string& method, const std::vector<std::string>& args = {},
    const std::vector<double>& numbers = {})
{
    // Arguments go on the stack last first. Numbers are pushed before the strings, so in the call
    // the strings come first: args {"a"} with numbers {1, 2} means method("a", 1, 2).
    for (auto it = numbers.rbegin(); it != numbers.rend(); ++it)
        a.push(*it);
    for (auto it = args.rbegin(); it != args.rend(); ++it)
        a.push(*it);
    a.push(static_cast<double>(args.size() + numbers.size())).push("Selection").op(0x1C).push(method).op(0x52).trace();
}

TEST(TextFieldScripts, SelectionWorksOnTheFocusedField)
{
    SwfBuilder movie(6);
    movie.tag(37, editText(1, "", "hello", 0x80, 0x08));
    movie.place(1, 1, false, -1, "field");
    ActionAssembler a;
    traceSelection(a, "getBeginIndex"); // nothing focused
    traceSelection(a, "setFocus", { "field" });
    traceSelection(a, "getFocus");
    traceSelection(a, "setSelection", {}, { 1, 4 });
    traceSelection(a, "getBeginIndex");
    traceSelection(a, "getEndIndex");
    traceSelection(a, "getCaretIndex");
    traceSelection(a, "setSelection", {}, { 9, -2 }); // clamped, and the caret first
    traceSelection(a, "getBeginIndex");
    traceSelection(a, "getEndIndex");
    traceSelection(a, "getCaretIndex");
    traceSelection(a, "setFocus", { "nowhere" });
    // traceSelection() can't pass null, so this setFocus call is written out; null takes the focus
    // away and the call returns true.
    a.pushNull();
    a.push(1.0).push("Selection").op(0x1C).push("setFocus").op(0x52).trace();
    traceSelection(a, "getFocus");
    traceSelection(a, "getCaretIndex");
    a.op(0x07).end();
    movie.tag(12, a.take()).showFrame().end();

    TraceHost host;
    auto player = play(movie, host);
    ASSERT_TRUE(player);
    player->advance();
    // After setSelection(1, 4) the caret is at the second argument, 4. For (9, -2) both ends are
    // clamped to the five letters of "hello", giving 5 and 0: begin is the smaller, end the
    // larger, and the caret again follows the second argument, 0. Without a focused field the
    // indexes are -1.
    EXPECT_EQ(host.lines,
        (std::vector<std::string> { "-1", "true", "_level0.field", "undefined", "1", "4", "4", "undefined", "0", "5", "0",
            "false", "true", "null", "-1" }));
    const auto& field = *player->displayList().at(1).field;
    EXPECT_FALSE(field.focused());
}

}
}
