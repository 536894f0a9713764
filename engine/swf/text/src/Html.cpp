#include <velmora/swf/text/Html.h>
#include <velmora/swf/text/Utf8.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace velmora::swf::text {

namespace {

std::string lower(std::string_view s)
{
    std::string out(s);
    // tolower is undefined for negative arguments, and the bytes of a multi-byte UTF-8 character
    // can be negative as char, hence the cast.
    for (char& c : out)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// The no-break space is not in this set, so text that uses it keeps its spacing when whitespace is
// condensed.
bool isSpace(char32_t c)
{
    return c == U' ' || c == U'\t' || c == U'\n' || c == U'\r';
}

// Attributes of a tag, names in lower case. Values may be quoted with
// either quote or bare.
std::map<std::string, std::string> attributes(std::string_view tag)
{
    std::map<std::string, std::string> out;
    std::size_t i = 0;
    // The tag name comes first in the text and is skipped; the caller has already read it.
    while (i < tag.size() && !std::isspace(static_cast<unsigned char>(tag[i])))
        ++i;
    while (i < tag.size()) {
        // Slashes are skipped with the blanks so that the one in a self-closing tag does not
        // become an attribute name.
        while (i < tag.size() && (std::isspace(static_cast<unsigned char>(tag[i])) || tag[i] == '/'))
            ++i;
        std::size_t nameStart = i;
        while (i < tag.size() && tag[i] != '=' && !std::isspace(static_cast<unsigned char>(tag[i])))
            ++i;
        std::string name = lower(tag.substr(nameStart, i - nameStart));
        while (i < tag.size() && std::isspace(static_cast<unsigned char>(tag[i])))
            ++i;
        // Stays empty for an attribute without '=', which is still entered in the map.
        std::string value;
        if (i < tag.size() && tag[i] == '=') {
            ++i;
            while (i < tag.size() && std::isspace(static_cast<unsigned char>(tag[i])))
                ++i;
            // A quoted value may hold blanks and runs to the matching quote, or to the end of the
            // tag when that quote is absent. A bare value stops at the first blank.
            if (i < tag.size() && (tag[i] == '"' || tag[i] == '\'')) {
                char quote = tag[i++];
                std::size_t end = tag.find(quote, i);
                if (end == std::string_view::npos)
                    end = tag.size();
                value = std::string(tag.substr(i, end - i));
                // This can step one past the end when the quote was not closed; each later read
                // tests i against the size first.
                i = end + 1;
            } else {
                std::size_t start = i;
                while (i < tag.size() && !std::isspace(static_cast<unsigned char>(tag[i])))
                    ++i;
                value = std::string(tag.substr(start, i - start));
            }
        }
        // A stray '=' gives an empty name, and its value is read but dropped. emplace keeps an
        // existing entry, so the first of two attributes with the same name wins.
        if (!name.empty())
            out.emplace(std::move(name), decodeEntities(value));
    }
    return out;
}

std::optional<std::uint32_t> parseColor(std::string_view text)
{
    // '#', any spaces or tabs, then hex digits up to the first other
    // character; the last six digits count. No digit at all is no colour.
    if (text.empty() || text[0] != '#')
        return std::nullopt;
    std::size_t i = 1;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t'))
        ++i;
    std::uint32_t v = 0;
    std::size_t digits = 0;
    for (; i < text.size() && std::isxdigit(static_cast<unsigned char>(text[i])); ++i, ++digits) {
        char c = static_cast<char>(std::tolower(static_cast<unsigned char>(text[i])));
        v = ((v << 4) | static_cast<std::uint32_t>(c <= '9' ? c - '0' : c - 'a' + 10)) & 0xffffff;
    }
    if (digits == 0)
        return std::nullopt;
    return v;
}

// Matches without regard to case. An unknown word gives nullopt, which lets callers tell "not
// given" from an explicit left alignment.
std::optional<TextAlign> parseAlign(const std::string& value)
{
    std::string v = lower(value);
    if (v == "left")
        return TextAlign::Left;
    if (v == "right")
        return TextAlign::Right;
    if (v == "center")
        return TextAlign::Center;
    if (v == "justify")
        return TextAlign::Justify;
    return std::nullopt;
}

// Reads the leading number and ignores what follows, so "12px" gives 12; text with no number at
// the start gives 0.
double number(const std::string& s)
{
    return std::atof(s.c_str());
}

class HtmlReader {
public:
    HtmlReader(const TextFormat& base, StyledText& out, Whitespace ws, const StyleSheet* styles)
        : m_out(out)
        , m_whitespace(ws)
        , m_styles(styles)
    {
        // The bottom entry has an empty name and pop() never reaches it, so current() has a format
        // to return even after surplus closing tags.
        m_stack.push_back({ "", base });
    }

    void read(std::string_view html)
    {
        std::size_t i = 0;
        while (i < html.size()) {
            if (html[i] == '<') {
                std::size_t end = html.find('>', i);
                if (end == std::string_view::npos)
                    break; // an unfinished tag ends the text
                tag(html.substr(i + 1, end - i - 1));
                i = end + 1;
                continue;
            }
            // Text runs up to the next '<' or to the end of the input.
            std::size_t next = html.find('<', i);
            if (next == std::string_view::npos)
                next = html.size();
            // Entities are decoded only after the text has been cut at '<', so an escaped
            // less-than sign comes out as a character and cannot open a tag.
            characters(decodeUtf8(decodeEntities(html.substr(i, next - i))));
            i = next;
        }
    }

    // The format in force where the markup ends, inside any tags left open.
    const TextFormat& endFormat() const { return current(); }

private:
    struct Open {
        std::string name;
        TextFormat format;
    };

    const TextFormat& current() const { return m_stack.back().format; }

    // When condensing, a run of blanks becomes one space: "a", blank, newline, blank, "b" gives "a
    // b". m_lastSpace lives in the object because one run can be split over several calls by tags
    // in between.
    void characters(const std::u32string& text)
    {
        for (char32_t c : text) {
            if (m_whitespace == Whitespace::Condense) {
                if (isSpace(c)) {
                    if (m_lastSpace)
                        continue;
                    c = U' ';
                    m_lastSpace = true;
                } else {
                    m_lastSpace = false;
                }
            } else if (c == U'\n') {
                // Without condensing, newlines are kept but stored as '\r', the paragraph
                // separator writeHtml splits on.
                c = U'\r';
            }
            m_out.append(c, current());
        }
    }

    void lineBreak()
    {
        m_out.append(U'\r', current());
        // A break counts as a blank, so when condensing, blanks that follow it are dropped and do
        // not indent the new line.
        m_lastSpace = true;
    }

    // Beyond the depth limit the tag is not recorded and its text keeps the format of the
    // enclosing one, which bounds the memory deeply nested input can take.
    void push(std::string name, TextFormat format)
    {
        constexpr std::size_t maxDepth = 256;
        if (m_stack.size() >= maxDepth)
            return;
        m_stack.push_back({ std::move(name), std::move(format) });
    }

    // Closes the innermost open tag of this name along with all those opened inside it. With b
    // open and i inside it, closing b ends both. A name that is not open changes nothing.
    void pop(const std::string& name)
    {
        // The loop ends at index 1, which protects the base format at index 0.
        for (std::size_t i = m_stack.size(); i-- > 1;) {
            if (m_stack[i].name == name) {
                m_stack.resize(i);
                return;
            }
        }
    }

    // Applies the rule for the tag name first and the one for its class second, so the class wins
    // where both set a member. Class rules are looked up with a leading dot and in lower case, the
    // form in which parseCss stores a selector such as ".Note".
    void applyClass(TextFormat& format, const std::string& tagName, const std::map<std::string, std::string>& attrs)
    {
        if (!m_styles)
            return;
        if (auto it = m_styles->find(tagName); it != m_styles->end())
            format.apply(it->second);
        if (auto cls = attrs.find("class"); cls != attrs.end()) {
            if (auto it = m_styles->find("." + lower(cls->second)); it != m_styles->end())
                format.apply(it->second);
        }
    }

    // Takes the text between the angle brackets. An opening tag copies the current format, lays
    // the style rules over it, then the tag's own effect, and pushes the result; that order lets
    // an attribute override the style sheet.
    void tag(std::string_view body)
    {
        // Comments, declarations and processing instructions leave no trace in the text.
        if (body.empty() || body[0] == '!' || body[0] == '?')
            return;
        bool closing = body[0] == '/';
        if (closing)
            body.remove_prefix(1);
        std::size_t nameEnd = 0;
        while (nameEnd < body.size() && !std::isspace(static_cast<unsigned char>(body[nameEnd])) && body[nameEnd] != '/')
            ++nameEnd;
        std::string name = lower(body.substr(0, nameEnd));
        bool selfClosing = !body.empty() && body.back() == '/';
        if (closing) {
            if (name == "p" || name == "li") {
                // The pop comes before the break so that the '\r' gets the format outside the
                // paragraph. The break is added even when no such tag was open.
                pop(name);
                lineBreak();
            } else {
                pop(name);
            }
            return;
        }
        // Breaks have no content, so nothing is pushed for them.
        if (name == "br" || name == "sbr") {
            lineBreak();
            return;
        }
        auto attrs = attributes(body);
        TextFormat format = current();
        applyClass(format, name, attrs);
        if (name == "p") {
            if (auto a = attrs.find("align"); a != attrs.end())
                if (auto align = parseAlign(a->second))
                    format.align = align;
        } else if (name == "b") {
            format.bold = true;
        } else if (name == "i") {
            format.italic = true;
        } else if (name == "u") {
            format.underline = true;
        } else if (name == "li") {
            format.bullet = true;
        } else if (name == "a") {
            if (auto a = attrs.find("href"); a != attrs.end())
                format.url = a->second;
            if (auto a = attrs.find("target"); a != attrs.end())
                format.target = a->second;
        } else if (name == "font") {
            fontTag(format, attrs);
        } else if (name == "textformat") {
            textFormatTag(format, attrs);
        } else if (name != "span") {
            return; // unknown tags are dropped, their text kept
        }
        // A self-closed tag encloses no text, so its format is discarded; pushing it would affect
        // everything after it.
        if (!selfClosing)
            push(name, std::move(format));
    }

    // An absent or unusable face, size or color leaves the inherited member alone.
    static void fontTag(TextFormat& format, const std::map<std::string, std::string>& attrs)
    {
        if (auto a = attrs.find("face"); a != attrs.end() && !a->second.empty())
            format.font = a->second;
        if (auto a = attrs.find("size"); a != attrs.end() && !a->second.empty()) {
            double points = number(a->second);
            double base = format.size.value_or(12);
            // A sign makes the size relative to the inherited one, or to 12 if none is set: "+2"
            // on 12 gives 14.
            if (a->second[0] == '+' || a->second[0] == '-')
                points = base + points;
            // Sizes of zero or less are ignored, so "-20" on 12 gives -8 and the size stays 12.
            // Large ones are capped at 2000.
            if (points > 0)
                format.size = std::min(points, 2000.0);
        }
        if (auto a = attrs.find("color"); a != attrs.end())
            if (auto color = parseColor(a->second))
                format.color = color;
        if (auto a = attrs.find("letterspacing"); a != attrs.end())
            format.letterSpacing = number(a->second);
        // Any number other than 0 turns kerning on; text that is not a number reads as 0 and turns
        // it off.
        if (auto a = attrs.find("kerning"); a != attrs.end())
            format.kerning = number(a->second) != 0;
    }

    static void textFormatTag(TextFormat& format, const std::map<std::string, std::string>& attrs)
    {
        // A margin attribute that is absent leaves its member as inherited, while one that is
        // present replaces it even with 0.
        auto set = [&](const char* name, std::optional<double>& member) {
            if (auto a = attrs.find(name); a != attrs.end())
                member = number(a->second);
        };
        set("leftmargin", format.leftMargin);
        set("rightmargin", format.rightMargin);
        set("indent", format.indent);
        set("blockindent", format.blockIndent);
        set("leading", format.leading);
        if (auto a = attrs.find("tabstops"); a != attrs.end()) {
            std::vector<double> stops;
            std::size_t start = 0;
            // An empty piece between commas counts as 0, so "10,,30" gives 10, 0, 30. A trailing
            // comma adds nothing, and the list stops at 1000 stops.
            while (start < a->second.size() && stops.size() < 1000) {
                std::size_t comma = a->second.find(',', start);
                if (comma == std::string::npos)
                    comma = a->second.size();
                stops.push_back(number(a->second.substr(start, comma - start)));
                start = comma + 1;
            }
            // An empty attribute stores an empty list, which clears inherited stops.
            format.tabStops = std::move(stops);
        }
    }

    StyledText& m_out;
    Whitespace m_whitespace;
    const StyleSheet* m_styles;
    std::vector<Open> m_stack;
    // True when the last thing written was a blank or a break, so the next blank is dropped. It
    // starts as false, so one leading space is kept.
    bool m_lastSpace { false };
};

// Whole numbers are written without a decimal point, 12 as "12"; others get six significant
// digits, so 12.3456789 becomes "12.3457".
std::string numberText(double v)
{
    // The bounds keep the cast to long long in range; infinity equals its own floor and would
    // otherwise get through.
    if (std::isfinite(v) && v == std::floor(v) && std::fabs(v) < 1e15)
        return std::to_string(static_cast<long long>(v));
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%g", v);
    return buffer;
}

const char* alignName(TextAlign align)
{
    switch (align) {
    case TextAlign::Right:
        return "RIGHT";
    case TextAlign::Center:
        return "CENTER";
    case TextAlign::Justify:
        return "JUSTIFY";
    default:
        return "LEFT";
    }
}

// The mask holds the output to six digits, with zeros in front: 0xFF becomes "#0000FF".
std::string colorText(std::uint32_t color)
{
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "#%06X", color & 0xffffff);
    return buffer;
}

}

