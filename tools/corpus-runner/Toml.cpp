/*
 * Flattens a document into a map from full key path to value text. The parser goes through the
 * text with a cursor: a table header sets the prefix for the keys below it, and the value helpers
 * store each leaf under prefix plus key, calling each other for nested inline tables. Helpers
 * leave the cursor just past what they took; their errors get a line number in
 * TomlDocument::parse. Conversion to numbers or booleans waits until a getter is called, and
 * children() relies on the map's sort order.
 */
#include "Toml.h"

#include <cctype>
#include <cstdlib>

namespace velmora::conformance {

namespace {

// Propagates the error of a Result<void>.
#define TOML_CHECK(expr)                 \
    do {                                 \
        auto _toml_result = (expr);      \
        if (!_toml_result.ok())          \
            return _toml_result.error(); \
    } while (0)

// A reading position in text it does not own, which must outlive it. At the end peek() gives '\0',
// so callers can compare it with an expected character without testing done() first.
struct Cursor {
    std::string_view text;
    std::size_t pos { 0 };

    bool done() const { return pos >= text.size(); }
    char peek() const { return done() ? '\0' : text[pos]; }
    void skipSpaces()
    {
        while (!done() && (text[pos] == ' ' || text[pos] == '\t'))
            ++pos;
    }
    void skipLine()
    {
        while (!done() && text[pos] != '\n')
            ++pos;
        if (!done())
            ++pos;
    }
    // Skips spaces, newlines and comments (inside inline tables and arrays).
    void skipBlank()
    {
        while (!done()) {
            char c = text[pos];
            if (c == '#') {
                while (!done() && text[pos] != '\n')
                    ++pos;
            } else if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
                ++pos;
            } else {
                return;
            }
        }
    }
};

// Expects the cursor on the opening quote and leaves it after the closing one. Backslash escapes
// count only in double quotes, so 'a\n' keeps its backslash while "a\n" ends in a newline.
Result<std::string> parseQuoted(Cursor& c)
{
    char quote = c.peek();
    ++c.pos;
    std::string out;
    while (!c.done() && c.peek() != quote) {
        char ch = c.text[c.pos++];
        if (ch == '\\' && quote == '"' && !c.done()) {
            char esc = c.text[c.pos++];
            switch (esc) {
            case 'n': out += '\n'; break;
            case 't': out += '\t'; break;
            default: out += esc; break;
            }
            continue;
        }
        if (ch == '\n')
            return Error::make("unterminated string");
        out += ch;
    }
    if (c.done())
        return Error::make("unterminated string");
    ++c.pos;
    return out;
}

// Reads a dotted key: a."b.c" gives the two parts a and b.c. It stops at the first non-blank
// character that is not a dot, and the caller checks for the '=' it needs.
Result<TomlPath> parseKey(Cursor& c)
{
    TomlPath key;
    for (;;) {
        c.skipSpaces();
        if (c.peek() == '"' || c.peek() == '\'') {
            key.push_back(VELMORA_TRY(parseQuoted(c)));
        } else {
            std::string part;
            while (!c.done() && (std::isalnum(static_cast<unsigned char>(c.peek())) || c.peek() == '_' || c.peek() == '-'))
                part += c.text[c.pos++];
            // Catches a missing part, as in "a..b" or "= 1"; a quoted part may be empty.
            if (part.empty())
                return Error::make("expected a key");
            key.push_back(part);
        }
        c.skipSpaces();
        if (c.peek() != '.')
            return key;
        ++c.pos;
    }
}

Result<void> parseValue(Cursor& c, const TomlPath& path, TomlDocument& doc);

// Under table t, `p = { a = 1, b.c = 2 }` stores t.p.a and t.p.b.c. Nothing is stored for the
// table itself, so an empty one leaves no trace in the document.
Result<void> parseInlineTable(Cursor& c, const TomlPath& path, TomlDocument& doc)
{
    ++c.pos; // '{'
    for (;;) {
        c.skipBlank();
        if (c.peek() == '}') {
            ++c.pos;
            return {};
        }
        TomlPath key = VELMORA_TRY(parseKey(c));
        c.skipSpaces();
        if (c.peek() != '=')
            return Error::make("expected '=' in inline table");
        ++c.pos;
        TomlPath full = path;
        full.insert(full.end(), key.begin(), key.end());
        TOML_CHECK(parseValue(c, full, doc));
        c.skipBlank();
        if (c.peek() == ',')
            ++c.pos;
        else if (c.peek() != '}')
            return Error::make("expected ',' or '}' in inline table");
    }
}

// Arrays are kept as their raw text; nothing in the runner reads into them.
Result<void> parseArray(Cursor& c, const TomlPath& path, TomlDocument& doc)
{
    std::size_t start = c.pos;
    int depth = 0;
    while (!c.done()) {
        char ch = c.peek();
        // Strings are stepped over whole, so that a bracket inside one does not change the depth.
        // In `[[1], "]"]` the depth goes 1, 2, 1, and reaches 0 at the last bracket.
        if (ch == '"' || ch == '\'') {
            VELMORA_TRY(parseQuoted(c));
            continue;
        }
        // Brackets and quotes in a comment must not count either; the comment still stays in the
        // stored text.
        if (ch == '#') {
            c.skipBlank();
            continue;
        }
        ++c.pos;
        if (ch == '[')
            ++depth;
        else if (ch == ']' && --depth == 0) {
            doc.set(path, std::string(c.text.substr(start, c.pos - start)));
            return {};
        }
    }
    return Error::make("unterminated array");
}

Result<void> parseValue(Cursor& c, const TomlPath& path, TomlDocument& doc)
{
    c.skipSpaces();
    char ch = c.peek();
    if (ch == '"' || ch == '\'') {
        doc.set(path, VELMORA_TRY(parseQuoted(c)));
        return {};
    }
    if (ch == '{')
        return parseInlineTable(c, path, doc);
    if (ch == '[')
        return parseArray(c, path, doc);
    std::string raw;
    // Stopping at ',' and '}' lets the same code read a bare value inside an inline table. `5 #
    // five` gives "5" once the trailing space is removed.
    while (!c.done() && c.peek() != ',' && c.peek() != '}' && c.peek() != '\n' && c.peek() != '#' && c.peek() != '\r')
        raw += c.text[c.pos++];
    while (!raw.empty() && (raw.back() == ' ' || raw.back() == '\t'))
        raw.pop_back();
    if (raw.empty())
        return Error::make("missing value");
    // A path set twice keeps its last value.
    doc.set(path, raw);
    return {};
}

}

