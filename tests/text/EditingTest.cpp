// The editing model of input fields, headless: typing with restrict,
// maxChars and line rules, deleting, caret motion and selection, the
// clipboard, and layout facts that scripts read (lines, scroll).

#include <velmora/swf/text/EditField.h>

#include <gtest/gtest.h>

#include <functional>

namespace velmora::swf::text {
namespace {

using Motion = EditField::Motion;
using Extend = EditField::Extend;

// The order of the members matters: they are initialised as declared, and field is constructed
// with fonts. The Rect takes xMin, xMax, yMin, yMax.
struct Fixture {
    FontBook fonts;
    EditField field { Rect { 0, 2000, 0, 400 }, fonts };
    Fixture() { field.editSettings().type = FieldType::Input; }
};

TEST(FieldEditing, TypingFollowsTheFieldsRules)
{
    struct Case {
        const char* name;
        std::function<void(EditField::Settings&)> setup;
        const char* typed;
        const char* expected;
    };
    const Case cases[] = {
        { "plain", [](auto&) {}, "abc", "abc" },
        { "single line drops Enter", [](auto&) {}, "a\nb", "ab" },
        { "multiline keeps Enter", [](auto& s) { s.multiline = true; }, "a\nb", "a\rb" },
        { "maxChars", [](auto& s) { s.maxChars = 3; }, "abcdef", "abc" },
        { "restrict range", [](auto& s) { s.restrict = "0-9"; }, "a1b2", "12" },
        { "restrict caret excludes", [](auto& s) { s.restrict = "^aeiouAEIOU"; }, "house", "hs" },
        // A refused letter is typed in its other case when that one passes.
        { "refused letters change case", [](auto& s) { s.restrict = "^aeiou"; }, "house", "hOUsE" },
        { "a leading dash starts at 0", [](auto& s) { s.restrict = "-b"; }, "abc!", "abC!" },
        { "a lone dash allows nothing", [](auto& s) { s.restrict = "-"; }, "a-b", "" },
        { "a reversed range is its first character", [](auto& s) { s.restrict = "b-a"; }, "abB", "bb" },
        { "restrict escaped dash", [](auto& s) { s.restrict = "0-9\\-"; }, "1-2+3", "1-23" },
        { "capitals take lower case", [](auto& s) { s.restrict = "A-Z"; }, "aBc", "ABC" },
        { "control characters", [](auto&) {}, "a\x01" "b", "ab" },
        { "chinese", [](auto&) {}, "中文", "中文" },
    };
    for (const Case& c : cases) {
        Fixture f;
        c.setup(f.field.editSettings());
        f.field.insertUtf8(c.typed);
        EXPECT_EQ(f.field.text(), c.expected) << c.name;
        EXPECT_EQ(f.field.caret(), f.field.length()) << c.name;
    }
}

TEST(FieldEditing, RefusedCharactersLeaveTheSelection)
{
    Fixture f;
    f.field.setText("12");
    f.field.editSettings().restrict = "0-9";
    f.field.selectAll();
    // The check on the characters has to come before the selection is deleted. Otherwise a refused
    // "x" would empty the field and still report false.
    EXPECT_FALSE(f.field.insertUtf8("x"));
    EXPECT_EQ(f.field.text(), "12");
    EXPECT_TRUE(f.field.insertUtf8("7"));
    EXPECT_EQ(f.field.text(), "7");
}

TEST(FieldEditing, DeletingAndMovingTheCaret)
{
    Fixture f;
    f.field.insertUtf8("hello world");
    // Typing left the caret at 11. One step left puts it before the "d", so the deletion takes the
    // "l".
    f.field.move(Motion::Left, Extend::Move);
    f.field.deleteBackward(); // "hello word"
    EXPECT_EQ(f.field.text(), "hello word");
    f.field.move(Motion::LineStart, Extend::Move);
    EXPECT_EQ(f.field.caret(), 0u);
    f.field.deleteBackward(); // nothing before the start
    f.field.deleteForward();
    EXPECT_EQ(f.field.text(), "ello word");
    // From 0 the caret passes "ello" and the space after it, and stops at the start of "word".
    f.field.move(Motion::WordRight, Extend::Move);
    EXPECT_EQ(f.field.caret(), 5u);
    f.field.move(Motion::LineEnd, Extend::Select);
    EXPECT_EQ(f.field.selectedText(), "word");
    // The selection runs from 5 to 9. An ordinary step left from the caret would give 8, so 5
    // shows that the step only drops the selection.
    f.field.move(Motion::Left, Extend::Move); // collapses onto the left side
    EXPECT_EQ(f.field.caret(), 5u);
    f.field.move(Motion::TextEnd, Extend::Move);
    // Selects from the end back to 5, so the typed "X" takes the place of "word".
    f.field.move(Motion::WordLeft, Extend::Select);
    f.field.insertUtf8("X");
    EXPECT_EQ(f.field.text(), "ello X");
}

TEST(FieldEditing, ClipboardCutCopyPaste)
{
    Fixture f;
    f.field.insertUtf8("secret");
    f.field.setSelection(0, 3);
    EXPECT_EQ(f.field.selectedTextForClipboard(), "sec");
    std::string clipboard;
    EXPECT_TRUE(f.field.cut(clipboard));
    EXPECT_EQ(clipboard, "sec");
    EXPECT_EQ(f.field.text(), "ret");
    f.field.move(Motion::TextEnd, Extend::Move);
    // "ret" leaves room for two more characters, so pasting "sec" adds "se" and still counts as a
    // success.
    f.field.editSettings().maxChars = 5;
    EXPECT_TRUE(f.field.paste(clipboard));
    EXPECT_EQ(f.field.text(), "retse");
    // A password field gives nothing to the clipboard.
    f.field.editSettings().password = true;
    f.field.selectAll();
    EXPECT_EQ(f.field.selectedTextForClipboard(), "");
    // The refused cut also has to leave the text in place, or the characters would be lost without
    // reaching the clipboard.
    EXPECT_FALSE(f.field.cut(clipboard));
    EXPECT_EQ(f.field.text(), "retse");
    // A dynamic field can be copied from but not pasted into.
    f.field.editSettings().type = FieldType::Dynamic;
    EXPECT_FALSE(f.field.paste("x"));
}

TEST(FieldEditing, MouseSelectsBetweenCharacters)
{
    Fixture f;
    f.field.setText("abcdef");
    const auto& line = f.field.lines().front();
    ASSERT_EQ(line.chars.size(), 6u);
    double y = line.baseline();
    // Just inside the left edge of "b", so the caret goes before it.
    f.field.pointerDown(line.chars[1].x + 1, y, Extend::Move);
    EXPECT_EQ(f.field.caret(), 1u);
    // Just short of the right edge of "e", so the caret goes after it, to 5. With the anchor at 1
    // that selects "bcde".
    f.field.pointerDrag(line.chars[4].x + line.chars[4].advance - 1, y);
    EXPECT_EQ(f.field.selectedText(), "bcde");
    // Far left of the text counts as position 0. The anchor stays at 1, so the selection turns
    // round and holds only "a".
    f.field.pointerDrag(-500, y);
    EXPECT_EQ(f.field.selectedText(), "a");
    // Extend::Select keeps the anchor at 1 instead of starting a new selection, and a point far to
    // the right counts as the end of the text.
    f.field.pointerDown(100000, y, Extend::Select);
    EXPECT_EQ(f.field.selectedText(), "bcdef");
}

TEST(FieldEditing, MultilineScrollsToKeepTheCaretInView)
{
    Fixture f;
    f.field.editSettings().multiline = true;
    for (int i = 0; i < 6; ++i)
        f.field.insertUtf8(i ? "\nline" : "line");
    EXPECT_EQ(f.field.lines().size(), 6u);
    EXPECT_GT(f.field.maxScroll(), 1u);
    // The two count differently: scroll starts at 0 and maxScroll at 1, so a field scrolled to its
    // end has them one apart.
    EXPECT_EQ(f.field.scroll() + 1, f.field.maxScroll());
    f.field.move(Motion::TextStart, Extend::Move);
    EXPECT_EQ(f.field.scroll(), 0u);
    // The second line begins after four letters and one break, at 5.
    f.field.move(Motion::Down, Extend::Move);
    EXPECT_EQ(f.field.caret(), 5u);
    f.field.move(Motion::Up, Extend::Move);
    EXPECT_EQ(f.field.caret(), 0u);
}

TEST(FieldLayout, WrapsAtSpacesAndAutoSizes)
{
    FontBook fonts;
    EditField field(Rect { 0, 1200, 0, 400 }, fonts);
    field.editSettings().multiline = true;
    field.editSettings().wordWrap = true;
    field.setText("one two three four five six seven");
    ASSERT_GT(field.lines().size(), 1u);
    for (const auto& line : field.lines())
        EXPECT_LE(line.width, 1200 - 2 * kFieldPadding + 1) << line.begin;
    // The space stays at the end of the line it ends.
    EXPECT_EQ(field.lines()[1].begin, field.lines()[0].end);
    // The end of a line is exclusive and the next line begins there, so the last character of the
    // first line is one before it.
    EXPECT_EQ(field.styled().at(field.lines()[0].end - 1), U' ');

    EditField sized(Rect { 1000, 1100, 0, 100 }, fonts);
    sized.setText("wide text here");
    // Set after the text, so the bounds must follow a later change of settings too. Right keeps
    // xMax at 1100 and moves xMin left until the text and the padding on both sides fit.
    sized.editSettings().autoSize = AutoSize::Right;
    double width = sized.textWidth();
    EXPECT_EQ(sized.bounds().xMax, 1100);
    EXPECT_NEAR(sized.bounds().xMin, 1100 - width - 2 * kFieldPadding, 1);
    EXPECT_GT(sized.bounds().yMax, 100);
}

}
}