// Decodes in a single pass, so an escaped ampersand followed by "lt;" stays as text and is not
// decoded again. Whatever is not recognized is copied as it stands, ampersand included.
std::string decodeEntities(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        if (text[i] != '&') {
            out += text[i++];
            continue;
        }
        std::size_t semi = text.find(';', i);
        // The semicolon must come within 10 characters. That leaves 9 for the name, enough for the
        // highest code point as "#1114111" or "#x10ffff", and keeps a lone ampersand from claiming
        // distant text.
        if (semi == std::string_view::npos || semi - i > 10) {
            out += text[i++];
            continue;
        }
        // Lower case makes names match in any case and also reduces the hexadecimal marker to 'x'.
        std::string name = lower(text.substr(i + 1, semi - i - 1));
        static const std::pair<const char*, const char*> named[] = { { "amp", "&" }, { "lt", "<" }, { "gt", ">" },
            { "quot", "\"" }, { "apos", "'" }, { "nbsp", "\xc2\xa0" } };
        bool done = false;
        for (const auto& [entity, value] : named) {
            if (name == entity) {
                out += value;
                done = true;
                break;
            }
        }
        if (!done && name.size() > 1 && name[0] == '#') {
            char* end = nullptr;
            unsigned long code = name[1] == 'x' ? std::strtoul(name.c_str() + 2, &end, 16) : std::strtoul(name.c_str() + 1, &end, 10);
            // The number must fill the whole name and lie within the Unicode range. Zero is
            // refused, which also covers a marker with no digits after it.
            if (end && *end == '\0' && code > 0 && code <= 0x10ffff) {
                appendUtf8(out, static_cast<char32_t>(code));
                done = true;
            }
        }
        if (!done) {
            // Only the ampersand is copied here; the scan resumes right behind it, so an entity
            // that starts later is still found.
            out += text[i++];
            continue;
        }
        i = semi + 1;
    }
    return out;
}

