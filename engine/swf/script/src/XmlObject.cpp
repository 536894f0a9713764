// XML: a document node that parses text into its tree, writes it back,
// and loads a file beside the movie.
//
// Parse status codes: 0 fine, -2 CDATA section, -3 XML declaration, -4
// DOCTYPE, -5 comment not terminated, -6 a malformed element, -8 an
// attribute value not terminated, -9 a start tag without its end tag, -10 an
// end tag without its start tag. Parsing stops at the first error; what was
// read before it stays in the tree.

#include "Services.h"
#include "XmlTree.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace velmora::swf::script {

namespace {

using Args = ValueList;

// Turns XML text into a tree of script node objects and gives scripts the XML class around it. One
// parser walks the text once, from left to right, and keeps a stack of open elements whose top
// receives each new node. Script calls reach it through parseInto, which empties the document
// first and then leaves the declarations and the status on the object as members. A load only
// queues a request; when the text reaches onData, it is parsed there and onLoad is told.
constexpr int kMaxOpenElements = 4096;

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Good for one parse: the position and the stack are not reset. The text is held by reference, so
// the caller's string must outlive the parser.
class Parser {
public:
    Parser(Interpreter& in, const std::string& text, bool ignoreWhite, Object* proto)
        : m_in(in)
        , m_text(text)
        , m_ignoreWhite(ignoreWhite)
        , m_proto(proto)
    {
    }

    int parse(Object* document)
    {
        // The document is the bottom of the stack and is never popped, so current() is valid
        // throughout and a size of 1 means that no element is open.
        m_open.push_back(document);
        while (m_pos < m_text.size()) {
            // Charged once per text run or piece of markup, not per character.
            m_in.charge(1);
            int status = m_text[m_pos] == '<' ? markup() : text();
            if (status != 0)
                return status;
        }
        // Elements still open when the text runs out: "<a><b></b>" ends with the document and a on
        // the stack, so -9.
        return m_open.size() > 1 ? -9 : 0;
    }

    std::string xmlDecl;
    std::string docTypeDecl;

private:
    Object* current() { return m_open.back(); }

    void add(Object* node) { xmlInsert(m_in, current(), node, nullptr); }

    int text()
    {
        std::size_t end = m_text.find('<', m_pos);
        if (end == std::string::npos)
            end = m_text.size();
        std::string raw = m_text.substr(m_pos, end - m_pos);
        // Moves on before the blank test, so that a skipped run still advances the loop in
        // parse(). The run has at least one character, because parse() calls this only when the
        // current one is not '<'.
        m_pos = end;
        // Tested on the raw text, before unescaping, so a run written as "&#32;" is not blank and
        // stays even with ignoreWhite.
        bool blank = std::all_of(raw.begin(), raw.end(), isSpace);
        if (m_ignoreWhite && blank)
            return 0;
        add(newXmlNode(m_in, m_proto, XmlNodeType::Text, xmlUnescape(raw)));
        return 0;
    }

    bool startsWith(const char* s) const { return m_text.compare(m_pos, std::strlen(s), s) == 0; }

    // Skips to just past `terminator`; false when it never comes.
    bool skipPast(const char* terminator, std::string* content = nullptr, std::size_t from = 0)
    {
        std::size_t end = m_text.find(terminator, m_pos + from);
        if (end == std::string::npos)
            return false;
        if (content)
            *content = m_text.substr(m_pos, end + std::strlen(terminator) - m_pos);
        m_pos = end + std::strlen(terminator);
        return true;
    }