Result<TomlDocument> TomlDocument::parse(std::string_view text)
{
    TomlDocument doc;
    Cursor c { text };
    TomlPath table;
    // The number of headers seen so far for each array of tables: the first [[x]] becomes the
    // prefix x.0, the second x.1.
    std::map<TomlPath, int> arrayCounts;
    int line = 1;
    auto fail = [&](const Error& e) { return Error::make("line " + std::to_string(line) + ": " + e.message); };
    while (!c.done()) {
        c.skipSpaces();
        char ch = c.peek();
        if (ch == '\n' || ch == '\r' || ch == '#') {
            c.skipLine();
            ++line;
            continue;
        }
        if (ch == '[') {
            bool array = c.pos + 1 < text.size() && text[c.pos + 1] == '[';
            c.pos += array ? 2 : 1;
            auto key = parseKey(c);
            if (!key.ok())
                return fail(key.error());
            // A header replaces the prefix whole, so [a] followed by [b] gives b, not a.b.
            table = key.release_value();
            if (array) {
                int index = arrayCounts[table]++;
                table.push_back(std::to_string(index));
            }
            c.skipLine();
            ++line;
            continue;
        }
        auto key = parseKey(c);
        if (!key.ok())
            return fail(key.error());
        c.skipSpaces();
        if (c.peek() != '=')
            return fail(Error::make("expected '='"));
        ++c.pos;
        TomlPath full = table;
        full.insert(full.end(), key.value().begin(), key.value().end());
        std::size_t before = c.pos;
        auto value = parseValue(c, full, doc);
        if (!value.ok())
            return fail(value.error());
        // Arrays and inline tables may span lines. A value over three lines adds 2 here and the
        // skipped line end adds the third, which keeps later error messages on the right line.
        for (std::size_t i = before; i < c.pos; ++i)
            line += text[i] == '\n';
        c.skipLine();
        ++line;
    }
    return doc;
}

std::optional<std::string> TomlDocument::get(const TomlPath& path) const
{
    auto it = m_values.find(path);
    if (it == m_values.end())
        return std::nullopt;
    return it->second;
}

std::optional<long long> TomlDocument::getInt(const TomlPath& path) const
{
    auto raw = get(path);
    if (!raw)
        return std::nullopt;
    // Underscores are dropped, so 1_000 is 1000, and base 0 also reads 0x10 as 16.
    std::string digits;
    for (char ch : *raw) {
        if (ch != '_')
            digits += ch;
    }
    char* end = nullptr;
    long long value = std::strtoll(digits.c_str(), &end, 0);
    // The whole text must be a number: "1.5" and "12px" give no value, and neither does an empty
    // string.
    if (end == digits.c_str() || *end != '\0')
        return std::nullopt;
    return value;
}

std::optional<double> TomlDocument::getNumber(const TomlPath& path) const
{
    auto raw = get(path);
    if (!raw)
        return std::nullopt;
    char* end = nullptr;
    double value = std::strtod(raw->c_str(), &end);
    if (end == raw->c_str() || *end != '\0')
        return std::nullopt;
    return value;
}

std::optional<bool> TomlDocument::getBool(const TomlPath& path) const
{
    auto raw = get(path);
    // An absent value equals neither text, so it falls through to nullopt just like any other
    // word.
    if (raw == "true")
        return true;
    if (raw == "false")
        return false;
    return std::nullopt;
}

std::vector<std::string> TomlDocument::children(const TomlPath& prefix) const
{
    std::set<std::string> names;
    // Paths that share a prefix stand together in the map, starting at the prefix itself, so the
    // scan can stop at the first one that differs. A path holding a plain value has no children.
    // Names sort as text: "10" comes before "2".
    for (auto it = m_values.lower_bound(prefix); it != m_values.end(); ++it) {
        const TomlPath& key = it->first;
        if (key.size() <= prefix.size() || !std::equal(prefix.begin(), prefix.end(), key.begin()))
            break;
        names.insert(key[prefix.size()]);
    }
    return { names.begin(), names.end() };
}

}