// Quotes are escaped too, which makes the result usable inside attribute values as well as between
// tags.
std::string escapeHtml(std::u32string_view text)
{
    std::string out;
    for (char32_t c : text) {
        switch (c) {
        case U'<':
            out += "&lt;";
            break;
        case U'>':
            out += "&gt;";
            break;
        case U'&':
            out += "&amp;";
            break;
        case U'"':
            out += "&quot;";
            break;
        case U'\'':
            out += "&apos;";
            break;
        default:
            appendUtf8(out, c);
        }
    }
    return out;
}

namespace {

// What a <FONT> tag says of a run.
struct FontAttributes {
    std::string face;
    double size = 12;
    std::uint32_t color = 0;
    double letterSpacing = 0;
    bool kerning = false;
    bool operator==(const FontAttributes&) const = default;
};

FontAttributes fontAttributes(const TextFormat& f)
{
    return { f.font.value_or(""), f.size.value_or(12), f.color.value_or(0), f.letterSpacing.value_or(0), f.kerning.value_or(false) };
}

// The attributes of `f` that differ from `base` (all of them with no base),
// in the order FACE, SIZE, COLOR, LETTERSPACING, KERNING.
std::string fontTagText(const FontAttributes& f, const FontAttributes* base, HtmlDialect dialect)
{
    std::string out = "<FONT";
    if (!base || base->face != f.face)
        out += " FACE=\"" + escapeHtml(decodeUtf8(f.face)) + "\"";
    if (!base || base->size != f.size)
        out += " SIZE=\"" + numberText(f.size) + "\"";
    if (!base || base->color != f.color)
        out += " COLOR=\"" + colorText(f.color) + "\"";
    if (dialect == HtmlDialect::Swf8) {
        if (!base || base->letterSpacing != f.letterSpacing)
            out += " LETTERSPACING=\"" + numberText(f.letterSpacing) + "\"";
        if (!base || base->kerning != f.kerning)
            out += std::string(" KERNING=\"") + (f.kerning ? "1" : "0") + "\"";
    }
    return out + ">";
}

// The runs of one paragraph. The first run's font is written in full; a
// later run whose font differs opens a <FONT> inside the current one naming
// only what changed, and a run whose font matches an enclosing one closes
// back to it. <A>, <B>, <I>, <U> sit inside the innermost <FONT> and stay
// open over runs that keep them.
void writeRuns(std::string& out, const StyledText& styled, std::size_t i, std::size_t end, HtmlDialect dialect)
{
    const std::u32string& text = styled.text();
    std::vector<FontAttributes> fonts;
    std::vector<std::string> styles; // the open style tags, outermost first
    auto closeStyles = [&](std::size_t keep) {
        while (styles.size() > keep) {
            const std::string& open = styles.back();
            out += open.rfind("<A ", 0) == 0 ? std::string("</A>") : "</" + open.substr(1);
            styles.pop_back();
        }
    };
    while (i < end) {
        const TextFormat& f = styled.formatAt(i);
        std::size_t runEnd = i + 1;
        while (runEnd < end && styled.formatAt(runEnd) == f)
            ++runEnd;
        FontAttributes font = fontAttributes(f);
        if (fonts.empty() || !(fonts.back() == font)) {
            closeStyles(0);
            auto match = std::find(fonts.begin(), fonts.end(), font);
            if (match != fonts.end()) {
                for (std::size_t n = static_cast<std::size_t>(fonts.end() - match) - 1; n > 0; --n)
                    out += "</FONT>";
                fonts.erase(match + 1, fonts.end());
            } else {
                out += fontTagText(font, fonts.empty() ? nullptr : &fonts.back(), dialect);
                fonts.push_back(font);
            }
        }
        std::vector<std::string> wanted;
        if (f.url && !f.url->empty())
            wanted.push_back("<A HREF=\"" + escapeHtml(decodeUtf8(*f.url)) + "\" TARGET=\""
                + escapeHtml(decodeUtf8(f.target.value_or(""))) + "\">");
        if (f.bold.value_or(false))
            wanted.push_back("<B>");
        if (f.italic.value_or(false))
            wanted.push_back("<I>");
        if (f.underline.value_or(false))
            wanted.push_back("<U>");
        std::size_t common = 0;
        while (common < styles.size() && common < wanted.size() && styles[common] == wanted[common])
            ++common;
        closeStyles(common);
        for (std::size_t k = common; k < wanted.size(); ++k) {
            out += wanted[k];
            styles.push_back(wanted[k]);
        }
        out += escapeHtml(std::u32string_view(text).substr(i, runEnd - i));
        i = runEnd;
    }
    closeStyles(0);
    for (std::size_t n = fonts.size(); n > 0; --n)
        out += "</FONT>";
}

}

