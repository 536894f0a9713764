// Field HTML: what reads into styled text and what htmlText writes back.

#include <velmora/swf/text/Html.h>
#include <velmora/swf/text/Utf8.h>

#include <gtest/gtest.h>

namespace velmora::swf::text {
namespace {

// Returns the characters alone; the formats are dropped. Whitespace is kept unless a test asks
// otherwise.
std::string plain(const std::string& html, Whitespace ws = Whitespace::Keep)
{
    StyledText out;
    parseHtml(html, TextFormat::fieldDefault(), out, ws);
    return encodeUtf8(out.text());
}

TEST(FieldHtml, KeepsTextBreaksLinesAndDecodesEntities)
{
    // Each closed paragraph and each br gives one "\r", so the text ends with a break after the
    // "d".
    EXPECT_EQ(plain("<p align=\"left\"><font face=\"Arial\">a &amp; b</font></p><p>c<br/>d</p>"), "a & b\rc\rd\r");
    // Decimal and hexadecimal references are both decoded, while a name that is not known stays as
    // written, with its ampersand and semicolon.
    EXPECT_EQ(plain("x &lt;y&gt; &quot;z&quot; &unknown; &#65;&#x42;"), "x <y> \"z\" &unknown; AB");
    // A tag that never closes ends the text rather than showing markup.
    EXPECT_EQ(plain("ok<font"), "ok");
    EXPECT_EQ(plain("<unknown>kept</unknown>"), "kept");
    EXPECT_EQ(plain("a  \n  b", Whitespace::Condense), "a b");
}

TEST(FieldHtml, TagsSetFormatsThatEndWithTheirTags)
{
    StyledText out;
    // Each element holds one letter, so an index into "rbilus" picks the format that element gave.
    parseHtml("<font face='Verdana' size='20' color='#FF0000'>r<b>b</b></font><i>i</i><a href='x.html' target='_blank'>l</a>"
              "<textformat leftmargin='5' leading='2'><u>u</u></textformat><font size='+2'>s</font>",
        TextFormat::fieldDefault(), out);
    ASSERT_EQ(encodeUtf8(out.text()), "rbilus");
    EXPECT_EQ(out.formatAt(0).font, "Verdana");
    EXPECT_EQ(out.formatAt(0).size, 20);
    EXPECT_EQ(out.formatAt(0).color, 0xff0000u);
    EXPECT_EQ(out.formatAt(0).bold, false);
    EXPECT_EQ(out.formatAt(1).bold, true);
    // The font element has closed by this letter, so the default face is back.
    EXPECT_EQ(out.formatAt(2).font, "Times New Roman");
    EXPECT_EQ(out.formatAt(2).italic, true);
    EXPECT_EQ(out.formatAt(3).url, "x.html");
    EXPECT_EQ(out.formatAt(3).target, "_blank");
    EXPECT_EQ(out.formatAt(4).underline, true);
    EXPECT_EQ(out.formatAt(4).leftMargin, 5);
    EXPECT_EQ(out.formatAt(4).leading, 2);
    // A signed size is relative: +2 on the default 12.
    EXPECT_EQ(out.formatAt(5).size, 14);
}

TEST(FieldHtml, WritesParagraphsAndRunsAndReadsThemBack)
{
    StyledText text;
    TextFormat f = TextFormat::fieldDefault();
    text.append(U"a<", f);
    f.bold = true;
    text.append(U"b\rc", f);
    EXPECT_EQ(writeHtml(text, HtmlDialect::Swf7),
        "<P ALIGN=\"LEFT\"><FONT FACE=\"Times New Roman\" SIZE=\"12\" COLOR=\"#000000\">a&lt;<B>b</B></FONT></P>"
        "<P ALIGN=\"LEFT\"><FONT FACE=\"Times New Roman\" SIZE=\"12\" COLOR=\"#000000\"><B>c</B></FONT></P>");
    StyledText back;
    parseHtml(writeHtml(text, HtmlDialect::Swf8), TextFormat::fieldDefault(), back);
    EXPECT_EQ(encodeUtf8(back.text()), "a<b\rc\r");
    EXPECT_EQ(back.formatAt(2).bold, true);
    EXPECT_EQ(back.formatAt(0).bold, false);
}

// Within a paragraph a changed font opens a <FONT> naming only what changed
// inside the current one; coming back to an enclosing font closes to it.
TEST(FieldHtml, WritesFontChangesNested)
{
    StyledText text;
    TextFormat base = TextFormat::fieldDefault();
    TextFormat grey = base, big = base;
    grey.color = 0xaaaaaa;
    big.color = 0xaaaaaa;
    big.size = 16;
    big.bold = true;
    text.append(U"a", base);
    text.append(U"b", grey);
    text.append(U"c", big);
    text.append(U"d", base);
    EXPECT_EQ(writeHtml(text, HtmlDialect::Swf8),
        "<P ALIGN=\"LEFT\"><FONT FACE=\"Times New Roman\" SIZE=\"12\" COLOR=\"#000000\" LETTERSPACING=\"0\" KERNING=\"0\">"
        "a<FONT COLOR=\"#AAAAAA\">b<FONT SIZE=\"16\"><B>c</B></FONT></FONT>d</FONT></P>");
}

// A colour is '#', optional blanks, then hex digits up to the first other
// character, of which the last six count; no digit leaves the colour as it was.
TEST(FieldHtml, ReadsFontColours)
{
    const struct {
        const char* color;
        std::uint32_t expected;
    } cases[] = {
        { "#202020", 0x202020 }, { "#2", 0x2 }, { "#abfg", 0xabf }, { "#23456789a", 0x56789a },
        { "#   234567  ", 0x234567 }, { "#2 34567", 0x2 }, { "#AbC", 0xabc }, { "#g101010", 0x123456 },
        { "# ", 0x123456 }, { " #234567", 0x123456 }, { "202020", 0x123456 },
    };
    for (const auto& c : cases) {
        TextFormat base = TextFormat::fieldDefault();
        base.color = 0x123456;
        StyledText out;
        parseHtml(std::string("<font color='") + c.color + "'>x</font>", base, out);
        EXPECT_EQ(out.formatAt(0).color, c.expected) << c.color;
    }
}

TEST(FieldHtml, StyleSheetsGiveTagsAndClassesFormats)
{
    std::map<std::string, std::map<std::string, std::string>> css;
    ASSERT_TRUE(parseCss("p { color: #00FF00; font-size: 18px } .big, h1 {font-weight:bold; font-family: serif}", css));
    // A block that is never closed makes the whole parse fail.
    EXPECT_FALSE(parseCss("p { color: red", css));
    StyleSheet sheet;
    for (const auto& [name, properties] : css)
        sheet[name] = formatFromCss(properties);
    StyledText out;
    parseHtml("<p>g<span class='big'>B</span></p>", TextFormat::fieldDefault(), out, Whitespace::Keep, &sheet);
    // The "g" has only the rule for p. The "B" also gets the class rule, where the CSS name serif
    // becomes the player's "_serif".
    EXPECT_EQ(out.formatAt(0).color, 0x00ff00u);
    EXPECT_EQ(out.formatAt(0).size, 18);
    EXPECT_EQ(out.formatAt(1).bold, true);
    EXPECT_EQ(out.formatAt(1).font, "_serif");
}

}
}