    // The order of the tests matters: comments and CDATA sections also begin with "<!", so they
    // must be ruled out before the declaration case.
    int markup()
    {
        if (startsWith("<?")) {
            std::string decl;
            if (!skipPast("?>", &decl))
                return -3;
            // Appended, so several declarations in one text are joined in order.
            xmlDecl += decl;
            return 0;
        }
        // The 4 skips the opening mark, so its own dashes cannot close the comment: in "<!-->" the
        // search starts at '>' and finds no end.
        if (startsWith("<!--"))
            return skipPast("-->", nullptr, 4) ? 0 : -5;
        if (startsWith("<![CDATA[")) {
            std::size_t end = m_text.find("]]>", m_pos + 9);
            if (end == std::string::npos)
                return -2;
            // The content goes in as it stands, without unescaping and without the blank test, so
            // white space in a CDATA section survives ignoreWhite. The 9 is the length of the
            // opening mark.
            add(newXmlNode(m_in, m_proto, XmlNodeType::Text, m_text.substr(m_pos + 9, end - m_pos - 9)));
            m_pos = end + 3;
            return 0;
        }
        if (startsWith("<!")) {
            std::string decl;
            if (!skipPast(">", &decl))
                return -4;
            docTypeDecl += decl;
            return 0;
        }
        if (startsWith("</"))
            return endTag();
        return startTag();
    }

    int endTag()
    {
        std::size_t end = m_text.find('>', m_pos);
        if (end == std::string::npos)
            return -6;
        std::string name = m_text.substr(m_pos + 2, end - m_pos - 2);
        // Space is allowed before the '>', so "</a >" closes a.
        while (!name.empty() && isSpace(name.back()))
            name.pop_back();
        m_pos = end + 1;
        if (m_open.size() > 1 && in(current()) == name) {
            m_open.pop_back();
            return 0;
        }
        // The name does not match the innermost element. If it matches one further out, an inner
        // element lacks its end tag: "<a><b></a>" gives -9. If no open element has the name, the
        // end tag is the stray one: "<a></b>" gives -10. Index 0 is skipped because it is the
        // document.
        for (std::size_t i = 1; i < m_open.size(); ++i)
            if (in(m_open[i]) == name)
                return -9;
        return -10;
    }

    static std::string in(Object* node)
    {
        return node->internals[SlotName].isString() ? node->internals[SlotName].asString() : std::string();
    }

    // Works on a local position and inserts the element only once the whole tag has been read, so
    // a malformed tag leaves no node behind.
    int startTag()
    {
        std::size_t p = m_pos + 1;
        std::size_t nameEnd = p;
        while (nameEnd < m_text.size() && !isSpace(m_text[nameEnd]) && m_text[nameEnd] != '>' && m_text[nameEnd] != '/')
            ++nameEnd;
        // Covers a name that runs to the end of the text and an empty one, as in "<>" or "< a>".
        if (nameEnd >= m_text.size() || nameEnd == p)
            return -6;
        Object* element = newXmlNode(m_in, m_proto, XmlNodeType::Element, m_text.substr(p, nameEnd - p));
        Object* attributes = element->internals[SlotAttributes].asObject();
        p = nameEnd;
        for (;;) {
            while (p < m_text.size() && isSpace(m_text[p]))
                ++p;
            if (p >= m_text.size())
                return -6;
            if (m_text[p] == '>' || (m_text[p] == '/' && p + 1 < m_text.size() && m_text[p + 1] == '>'))
                break;
            std::size_t eq = p;
            while (eq < m_text.size() && m_text[eq] != '=' && m_text[eq] != '>' && !isSpace(m_text[eq]))
                ++eq;
            std::string name = m_text.substr(p, eq - p);
            while (eq < m_text.size() && isSpace(m_text[eq]))
                ++eq;
            if (eq >= m_text.size() || m_text[eq] != '=' || name.empty())
                return -6;
            std::size_t q = eq + 1;
            while (q < m_text.size() && isSpace(m_text[q]))
                ++q;
            if (q >= m_text.size() || (m_text[q] != '"' && m_text[q] != '\''))
                return -6;
            // Only the quote character that opened the value closes it, so the other kind may
            // appear inside.
            std::size_t close = m_text.find(m_text[q], q + 1);
            if (close == std::string::npos)
                return -8;
            // The first of two attributes of one name stays.
            if (!attributes->find(name))
                attributes->put(name, xmlUnescape(m_text.substr(q + 1, close - q - 1)));
            p = close + 1;
        }
        // Must come before the push below, since add() inserts into the top of the stack, which is
        // still the parent here.
        add(element);
        if (m_text[p] == '/') {
            m_pos = p + 2;
            return 0;
        }
        m_pos = p + 1;
        // Bounds the nesting. The document counts as one entry, so 4095 elements can be open at
        // once. An element over the limit is already in the tree when the parse stops;
        // self-closing tags return earlier and never count.
        if (m_open.size() >= kMaxOpenElements)
            return -6;
        m_open.push_back(element);
        return 0;
    }

