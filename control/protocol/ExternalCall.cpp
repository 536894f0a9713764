/*
 * Turns the text of one request into a call name with typed arguments by recursive descent over a
 * fixed shape: an invoke element, at most one arguments element in it, and a flat list of values
 * in that. One Reader is passed by reference through the parsing functions, so its position is the
 * state they share and each function starts where the one before stopped. Start tags are read
 * whole, attributes included, before their name is judged. The first error travels up through the
 * Result of each level and ends the parse. After success, numberArgument gives typed access to the
 * values.
 */
#include <velmora/control/ExternalCall.h>

#include <charconv>
#include <cmath>
#include <optional>

namespace velmora::control {

namespace {

bool isSpace(char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; }

bool isNameChar(char16_t c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'_'
        || c == u'-' || c == u'.' || c == u':';
}

// A cursor over the request text. Every read checks the end first; nothing
// recurses, so a hostile request costs time in proportion to its length.
class Reader {
public:
    explicit Reader(std::u16string_view text)
        : m_text(text)
    {
    }

    bool atEnd() const { return m_pos >= m_text.size(); }
    void skipSpace()
    {
        while (!atEnd() && isSpace(m_text[m_pos]))
            ++m_pos;
    }
    bool consume(std::u16string_view literal)
    {
        // At the end of the text substr(m_pos) is an empty view, so a non-empty literal simply
        // fails to match. It would throw if m_pos passed the size, so no step may move beyond it.
        // A failed match leaves the cursor in place, which lets callers try one literal after
        // another.
        if (m_text.substr(m_pos).substr(0, literal.size()) != literal)
            return false;
        m_pos += literal.size();
        return true;
    }
    bool peek(std::u16string_view literal) const { return m_text.substr(m_pos).substr(0, literal.size()) == literal; }

    std::u16string_view name()
    {
        std::size_t start = m_pos;
        while (!atEnd() && isNameChar(m_text[m_pos]))
            ++m_pos;
        // The view points into the request text and is empty when no name character stands at the
        // cursor; callers treat that as an error.
        return m_text.substr(start, m_pos - start);
    }

    // Reads up to the next '<' and decodes the entities on the way.
    Result<std::u16string> characterData()
    {
        std::u16string out;
        while (!atEnd() && m_text[m_pos] != u'<') {
            if (m_text[m_pos] != u'&') {
                out.push_back(m_text[m_pos++]);
                continue;
            }
            // The explicit this-> is needed because the new variable hides the member function of
            // the same name in its own initializer.
            auto entity = VELMORA_TRY(this->entity());
            out.push_back(entity);
        }
        return out;
    }

    // Reads a quoted attribute value, either quote character.
    Result<std::u16string> quoted()
    {
        if (atEnd() || (m_text[m_pos] != u'"' && m_text[m_pos] != u'\''))
            return Error::make("attribute value is not quoted");
        char16_t quote = m_text[m_pos++];
        std::u16string out;
        // Only the opening quote character ends the value, so "it's" in double quotes keeps its
        // apostrophe.
        while (!atEnd() && m_text[m_pos] != quote) {
            if (m_text[m_pos] == u'<')
                return Error::make("'<' inside an attribute value");
            if (m_text[m_pos] != u'&') {
                out.push_back(m_text[m_pos++]);
                continue;
            }
            auto entity = VELMORA_TRY(this->entity());
            out.push_back(entity);
        }
        if (atEnd())
            return Error::make("unterminated attribute value");
        ++m_pos;
        return out;
    }

private:
    Result<char16_t> entity()
    {
        static constexpr std::pair<std::u16string_view, char16_t> kEntities[] = {
            { u"&lt;", u'<' }, { u"&gt;", u'>' }, { u"&amp;", u'&' }, { u"&quot;", u'"' }, { u"&apos;", u'\'' },
        };
        // Decodes once: the cursor moves past the whole entity, so "&amp;lt;" yields the text
        // "&lt;" and not "<".
        for (auto& [text, character] : kEntities) {
            if (consume(text))
                return character;
        }
        return Error::make("unknown entity");
    }