TextFormat parseHtml(std::string_view html, const TextFormat& base, StyledText& out, Whitespace ws, const StyleSheet* styles)
{
    HtmlReader reader(base, out, ws, styles);
    reader.read(html);
    return reader.endFormat();
}

// Each paragraph as <P ALIGN> (or <LI> for bullets), wrapped in a
// <TEXTFORMAT> when it has margins, indents or leading; inside, its runs.
std::string writeHtml(const StyledText& styled, HtmlDialect dialect)
{
    std::string out;
    const std::u32string& text = styled.text();
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find(U'\r', start);
        bool last = end == std::u32string::npos;
        if (last)
            end = text.size();
        TextFormat para = styled.empty() ? TextFormat::fieldDefault()
                                         : styled.formatAt(std::min(start, styled.size() - 1));
        bool textFormat = para.leftMargin.value_or(0) != 0 || para.rightMargin.value_or(0) != 0
            || para.indent.value_or(0) != 0 || para.blockIndent.value_or(0) != 0 || para.leading.value_or(0) != 0
            || (para.tabStops && !para.tabStops->empty());
        if (textFormat) {
            out += "<TEXTFORMAT";
            auto attr = [&](const char* name, const std::optional<double>& v) {
                if (v.value_or(0) != 0)
                    out += std::string(" ") + name + "=\"" + numberText(*v) + "\"";
            };
            attr("LEFTMARGIN", para.leftMargin);
            attr("RIGHTMARGIN", para.rightMargin);
            attr("INDENT", para.indent);
            attr("BLOCKINDENT", para.blockIndent);
            attr("LEADING", para.leading);
            if (para.tabStops && !para.tabStops->empty()) {
                out += " TABSTOPS=\"";
                for (std::size_t i = 0; i < para.tabStops->size(); ++i)
                    out += (i ? "," : "") + numberText((*para.tabStops)[i]);
                out += "\"";
            }
            out += ">";
        }
        bool bullet = para.bullet.value_or(false);
        out += bullet ? "<LI>" : std::string("<P ALIGN=\"") + alignName(para.align.value_or(TextAlign::Left)) + "\">";
        std::size_t i = start;
        if (i == end) {
            // An empty paragraph still names its font.
            out += "<FONT FACE=\"" + para.font.value_or("") + "\" SIZE=\"" + numberText(para.size.value_or(12))
                + "\" COLOR=\"" + colorText(para.color.value_or(0)) + "\"";
            if (dialect == HtmlDialect::Swf8)
                out += " LETTERSPACING=\"" + numberText(para.letterSpacing.value_or(0)) + "\" KERNING=\""
                    + (para.kerning.value_or(false) ? "1" : "0") + "\"";
            out += "></FONT>";
        }
        if (i < end)
            writeRuns(out, styled, i, end, dialect);
        out += bullet ? "</LI>" : "</P>";
        if (textFormat)
            out += "</TEXTFORMAT>";
        if (last)
            break;
        start = end + 1;
    }
    return out;
}