    Interpreter& m_in;
    const std::string& m_text;
    bool m_ignoreWhite;
    Object* m_proto;
    std::size_t m_pos { 0 };
    std::vector<Object*> m_open;
};

Object* nodeProto(Interpreter& in)
{
    // The class, also where the movie's version does not see it.
    Property* p = in.global()->findAny("XMLNode");
    Object* cls = p ? p->value.asObject() : nullptr;
    return cls ? in.getMember(Value(cls), "prototype").asObject() : nullptr;
}

int parseInto(Interpreter& in, Object* self, const std::string& text)
{
    Object* children = xmlChildren(self);
    if (children) {
        // A script may still hold an old child, so each one forgets this parent before the list is
        // emptied.
        for (auto& v : children->elements)
            if (isXmlNode(v.asObject()))
                v.asObject()->internals[SlotParent] = Value();
        children->elements.clear();
    }
    // Read as a script member, so a value set on the object wins over the false that installXml
    // puts on the prototype.
    bool ignoreWhite = in.toBoolean(in.getMember(Value(self), "ignoreWhite"));
    Parser parser(in, text, ignoreWhite, nodeProto(in));
    int status = parser.parse(self);
    if (!parser.xmlDecl.empty())
        in.setMember(Value(self), "xmlDecl", parser.xmlDecl);
    if (!parser.docTypeDecl.empty())
        in.setMember(Value(self), "docTypeDecl", parser.docTypeDecl);
    in.setMember(Value(self), "status", status);
    return status;
}

Value xmlConstructor(Interpreter& in, Object* self, Args& args)
{
    if (!self || !in.constructing())
        return Value();
    // The null name makes this a document node. It must be set up before parsing, which inserts
    // into its child list.
    initXmlNode(in, self, XmlNodeType::Element, Value::null());
    if (!args.empty() && !args[0].isNullish())
        parseInto(in, self, in.toString(args[0]));
    return Value();
}

Value parseXML(Interpreter& in, Object* self, Args& args)
{
    if (isXmlNode(self))
        parseInto(in, self, in.toString(argAt(args, 0)));
    return Value();
}

Value createElement(Interpreter& in, Object*, Args& args)
{
    return newXmlNode(in, nodeProto(in), XmlNodeType::Element, in.toString(argAt(args, 0)));
}

Value createTextNode(Interpreter& in, Object*, Args& args)
{
    return newXmlNode(in, nodeProto(in), XmlNodeType::Text, in.toString(argAt(args, 0)));
}

// onData(text): parse and tell onLoad; undefined text means the load failed.
Value xmlOnData(Interpreter& in, Object* self, Args& args)
{
    if (!self)
        return Value();
    if (argAt(args, 0).isUndefined()) {
        callMethod(in, self, "onLoad", { false });
        return Value();
    }
    Args text { Value(in.toString(args[0])) };
    // Calls the native function directly, so a parseXML that a script has put on the object is not
    // used here.
    parseXML(in, self, text);
    // Set before onLoad runs, so the handler sees it. True means that the text arrived, even if it
    // was malformed; the handler learns that from `status`.
    in.setMember(Value(self), "loaded", true);
    callMethod(in, self, "onLoad", { true });
    return Value();
}

Value nothing(Interpreter&, Object*, Args&) { return Value(); }

Value bytesLoaded(Interpreter& in, Object* self, Args&)
{
    return self ? in.getMember(Value(self), "_bytesLoaded") : Value();
}

Value bytesTotal(Interpreter& in, Object* self, Args&)
{
    return self ? in.getMember(Value(self), "_bytesTotal") : Value();
}

}

