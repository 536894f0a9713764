#pragma once
// The HTML of text fields: the tags and entities that fields understand
// (P, BR, FONT, B, I, U, A, LI, TEXTFORMAT, SPAN with a style sheet's
// classes) read into styled text, and styled text written back as the
// field's htmlText.

#include <velmora/swf/text/StyledText.h>

#include <map>
#include <string>

namespace velmora::swf::text {

// A style sheet's styles as formats, by selector ("p", ".heading", "a:hover").
using StyleSheet = std::map<std::string, TextFormat>;

enum class Whitespace : std::uint8_t { Keep, Condense };

// Appends the text of `html` to `out`, starting from `base`. Paragraph ends
// and <BR> become '\r'. Unknown tags are dropped; malformed input reads as
// far as it can. Gives back the format in force where the markup ends
// (inside any tags it leaves open).
TextFormat parseHtml(std::string_view html, const TextFormat& base, StyledText& out, Whitespace = Whitespace::Keep,
    const StyleSheet* styles = nullptr);

enum class HtmlDialect : std::uint8_t {
    Swf7, // FONT with FACE, SIZE, COLOR
    Swf8, // and LETTERSPACING, KERNING
};
std::string writeHtml(const StyledText&, HtmlDialect);

// Decodes the entities of plain text (&lt; &gt; &amp; &quot; &apos; &nbsp;
// and numeric ones).
std::string decodeEntities(std::string_view);
std::string escapeHtml(std::u32string_view);

// A CSS text as a field's style sheet understands it: selectors with
// color, font-family, font-size, font-weight, font-style, text-decoration,
// text-align, margin-left, margin-right, text-indent, letter-spacing,
// kerning and display. False when the text does not parse.
bool parseCss(std::string_view css, std::map<std::string, std::map<std::string, std::string>>& out);
TextFormat formatFromCss(const std::map<std::string, std::string>& properties);

}