// Merges rules into out, later values replacing earlier ones for the same selector and property.
// Returns false for a block without a closing brace or for text left after the last block; rules
// read before that point stay in out.
bool parseCss(std::string_view css, std::map<std::string, std::map<std::string, std::string>>& out)
{
    std::size_t i = 0;
    auto trim = [](std::string_view s) {
        while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front())))
            s.remove_prefix(1);
        while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back())))
            s.remove_suffix(1);
        return s;
    };
    while (i < css.size()) {
        std::size_t open = css.find('{', i);
        if (open == std::string_view::npos)
            return trim(css.substr(i)).empty();
        std::size_t close = css.find('}', open);
        if (close == std::string_view::npos)
            return false;
        std::string_view selectors = css.substr(i, open - i);
        std::map<std::string, std::string> properties;
        std::string_view body = css.substr(open + 1, close - open - 1);
        std::size_t p = 0;
        while (p < body.size()) {
            std::size_t semi = body.find(';', p);
            if (semi == std::string_view::npos)
                semi = body.size();
            std::string_view declaration = body.substr(p, semi - p);
            std::size_t colon = declaration.find(':');
            // Only the first colon separates, so a value may contain others. A declaration without
            // one is skipped.
            if (colon != std::string_view::npos) {
                std::string name = lower(trim(declaration.substr(0, colon)));
                std::string_view value = trim(declaration.substr(colon + 1));
                if (!name.empty())
                    properties[name] = std::string(value);
            }
            p = semi + 1;
        }
        std::size_t s = 0;
        // Each selector in a comma list gets its own copy of the properties: "p, .note" fills two
        // entries. Empty names are skipped, and a block without properties creates no entry.
        while (s <= selectors.size()) {
            std::size_t comma = selectors.find(',', s);
            if (comma == std::string_view::npos)
                comma = selectors.size();
            std::string name = lower(trim(selectors.substr(s, comma - s)));
            if (!name.empty())
                for (const auto& [k, v] : properties)
                    out[name][k] = v;
            s = comma + 1;
        }
        i = close + 1;
    }
    return true;
}