// load(url): the file's text reaches onData on a later frame. LoadVars uses
// the same path.
Value startObjectLoad(Interpreter& in, Object* self, ValueList& args)
{
    if (!self || args.empty())
        return false;
    std::string url = in.toString(args[0]);
    in.setMember(Value(self), "loaded", false);
    auto& loads = in.services().loads;
    // At most one load waits per object: a second load() before the first is delivered replaces
    // it.
    std::erase_if(loads, [&](const PendingLoad& l) { return l.target == self; });
    loads.push_back(PendingLoad { LoadKind::ObjectData, self, url, in.host().clockMs() });
    return true;
}

void installXml(Interpreter& in)
{
    Object* cls = defineClass(in, in.global(), "XML", xmlConstructor);
    Object* proto = in.getMember(Value(cls), "prototype").asObject();
    // XML inherits from XMLNode, so XMLNode must be defined before this runs.
    proto->setProto(nodeProto(in));
    defineMethod(in, proto, "parseXML", parseXML);
    defineMethod(in, proto, "createElement", createElement);
    defineMethod(in, proto, "createTextNode", createTextNode);
    defineMethod(in, proto, "load", startObjectLoad);
    defineMethod(in, proto, "onData", xmlOnData);
    defineMethod(in, proto, "onLoad", nothing);
    defineMethod(in, proto, "send", nothing);
    defineMethod(in, proto, "sendAndLoad", nothing);
    defineMethod(in, proto, "addRequestHeader", nothing);
    defineMethod(in, proto, "getBytesLoaded", bytesLoaded);
    defineMethod(in, proto, "getBytesTotal", bytesTotal);
    proto->define("contentType", "application/x-www-form-urlencoded", DontEnum);
    proto->define("ignoreWhite", false, DontEnum);
}

// Makes one pass and never rescans its output, so "&amp;lt;" becomes "&lt;" and not "<". An
// ampersand that starts no known reference stays as text.
std::string xmlUnescape(const std::string& s)
{
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '&') {
            out.push_back(s[i]);
            continue;
        }
        std::size_t semi = s.find(';', i);
        // Ten is enough for the longest references needed: in "&#x10FFFF;" the semicolon is 9 past
        // the ampersand. Beyond that the '&' is taken as plain text.
        if (semi == std::string::npos || semi - i > 10) {
            out.push_back('&');
            continue;
        }
        std::string name = s.substr(i + 1, semi - i - 1);
        static const std::pair<const char*, char> named[] = { { "lt", '<' }, { "gt", '>' }, { "amp", '&' },
            { "quot", '"' }, { "apos", '\'' } };
        bool done = false;
        for (auto [n, c] : named)
            if (name == n) {
                out.push_back(c);
                done = true;
            }
        if (!done && name.size() > 1 && name[0] == '#') {
            bool hex = name[1] == 'x' || name[1] == 'X';
            std::string digits = name.substr(hex ? 2 : 1);
            unsigned cp = 0;
            bool valid = !digits.empty();
            for (char c : digits) {
                int d = std::isdigit(static_cast<unsigned char>(c)) ? c - '0'
                    : hex && std::isxdigit(static_cast<unsigned char>(c)) ? std::tolower(c) - 'a' + 10
                                                                          : -1;
                // Checking the range before each multiplication keeps cp from overflowing: the
                // largest value that goes on is 0x10FFFF, which gives at most 0x10FFFFFF. For
                // "&#x41;" cp goes 4, then 4 * 16 + 1 = 65, the letter A.
                if (d < 0 || cp > 0x10FFFF) {
                    valid = false;
                    break;
                }
                cp = cp * (hex ? 16 : 10) + static_cast<unsigned>(d);
            }
            if (valid && cp > 0 && cp < 0x110000) {
                appendUtf8(out, cp);
                done = true;
            }
        }
        if (!done) {
            // Only the '&' is written and i stays on it, so the loop copies the rest of the name
            // and the semicolon as ordinary characters.
            out.push_back('&');
            continue;
        }
        i = semi;
    }
    return out;
}

// The caller supplies the white space rule and the prototype. Unlike parseInto, this sets no
// members on the document; the status is only returned.
int xmlParse(Interpreter& in, Object* document, const std::string& text, bool ignoreWhite, Object* proto)
{
    Parser parser(in, text, ignoreWhite, proto);
    return parser.parse(document);
}

}