    std::u16string_view m_text;
    std::size_t m_pos { 0 };
};

// Attributes keep their written order, and repeated names are all kept.
struct StartTag {
    std::u16string name;
    std::vector<std::pair<std::u16string, std::u16string>> attributes;
    bool empty { false }; // written as <name/>
};

// Reads "<name attr='v' ...>" or "<name .../>"; the cursor stands on '<'.
Result<StartTag> readStartTag(Reader& reader)
{
    if (!reader.consume(u"<"))
        return Error::make("expected an element");
    StartTag tag;
    tag.name = std::u16string(reader.name());
    if (tag.name.empty())
        return Error::make("element without a name");
    for (;;) {
        reader.skipSpace();
        if (reader.consume(u"/>")) {
            tag.empty = true;
            return tag;
        }
        if (reader.consume(u">"))
            return tag;
        auto attribute = std::u16string(reader.name());
        // Also ends the loop when the text runs out inside a tag, since name() is then empty.
        if (attribute.empty())
            return Error::make("malformed attribute");
        reader.skipSpace();
        if (!reader.consume(u"="))
            return Error::make("attribute without a value");
        reader.skipSpace();
        auto value = VELMORA_TRY(reader.quoted());
        tag.attributes.emplace_back(std::move(attribute), std::move(value));
    }
}

Result<void> readEndTag(Reader& reader, std::u16string_view name)
{
    reader.skipSpace();
    if (!reader.consume(u"</") || !reader.consume(name))
        return Error::make("missing end tag");
    reader.skipSpace();
    // Catches a longer name too: for "</numbers>" the expected "number" matches, then the "s"
    // fails here.
    if (!reader.consume(u">"))
        return Error::make("malformed end tag");
    return {};
}

Result<double> parseNumber(std::u16string_view text)
{
    std::string ascii;
    for (char16_t c : text) {
        // Must come before the cast, which keeps only the low byte: U+0131 would turn into 0x31,
        // the digit 1.
        if (c > 0x7f)
            return Error::make("not a number");
        if (!isSpace(c))
            ascii.push_back(static_cast<char>(c));
    }
    // from_chars accepts a leading minus but no plus.
    if (!ascii.empty() && ascii.front() == '+')
        ascii.erase(0, 1);
    double value = 0;
    auto [end, error] = std::from_chars(ascii.data(), ascii.data() + ascii.size(), value);
    // The end check refuses trailing text such as "12abc", and isfinite refuses "inf" and "nan",
    // which from_chars reads without error.
    if (ascii.empty() || error != std::errc() || end != ascii.data() + ascii.size() || !std::isfinite(value))
        return Error::make("not a number");
    return value;
}

Result<ExternalValue> readValue(Reader& reader)
{
    auto tag = VELMORA_TRY(readStartTag(reader));
    // The valueless kinds are accepted only in the short form, so "<true></true>" is an error.
    // "<string/>" equals an empty string, while "<number/>" has no digits to read and fails.
    if (tag.empty) {
        if (tag.name == u"true")
            return ExternalValue { true };
        if (tag.name == u"false")
            return ExternalValue { false };
        if (tag.name == u"null")
            return ExternalValue { Null {} };
        if (tag.name == u"undefined")
            return ExternalValue { Undefined {} };
        if (tag.name == u"string")
            return ExternalValue { std::u16string() };
        return Error::make("unsupported argument element");
    }
    if (tag.name != u"number" && tag.name != u"string")
        return Error::make("unsupported argument element");
    auto text = VELMORA_TRY(reader.characterData());
    if (auto end = readEndTag(reader, tag.name); !end)
        return end.error();
    // String text keeps its white space exactly as written.
    if (tag.name == u"string")
        return ExternalValue { std::move(text) };
    auto number = VELMORA_TRY(parseNumber(text));
    return ExternalValue { number };
}

Result<std::vector<ExternalValue>> readArguments(Reader& reader)
{
    std::vector<ExternalValue> values;
    auto tag = VELMORA_TRY(readStartTag(reader));
    if (tag.name != u"arguments")
        return Error::make("expected <arguments>");
    if (tag.empty)
        return values;
    for (;;) {
        reader.skipSpace();
        // Only looks, because readEndTag below must still consume the "</" itself.
        if (reader.peek(u"</"))
            break;
        if (reader.atEnd())
            return Error::make("unterminated <arguments>");
        values.push_back(VELMORA_TRY(readValue(reader)));
    }
    auto end = readEndTag(reader, u"arguments");
    if (!end)
        return end.error();
    return values;
}

}

const double* ExternalCall::numberArgument(std::size_t index) const
{
    if (index >= arguments.size())
        return nullptr;
    // Null for another type as well: a string "12" is not converted. The pointer refers into the
    // arguments vector and lasts only while that is unchanged.
    return std::get_if<double>(&arguments[index]);
}

Result<ExternalCall> parseExternalCall(std::u16string_view request)
{
    Reader reader(request);
    reader.skipSpace();
    auto invoke = VELMORA_TRY(readStartTag(reader));
    if (invoke.name != u"invoke")
        return Error::make("expected <invoke>");
    ExternalCall call;
    bool named = false;
    for (auto& [attribute, value] : invoke.attributes) {
        if (attribute == u"name") {
            // With a repeated name attribute the last one wins; other attributes, such as
            // returntype, are ignored.
            call.name = value;
            named = true;
        }
    }
    if (!named || call.name.empty())
        return Error::make("<invoke> without a name");
    if (!invoke.empty) {
        reader.skipSpace();
        // The arguments element may be left out, but anything other than an end tag here has to be
        // one.
        if (!reader.peek(u"</"))
            call.arguments = VELMORA_TRY(readArguments(reader));
        auto end = readEndTag(reader, u"invoke");
        if (!end)
            return end.error();
    }
    reader.skipSpace();
    if (!reader.atEnd())
        return Error::make("text after </invoke>");
    return call;
}

}