// Sets only members whose property is present, so the result can be laid over another format with
// apply(). Unknown properties are ignored.
TextFormat formatFromCss(const std::map<std::string, std::string>& properties)
{
    TextFormat f;
    for (const auto& [name, raw] : properties) {
        std::string value = raw;
        // Strips one pair of matching quotes around the whole value; the length test keeps a lone
        // quote from counting as both ends.
        if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
            value = value.substr(1, value.size() - 2);
        std::string v = lower(value);
        if (name == "color") {
            f.color = parseColor(value);
        } else if (name == "font-family") {
            // Only the first font of a list is used, and the generic family names are mapped to
            // names that begin with an underscore.
            std::string first = value.substr(0, value.find(','));
            if (first == "sans-serif")
                first = "_sans";
            else if (first == "serif")
                first = "_serif";
            else if (first == "mono" || first == "monospace")
                first = "_typewriter";
            f.font = first;
        } else if (name == "font-size") {
            double size = number(value);
            if (size > 0)
                f.size = size;
        } else if (name == "font-weight") {
            // Any other value stores false, not unset, so such a rule switches off inherited bold.
            // Style, decoration and kerning below work the same way.
            f.bold = v == "bold";
        } else if (name == "font-style") {
            f.italic = v == "italic";
        } else if (name == "text-decoration") {
            f.underline = v == "underline";
        } else if (name == "text-align") {
            // An unknown alignment leaves the member unset, so the inherited one stays.
            f.align = parseAlign(value);
        } else if (name == "margin-left") {
            f.leftMargin = number(value);
        } else if (name == "margin-right") {
            f.rightMargin = number(value);
        } else if (name == "text-indent") {
            f.indent = number(value);
        } else if (name == "letter-spacing") {
            f.letterSpacing = number(value);
        } else if (name == "kerning") {
            f.kerning = v == "true";
        }
    }
    return f;
}

}
