// E4X's model: parsing markup into nodes, printing nodes back
// (toXMLString with pretty printing, toString of simple content), names
// and their matching, and the property operations on XML and XMLList
// values ([[Get]], [[Put]], [[Delete]], [[HasProperty]], descendants).

#include "Xml.h"
#include "Helpers.h"
#include "QName.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace velmora::swf::avm2 {

void XmlObject::trace(Vm& vm)
{
    Object::trace(vm);
    vm.mark(uri);
    vm.mark(localName);
    vm.mark(prefix);
    vm.mark(value);
    vm.mark(parent);
    for (XmlObject* c : children)
        vm.mark(c);
    for (XmlObject* a : attributes)
        vm.mark(a);
    for (const XmlNs& ns : namespaces) {
        vm.mark(ns.prefix);
        vm.mark(ns.uri);
    }
}

void XmlListObject::trace(Vm& vm)
{
    Object::trace(vm);
    for (XmlObject* c : items)
        vm.mark(c);
    vm.mark(target);
    vm.mark(targetName.uri);
    vm.mark(targetName.localName);
}

namespace xml {

namespace {

constexpr unsigned kMaxDepth = 1000;

bool same(const String* a, const String* b)
{
    if (a == b)
        return true;
    if (!a || !b)
        return false;
    return a->utf8 == b->utf8;
}

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

std::string trim(const std::string& s)
{
    std::size_t b = 0;
    std::size_t e = s.size();
    while (b < e && isSpace(s[b]))
        ++b;
    while (e > b && isSpace(s[e - 1]))
        --e;
    return s.substr(b, e - b);
}

bool isNameStart(unsigned char c) { return std::isalpha(c) || c == '_' || c >= 0x80; }
bool isNameChar(unsigned char c) { return isNameStart(c) || std::isdigit(c) || c == '-' || c == '.' || c == ':'; }

void appendUtf8(std::string& out, std::uint32_t c)
{
    char16_t units[2];
    std::u16string s;
    if (c >= 0x10000) {
        c -= 0x10000;
        units[0] = char16_t(0xD800 + (c >> 10));
        units[1] = char16_t(0xDC00 + (c & 0x3FF));
        s.assign(units, 2);
    } else {
        s.assign(1, char16_t(c));
    }
    out += toUtf8(s);
}

class Parser {
public:
    Parser(Vm& vm, const std::string& text)
        : m_vm(vm)
        , m_text(text)
    {
    }

    // Top-level nodes; `scope` holds the namespaces the text sits in.
    std::vector<XmlObject*> parse(const std::vector<XmlNs>& scope)
    {
        std::vector<XmlObject*> out;
        m_scope = scope;
        content(out, nullptr, 0);
        if (m_pos < m_text.size())
            fail(1088, "The markup in the document following the root element must be well-formed.");
        return out;
    }

private:
    [[noreturn]] void fail(int number, const std::string& message)
    {
        m_vm.throwError(ErrorType::TypeError, number, message);
    }
    bool startsWith(const char* s) const { return m_text.compare(m_pos, std::strlen(s), s) == 0; }
    // The reference takes "<![cdata[" in any case.
    bool startsWithAnyCase(const char* s) const
    {
        std::size_t n = std::strlen(s);
        if (m_pos + n > m_text.size())
            return false;
        for (std::size_t i = 0; i < n; ++i)
            if (std::tolower(static_cast<unsigned char>(m_text[m_pos + i])) != std::tolower(static_cast<unsigned char>(s[i])))
                return false;
        return true;
    }

    std::string entity(std::size_t& i) const
    {
        // At '&': a named or numeric reference; anything else stays as it is.
        std::size_t semi = m_text.find(';', i);
        if (semi == std::string::npos || semi - i > 12) {
            ++i;
            return "&";
        }
        std::string name = m_text.substr(i + 1, semi - i - 1);
        std::string out;
        if (name == "lt")
            out = "<";
        else if (name == "gt")
            out = ">";
        else if (name == "amp")
            out = "&";
        else if (name == "quot")
            out = "\"";
        else if (name == "apos")
            out = "'";
        else if (name.size() > 1 && name[0] == '#') {
            std::uint32_t c = 0;
            bool hex = name[1] == 'x' || name[1] == 'X';
            for (std::size_t k = hex ? 2 : 1; k < name.size(); ++k) {
                int d = std::isdigit(static_cast<unsigned char>(name[k])) ? name[k] - '0'
                    : hex && std::isxdigit(static_cast<unsigned char>(name[k])) ? (std::tolower(name[k]) - 'a' + 10) : -1;
                if (d < 0 || c > 0x10FFFF) {
                    ++i;
                    return "&";
                }
                c = c * (hex ? 16 : 10) + std::uint32_t(d);
            }
            appendUtf8(out, c);
        } else {
            ++i;
            return "&";
        }
        i = semi + 1;
        return out;
    }

    std::string decode(const std::string& raw) const
    {
        std::string out;
        for (std::size_t i = 0; i < raw.size();) {
            if (raw[i] == '&') {
                Parser p(m_vm, raw);
                std::size_t k = i;
                out += p.entity(k);
                i = k;
            } else {
                out += raw[i++];
            }
        }
        return out;
    }

    XmlObject* textNode(const std::string& s)
    {
        XmlObject* t = newNode(m_vm, XmlKind::Text);
        t->value = m_vm.newString(s);
        return t;
    }

    void content(std::vector<XmlObject*>& out, XmlObject* parent, unsigned depth)
    {
        const XmlSettings& settings = m_vm.xmlSettings;
        while (m_pos < m_text.size()) {
            if (startsWith("</"))
                return;
            if (startsWith("<!--")) {
                std::size_t end = m_text.find("-->", m_pos + 4);
                if (end == std::string::npos)
                    fail(1094, "XML parser failure: Unterminated comment.");
                if (!settings.ignoreComments) {
                    XmlObject* c = newNode(m_vm, XmlKind::Comment);
                    c->value = m_vm.newString(m_text.substr(m_pos + 4, end - m_pos - 4));
                    c->parent = parent;
                    out.push_back(c);
                }
                m_pos = end + 3;
            } else if (startsWithAnyCase("<![CDATA[")) {
                std::size_t end = m_text.find("]]>", m_pos + 9);
                if (end == std::string::npos)
                    fail(1091, "XML parser failure: Unterminated CDATA section.");
                XmlObject* t = textNode(m_text.substr(m_pos + 9, end - m_pos - 9));
                t->cdata = true;
                t->parent = parent;
                out.push_back(t);
                m_pos = end + 3;
            } else if (startsWith("<!")) {
                std::size_t end = m_text.find('>', m_pos);
                if (end == std::string::npos)
                    fail(1093, "XML parser failure: Unterminated DOCTYPE declaration.");
                m_pos = end + 1;
            } else if (startsWith("<?")) {
                std::size_t end = m_text.find("?>", m_pos + 2);
                if (end == std::string::npos && isXmlDeclaration())
                    fail(1092, "XML parser failure: Unterminated XML declaration.");
                if (end == std::string::npos)
                    fail(1097, "XML parser failure: Unterminated processing instruction.");
                std::string body = m_text.substr(m_pos + 2, end - m_pos - 2);
                m_pos = end + 2;
                std::size_t n = 0;
                while (n < body.size() && !isSpace(body[n]))
                    ++n;
                std::string target = body.substr(0, n);
                if (settings.ignoreProcessingInstructions || target == "xml")
                    continue;
                std::size_t d = n;
                while (d < body.size() && isSpace(body[d]))
                    ++d;
                XmlObject* pi = newNode(m_vm, XmlKind::Instruction);
                pi->localName = m_vm.intern(target);
                pi->uri = m_vm.emptyString;
                pi->value = m_vm.newString(body.substr(d));
                pi->parent = parent;
                out.push_back(pi);
            } else if (m_text[m_pos] == '<') {
                XmlObject* e = element(parent, depth);
                out.push_back(e);
            } else {
                std::size_t end = m_text.find('<', m_pos);
                if (end == std::string::npos)
                    end = m_text.size();
                std::string raw = decode(m_text.substr(m_pos, end - m_pos));
                m_pos = end;
                if (settings.ignoreWhitespace)
                    raw = trim(raw);
                if (raw.empty())
                    continue;
                XmlObject* t = textNode(raw);
                t->parent = parent;
                out.push_back(t);
            }
        }
    }

    // "<?xml" in any case, then a space or the end: the declaration.
    bool isXmlDeclaration() const
    {
        if (m_pos + 5 > m_text.size())
            return false;
        for (std::size_t i = 0; i < 3; ++i)
            if ((m_text[m_pos + 2 + i] | 0x20) != "xml"[i])
                return false;
        return m_pos + 5 == m_text.size() || isSpace(m_text[m_pos + 5]);
    }

    std::string name()
    {
        std::size_t start = m_pos;
        if (m_pos >= m_text.size() || !isNameStart(static_cast<unsigned char>(m_text[m_pos])))
            fail(1090, "XML parser failure: element is malformed.");
        while (m_pos < m_text.size() && isNameChar(static_cast<unsigned char>(m_text[m_pos])))
            ++m_pos;
        return m_text.substr(start, m_pos - start);
    }
    void skipSpace()
    {
        while (m_pos < m_text.size() && isSpace(m_text[m_pos]))
            ++m_pos;
    }

    String* resolvePrefix(const std::string& prefix, bool element, const std::string& qname)
    {
        for (auto it = m_scope.rbegin(); it != m_scope.rend(); ++it)
            if (it->prefix && it->prefix->utf8 == prefix)
                return it->uri;
        if (prefix.empty())
            return m_vm.emptyString;
        if (prefix == "xml")
            return m_vm.intern("http://www.w3.org/XML/1998/namespace");
        (void)element;
        fail(1083, "The prefix \"" + prefix + "\" for element \"" + qname + "\" is not bound.");
    }

    XmlObject* element(XmlObject* parent, unsigned depth)
    {
        if (depth > kMaxDepth)
            fail(1090, "XML parser failure: element is malformed.");
        ++m_pos;
        std::string qname = name();
        XmlObject* e = newNode(m_vm, XmlKind::Element);
        e->parent = parent;
        std::vector<std::pair<std::string, std::string>> rawAttributes;
        for (;;) {
            bool spaced = m_pos < m_text.size() && isSpace(m_text[m_pos]);
            skipSpace();
            if (m_pos >= m_text.size())
                fail(1085, "The element type \"" + qname + "\" must be terminated by the matching end-tag \"</" + qname + ">\".");
            if (m_text[m_pos] == '/' || m_text[m_pos] == '>')
                break;
            if (!spaced)
                fail(1090, "XML parser failure: element is malformed.");
            std::string attr = name();
            skipSpace();
            if (m_pos >= m_text.size() || m_text[m_pos] != '=')
                fail(1090, "XML parser failure: element is malformed.");
            ++m_pos;
            skipSpace();
            if (m_pos >= m_text.size() || (m_text[m_pos] != '"' && m_text[m_pos] != '\''))
                fail(1090, "XML parser failure: element is malformed.");
            char quote = m_text[m_pos++];
            std::size_t end = m_text.find(quote, m_pos);
            if (end == std::string::npos)
                fail(1095, "XML parser failure: Unterminated attribute.");
            std::string value = decode(m_text.substr(m_pos, end - m_pos));
            m_pos = end + 1;
            for (auto& [n, v] : rawAttributes)
                if (n == attr)
                    fail(1104, "Attribute \"" + attr + "\" was already specified for element \"" + qname + "\".");
            rawAttributes.emplace_back(attr, value);
        }
        std::size_t scopeMark = m_scope.size();
        for (auto& [n, v] : rawAttributes) {
            if (n == "xmlns" || n.compare(0, 6, "xmlns:") == 0) {
                XmlNs ns { m_vm.intern(n.size() > 6 ? n.substr(6) : ""), m_vm.intern(v) };
                e->namespaces.push_back(ns);
                m_scope.push_back(ns);
            }
        }
        auto split = [](const std::string& q, std::string& prefix, std::string& local) {
            auto colon = q.find(':');
            prefix = colon == std::string::npos ? "" : q.substr(0, colon);
            local = colon == std::string::npos ? q : q.substr(colon + 1);
        };
        std::string prefix, local;
        split(qname, prefix, local);
        e->localName = m_vm.intern(local);
        e->uri = resolvePrefix(prefix, true, qname);
        e->prefix = m_vm.intern(prefix);
        for (auto& [n, v] : rawAttributes) {
            if (n == "xmlns" || n.compare(0, 6, "xmlns:") == 0)
                continue;
            std::string ap, al;
            split(n, ap, al);
            XmlObject* a = newNode(m_vm, XmlKind::Attribute);
            a->localName = m_vm.intern(al);
            a->uri = ap.empty() ? m_vm.emptyString : resolvePrefix(ap, false, n);
            a->prefix = m_vm.intern(ap);
            a->value = m_vm.newString(v);
            a->parent = e;
            e->attributes.push_back(a);
        }
        if (m_text[m_pos] == '/') {
            ++m_pos;
            if (m_pos >= m_text.size() || m_text[m_pos] != '>')
                fail(1090, "XML parser failure: element is malformed.");
            ++m_pos;
        } else {
            ++m_pos;
            content(e->children, e, depth + 1);
            if (!startsWith("</"))
                fail(1085, "The element type \"" + qname + "\" must be terminated by the matching end-tag \"</" + qname + ">\".");
            m_pos += 2;
            std::string closing = m_pos < m_text.size() ? name() : "";
            skipSpace();
            if (closing != qname || m_pos >= m_text.size() || m_text[m_pos] != '>')
                fail(1085, "The element type \"" + qname + "\" must be terminated by the matching end-tag \"</" + qname + ">\".");
            ++m_pos;
        }
        m_scope.resize(scopeMark);
        return e;
    }

    Vm& m_vm;
    const std::string& m_text;
    std::size_t m_pos { 0 };
    std::vector<XmlNs> m_scope;
};

void indent(std::string& s, std::int32_t n)
{
    if (n > 0)
        s.append(std::size_t(n), ' ');
}

// The prefix in scope for `uri` ("" for the default namespace), or null.
String* prefixFor(const std::vector<XmlNs>& scope, String* uri, String* wanted)
{
    String* found = nullptr;
    for (auto it = scope.rbegin(); it != scope.rend(); ++it) {
        if (!same(it->uri, uri))
            continue;
        // A prefix counts only if a nearer declaration does not hide it.
        bool hidden = false;
        for (auto nearer = scope.rbegin(); nearer != it; ++nearer)
            if (same(nearer->prefix, it->prefix))
                hidden = true;
        if (hidden)
            continue;
        if (wanted && same(it->prefix, wanted))
            return it->prefix;
        if (!found)
            found = it->prefix;
    }
    return found;
}

void write(Vm& vm, XmlObject* x, std::vector<XmlNs>& scope, std::int32_t level, std::string& s)
{
    const XmlSettings& settings = vm.xmlSettings;
    // A negative indent writes the tree on one line, as no pretty printing.
    bool pretty = settings.prettyPrinting && settings.prettyIndent >= 0;
    if (pretty)
        indent(s, level);
    switch (x->nodeKind) {
    case XmlKind::Text:
        if (x->cdata)
            s += "<![CDATA[" + x->value->utf8 + "]]>";
        else
            s += escapeElement(pretty ? trim(x->value->utf8) : x->value->utf8);
        return;
    case XmlKind::Attribute:
        s += escapeAttribute(x->value->utf8);
        return;
    case XmlKind::Comment:
        s += "<!--" + x->value->utf8 + "-->";
        return;
    case XmlKind::Instruction:
        s += "<?" + x->localName->utf8 + " " + x->value->utf8 + "?>";
        return;
    case XmlKind::Element:
        break;
    }
    std::size_t mark = scope.size();
    std::vector<XmlNs> declarations;
    for (const XmlNs& ns : x->namespaces) {
        bool known = false;
        for (const XmlNs& a : scope)
            if (same(a.prefix, ns.prefix) && same(a.uri, ns.uri))
                known = true;
        // A declaration is written where it changes what is in scope.
        if (!known)
            declarations.push_back(ns);
    }
    for (const XmlNs& d : declarations)
        scope.push_back(d);
    auto nameIn = [&](String* uri, String* wantedPrefix, bool attribute) -> std::string {
        if (uri->utf8.empty()) {
            if (!attribute) {
                // No namespace, but a default one is in scope: undeclare it.
                String* def = nullptr;
                for (auto it = scope.rbegin(); it != scope.rend(); ++it)
                    if (it->prefix && it->prefix->utf8.empty()) {
                        def = it->uri;
                        break;
                    }
                if (def && !def->utf8.empty()) {
                    XmlNs undeclare { vm.emptyString, vm.emptyString };
                    declarations.push_back(undeclare);
                    scope.push_back(undeclare);
                }
            }
            return "";
        }
        String* p = prefixFor(scope, uri, wantedPrefix);
        if (p && !(attribute && p->utf8.empty()))
            return p->utf8;
        // Not declared: declare it, with the node's own prefix if it has one.
        std::string fresh = wantedPrefix && !wantedPrefix->utf8.empty() ? wantedPrefix->utf8 : "";
        if (fresh.empty() && attribute) {
            fresh = "ns";
            for (int k = 1; prefixFor(scope, nullptr, nullptr); ++k)
                fresh = "ns" + std::to_string(k);
        }
        XmlNs ns { vm.intern(fresh), uri };
        declarations.push_back(ns);
        scope.push_back(ns);
        return fresh;
    };
    std::string elementPrefix = nameIn(x->uri, x->prefix, false);
    std::vector<std::string> attributePrefixes;
    for (XmlObject* a : x->attributes)
        attributePrefixes.push_back(nameIn(a->uri, a->prefix, true));
    std::string qname = elementPrefix.empty() ? x->localName->utf8 : elementPrefix + ":" + x->localName->utf8;
    s += "<" + qname;
    for (const XmlNs& d : declarations) {
        s += d.prefix && !d.prefix->utf8.empty() ? " xmlns:" + d.prefix->utf8 : std::string(" xmlns");
        s += "=\"" + escapeAttribute(d.uri->utf8) + "\"";
    }
    for (std::size_t i = 0; i < x->attributes.size(); ++i) {
        XmlObject* a = x->attributes[i];
        s += " ";
        if (!attributePrefixes[i].empty())
            s += attributePrefixes[i] + ":";
        s += a->localName->utf8 + "=\"" + escapeAttribute(a->value->utf8) + "\"";
    }
    if (x->children.empty()) {
        s += "/>";
        scope.resize(mark);
        return;
    }
    s += ">";
    bool indentChildren = x->children.size() > 1 || x->children[0]->nodeKind != XmlKind::Text;
    std::int32_t next = pretty && indentChildren ? level + settings.prettyIndent : 0;
    for (XmlObject* c : x->children) {
        if (pretty && indentChildren)
            s += "\n";
        write(vm, c, scope, next, s);
    }
    if (pretty && indentChildren) {
        s += "\n";
        indent(s, level);
    }
    s += "</" + qname + ">";
    scope.resize(mark);
}

// The namespaces in scope above a node (for printing it alone).
std::vector<XmlNs> ancestorScope(XmlObject* x)
{
    std::vector<XmlNs> scope;
    std::vector<XmlObject*> chain;
    for (XmlObject* p = x->parent; p; p = p->parent)
        chain.push_back(p);
    for (auto it = chain.rbegin(); it != chain.rend(); ++it)
        for (const XmlNs& ns : (*it)->namespaces)
            scope.push_back(ns);
    return scope;
}

}

XmlObject* newNode(Vm& vm, XmlKind kind)
{
    auto* x = static_cast<XmlObject*>(vm.makeInstance(vm.xmlClass));
    x->nodeKind = kind;
    return x;
}

XmlListObject* newList(Vm& vm)
{
    return static_cast<XmlListObject*>(vm.makeInstance(vm.xmlListClass));
}

std::vector<XmlNs> inScope(XmlObject* x)
{
    std::vector<XmlNs> scope = ancestorScope(x);
    for (const XmlNs& ns : x->namespaces)
        scope.push_back(ns);
    return scope;
}

XmlListObject* parseList(Vm& vm, const std::string& text)
{
    std::vector<XmlNs> scope;
    if (vm.defaultXmlNs)
        scope.push_back({ vm.emptyString, vm.defaultXmlNs });
    Parser parser(vm, text);
    XmlListObject* list = newList(vm);
    list->items = parser.parse(scope);
    return list;
}

XmlObject* toXml(Vm& vm, const Value& v)
{
    if (v.isNullish())
        vm.throwError(ErrorType::TypeError, 1088, "The markup in the document following the root element must be well-formed.");
    if (isXml(v))
        return static_cast<XmlObject*>(v.o);
    if (isXmlList(v)) {
        auto* l = static_cast<XmlListObject*>(v.o);
        if (l->items.size() == 1)
            return l->items[0];
        vm.throwError(ErrorType::TypeError, 1088, "The markup in the document following the root element must be well-formed.");
    }
    std::string text = vm.toStdString(v);
    XmlListObject* list = parseList(vm, text);
    if (list->items.empty()) {
        XmlObject* t = newNode(vm, XmlKind::Text);
        t->value = vm.emptyString;
        return t;
    }
    if (list->items.size() == 1) {
        list->items[0]->parent = nullptr;
        return list->items[0];
    }
    vm.throwError(ErrorType::TypeError, 1088, "The markup in the document following the root element must be well-formed.");
}

XmlListObject* toXmlList(Vm& vm, const Value& v)
{
    if (v.isNullish())
        return newList(vm);
    if (isXmlList(v))
        return static_cast<XmlListObject*>(v.o);
    XmlListObject* list = newList(vm);
    if (isXml(v)) {
        list->items.push_back(static_cast<XmlObject*>(v.o));
        return list;
    }
    XmlListObject* parsed = parseList(vm, vm.toStdString(v));
    for (XmlObject* x : parsed->items)
        x->parent = nullptr;
    return parsed;
}

std::string escapeElement(const std::string& s)
{
    std::string out;
    for (char c : s) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        default: out += c;
        }
    }
    return out;
}

std::string escapeAttribute(const std::string& s)
{
    std::string out;
    for (char c : s) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '"': out += "&quot;"; break;
        case '\n': out += "&#xA;"; break;
        case '\r': out += "&#xD;"; break;
        case '\t': out += "&#x9;"; break;
        default: out += c;
        }
    }
    return out;
}

std::string toXmlString(Vm& vm, XmlObject* x)
{
    std::vector<XmlNs> scope = ancestorScope(x);
    std::string s;
    write(vm, x, scope, 0, s);
    return s;
}

std::string listToXmlString(Vm& vm, XmlListObject* l)
{
    std::string s;
    for (std::size_t i = 0; i < l->items.size(); ++i) {
        if (i)
            s += "\n";
        s += toXmlString(vm, l->items[i]);
    }
    return s;
}

bool hasSimpleContent(XmlObject* x)
{
    if (x->nodeKind == XmlKind::Comment || x->nodeKind == XmlKind::Instruction)
        return false;
    for (XmlObject* c : x->children)
        if (c->nodeKind == XmlKind::Element)
            return false;
    return true;
}

bool listHasSimpleContent(XmlListObject* l)
{
    if (l->items.size() == 1)
        return hasSimpleContent(l->items[0]);
    for (XmlObject* x : l->items)
        if (x->nodeKind == XmlKind::Element)
            return false;
    return true;
}

std::string toString(Vm& vm, XmlObject* x)
{
    if (x->nodeKind == XmlKind::Text || x->nodeKind == XmlKind::Attribute)
        return x->value->utf8;
    if (!hasSimpleContent(x))
        return toXmlString(vm, x);
    std::string s;
    for (XmlObject* c : x->children)
        if (c->nodeKind == XmlKind::Text)
            s += c->value->utf8;
    return s;
}

std::string listToString(Vm& vm, XmlListObject* l)
{
    if (!listHasSimpleContent(l))
        return listToXmlString(vm, l);
    std::string s;
    for (XmlObject* x : l->items)
        if (x->nodeKind != XmlKind::Comment && x->nodeKind != XmlKind::Instruction)
            s += toString(vm, x);
    return s;
}

XmlObject* deepCopy(Vm& vm, XmlObject* x, XmlObject* parent)
{
    XmlObject* c = newNode(vm, x->nodeKind);
    c->cdata = x->cdata;
    c->uri = x->uri;
    c->localName = x->localName;
    c->prefix = x->prefix;
    c->value = x->value;
    c->parent = parent;
    c->namespaces = x->namespaces;
    for (XmlObject* a : x->attributes)
        c->attributes.push_back(deepCopy(vm, a, c));
    for (XmlObject* k : x->children)
        c->children.push_back(deepCopy(vm, k, c));
    vm.charge((c->children.size() + c->attributes.size()) * sizeof(void*));
    return c;
}

String* qualifiedNameString(Vm& vm, XmlObject* x)
{
    if (!x->localName)
        return nullptr;
    if (!x->uri || x->uri->utf8.empty())
        return x->localName;
    return vm.newString(x->uri->utf8 + "::" + x->localName->utf8);
}

XmlName nameOf(Vm& vm, const Name& n)
{
    XmlName x;
    x.attribute = n.attribute;
    x.localName = n.name;
    if (x.localName && x.localName->utf8 == "*")
        x.localName = nullptr;
    if (n.key && n.key->kind == ObjectKind::QName) {
        auto* q = static_cast<QNameObject*>(n.key);
        x.uri = q->uri;
        x.localName = q->localName && q->localName->utf8 != "*" ? q->localName : nullptr;
        return x;
    }
    bool anyNs = !n.ns && !n.set;
    if (anyNs)
        return x;
    bool hasPublic = false;
    Ns* other = nullptr;
    n.forEachNs([&](Ns* ns) {
        if (vm.isPublicLike(ns))
            hasPublic = true;
        else if (!other && ns->kind == NamespaceKind::Namespace)
            other = ns;
    });
    // One namespace: a qualified name (ns::name, ns::*).
    if (n.ns) {
        x.uri = n.ns->uri;
        return x;
    }
    // An unqualified name: any namespace for `*`, else the default one.
    if (!x.localName)
        return x;
    if (hasPublic || !other)
        x.uri = x.attribute ? vm.emptyString : (vm.defaultXmlNs ? vm.defaultXmlNs : vm.emptyString);
    else
        x.uri = other->uri;
    return x;
}

bool matches(const XmlName& name, XmlObject* node)
{
    if (name.attribute != (node->nodeKind == XmlKind::Attribute))
        return false;
    if (name.localName) {
        if (node->nodeKind != XmlKind::Element && node->nodeKind != XmlKind::Attribute)
            return false;
        if (!same(name.localName, node->localName))
            return false;
    }
    if (name.uri) {
        if (node->nodeKind != XmlKind::Element && node->nodeKind != XmlKind::Attribute)
            return false;
        if (!same(name.uri, node->uri))
            return false;
    }
    return true;
}

void getChildren(XmlObject* x, const XmlName& name, std::vector<XmlObject*>& out)
{
    for (XmlObject* c : name.attribute ? x->attributes : x->children)
        if (matches(name, c))
            out.push_back(c);
}

void descendants(XmlObject* x, const XmlName& name, std::vector<XmlObject*>& out)
{
    if (name.attribute)
        getChildren(x, name, out);
    for (XmlObject* c : x->children) {
        if (!name.attribute && matches(name, c))
            out.push_back(c);
        if (c->nodeKind == XmlKind::Element)
            descendants(c, name, out);
    }
}

bool deepEquals(Vm& vm, XmlObject* a, XmlObject* b)
{
    if (a == b)
        return true;
    if (a->nodeKind != b->nodeKind || !same(a->localName, b->localName) || !same(a->uri, b->uri))
        return false;
    if (a->nodeKind != XmlKind::Element)
        return same(a->value, b->value);
    if (a->attributes.size() != b->attributes.size() || a->children.size() != b->children.size())
        return false;
    for (XmlObject* x : a->attributes) {
        bool found = false;
        for (XmlObject* y : b->attributes)
            if (same(x->localName, y->localName) && same(x->uri, y->uri) && same(x->value, y->value))
                found = true;
        if (!found)
            return false;
    }
    for (std::size_t i = 0; i < a->children.size(); ++i)
        if (!deepEquals(vm, a->children[i], b->children[i]))
            return false;
    return true;
}

std::int32_t childIndex(XmlObject* x)
{
    if (!x->parent || x->nodeKind == XmlKind::Attribute)
        return -1;
    auto& c = x->parent->children;
    auto it = std::find(c.begin(), c.end(), x);
    return it == c.end() ? -1 : std::int32_t(it - c.begin());
}

std::vector<XmlObject*> itemsOf(Object* o)
{
    if (o->kind == ObjectKind::XmlList)
        return static_cast<XmlListObject*>(o)->items;
    return { static_cast<XmlObject*>(o) };
}

namespace {

// The nodes a value stands for when it becomes content: XML is copied,
// a list's items are copied, anything else becomes one text node.
enum class Copy : std::uint8_t { Always, WhenParented };

std::vector<XmlObject*> contentNodes(Vm& vm, const Value& v, XmlObject* parent, Copy copy = Copy::Always)
{
    std::vector<XmlObject*> out;
    if (isXml(v) || isXmlList(v)) {
        for (XmlObject* x : itemsOf(v.o)) {
            if (copy == Copy::WhenParented && !x->parent && x->nodeKind != XmlKind::Attribute) {
                x->parent = parent;
                out.push_back(x);
            } else if (x->nodeKind == XmlKind::Attribute) {
                XmlObject* t = newNode(vm, XmlKind::Text);
                t->value = x->value;
                t->parent = parent;
                out.push_back(t);
            } else {
                out.push_back(deepCopy(vm, x, parent));
            }
        }
        return out;
    }
    XmlObject* t = newNode(vm, XmlKind::Text);
    t->value = vm.toString(v);
    t->parent = parent;
    out.push_back(t);
    return out;
}

bool isIndexName(const Name& n, std::uint32_t& index)
{
    if (n.attribute || n.key)
        return false;
    if (n.isIndex) {
        index = n.index;
        return true;
    }
    if (!n.name || !n.matchesPublic())
        return false;
    return parseArrayIndex(n.name, index);
}

void checkAncestry(Vm& vm, XmlObject* parent, const std::vector<XmlObject*>& nodes)
{
    for (XmlObject* n : nodes)
        for (XmlObject* p = parent; p; p = p->parent)
            if (p == n)
                vm.throwError(ErrorType::TypeError, 1118, "Illegal cyclical loop between nodes.");
}

void setAttribute(Vm& vm, XmlObject* x, const XmlName& name, const Value& v)
{
    std::string text;
    if (isXmlList(v)) {
        auto* l = static_cast<XmlListObject*>(v.o);
        for (std::size_t i = 0; i < l->items.size(); ++i) {
            if (i)
                text += " ";
            text += toString(vm, l->items[i]);
        }
    } else {
        text = vm.toStdString(v);
    }
    XmlObject* found = nullptr;
    for (std::size_t i = 0; i < x->attributes.size();) {
        if (matches(name, x->attributes[i])) {
            if (!found) {
                found = x->attributes[i];
                ++i;
            } else {
                x->attributes[i]->parent = nullptr;
                x->attributes.erase(x->attributes.begin() + std::ptrdiff_t(i));
            }
        } else {
            ++i;
        }
    }
    if (!found) {
        if (!name.localName)
            return;
        found = newNode(vm, XmlKind::Attribute);
        found->localName = name.localName;
        found->uri = name.uri ? name.uri : vm.emptyString;
        found->prefix = vm.emptyString;
        found->parent = x;
        x->attributes.push_back(found);
    }
    found->value = vm.newString(text);
}

void setElement(Vm& vm, XmlObject* x, const XmlName& name, const Value& v)
{
    std::ptrdiff_t i = -1;
    for (std::ptrdiff_t k = std::ptrdiff_t(x->children.size()) - 1; k >= 0; --k) {
        if (!matches(name, x->children[std::size_t(k)]))
            continue;
        if (i >= 0) {
            x->children[std::size_t(i)]->parent = nullptr;
            x->children.erase(x->children.begin() + i);
        }
        i = k;
    }
    if (i < 0) {
        i = std::ptrdiff_t(x->children.size());
        if (name.localName) {
            XmlObject* y = newNode(vm, XmlKind::Element);
            y->localName = name.localName;
            y->uri = name.uri ? name.uri : (vm.defaultXmlNs ? vm.defaultXmlNs : vm.emptyString);
            y->prefix = nullptr;
            y->parent = x;
            vm.charge(sizeof(void*));
            x->children.push_back(y);
        } else if (!(isXml(v) || isXmlList(v))) {
            XmlObject* t = newNode(vm, XmlKind::Text);
            t->value = vm.emptyString;
            t->parent = x;
            x->children.push_back(t);
        }
    }
    if (isXml(v) || isXmlList(v)) {
        if (std::size_t(i) >= x->children.size()) {
            insertChildren(vm, x, x->children.size(), v);
            return;
        }
        bool simpleValue = isXml(v) && (static_cast<XmlObject*>(v.o)->nodeKind == XmlKind::Text
                                           || static_cast<XmlObject*>(v.o)->nodeKind == XmlKind::Attribute);
        if (!simpleValue) {
            replaceChild(vm, x, std::size_t(i), v);
            return;
        }
    }
    // A string: the child's content becomes that text.
    XmlObject* child = x->children[std::size_t(i)];
    if (child->nodeKind == XmlKind::Element) {
        for (XmlObject* c : child->children)
            c->parent = nullptr;
        child->children.clear();
        std::string text = isXml(v) ? toString(vm, static_cast<XmlObject*>(v.o)) : vm.toStdString(v);
        if (!text.empty() || true) {
            XmlObject* t = newNode(vm, XmlKind::Text);
            t->value = vm.newString(text);
            t->parent = child;
            child->children.push_back(t);
        }
    } else {
        replaceChild(vm, x, std::size_t(i), v);
    }
}

// An empty list made for a name (x.a when x has no a): the node it would
// sit in, created on the way when the target chain allows.
XmlObject* resolveTarget(Vm& vm, XmlListObject* l, unsigned depth)
{
    if (l->items.size() == 1)
        return l->items[0];
    if (!l->items.empty() || !l->target || !l->hasTargetName || depth > 64)
        return nullptr;
    XmlObject* base = nullptr;
    if (l->target->kind == ObjectKind::Xml)
        base = static_cast<XmlObject*>(l->target);
    else
        base = resolveTarget(vm, static_cast<XmlListObject*>(l->target), depth + 1);
    if (!base || l->targetName.attribute || !l->targetName.localName)
        return base;
    std::vector<XmlObject*> found;
    getChildren(base, l->targetName, found);
    if (found.empty()) {
        setElement(vm, base, l->targetName, Value::string(vm.emptyString));
        // The new element has empty text content: make it empty.
        getChildren(base, l->targetName, found);
        if (!found.empty()) {
            for (XmlObject* c : found.back()->children)
                c->parent = nullptr;
            found.back()->children.clear();
        }
    }
    if (found.size() != 1)
        return nullptr;
    l->items.push_back(found[0]);
    return found[0];
}

}

// Whether the text is an XML name without a colon (an NCName), as isXMLName
// and setName need. Letters beyond Latin-1 are taken as letters, as most are.
namespace {

bool ncNameStart(char16_t c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'
        || (c >= 0xC0 && c != 0xD7 && c != 0xF7 && (c < 0x2000 || c >= 0x3001) && (c < 0xD800 || c > 0xDFFF));
}

bool ncNameChar(char16_t c)
{
    return ncNameStart(c) || (c >= '0' && c <= '9') || c == '.' || c == '-' || c == 0xB7 || (c >= 0x300 && c <= 0x36F);
}

}

bool isNcName(std::u16string_view s)
{
    if (s.empty() || !ncNameStart(s[0]))
        return false;
    for (char16_t c : s)
        if (!ncNameChar(c))
            return false;
    return true;
}

void insertChildren(Vm& vm, XmlObject* parent, std::size_t at, const Value& v, Placement placement)
{
    if (placement == Placement::Move && (isXml(v) || isXmlList(v))) {
        std::vector<XmlObject*> items = itemsOf(v.o);
        for (XmlObject* x : items) {
            if (x->nodeKind == XmlKind::Attribute || !x->parent)
                continue;
            checkAncestry(vm, parent, { x });
            auto& siblings = x->parent->children;
            auto it = std::find(siblings.begin(), siblings.end(), x);
            if (it != siblings.end()) {
                if (x->parent == parent && std::size_t(it - siblings.begin()) < at)
                    --at;
                siblings.erase(it);
            }
            x->parent = nullptr;
        }
    }
    std::vector<XmlObject*> nodes = contentNodes(vm, v, parent, Copy::WhenParented);
    checkAncestry(vm, parent, nodes);
    at = std::min(at, parent->children.size());
    vm.charge(nodes.size() * sizeof(void*));
    parent->children.insert(parent->children.begin() + std::ptrdiff_t(at), nodes.begin(), nodes.end());
}

void replaceChild(Vm& vm, XmlObject* parent, std::size_t at, const Value& v)
{
    if (at >= parent->children.size()) {
        insertChildren(vm, parent, parent->children.size(), v);
        return;
    }
    std::vector<XmlObject*> nodes = contentNodes(vm, v, parent);
    checkAncestry(vm, parent, nodes);
    parent->children[at]->parent = nullptr;
    parent->children.erase(parent->children.begin() + std::ptrdiff_t(at));
    parent->children.insert(parent->children.begin() + std::ptrdiff_t(at), nodes.begin(), nodes.end());
}

Value getFrom(Vm& vm, Object* o, const Name& n)
{
    std::uint32_t index;
    if (isIndexName(n, index)) {
        if (o->kind == ObjectKind::Xml)
            return index == 0 ? Value::object(o) : Value();
        auto* l = static_cast<XmlListObject*>(o);
        return index < l->items.size() ? Value::object(l->items[index]) : Value();
    }
    XmlName name = nameOf(vm, n);
    XmlListObject* list = newList(vm);
    list->target = o;
    list->targetName = name;
    list->hasTargetName = true;
    for (XmlObject* x : itemsOf(o))
        if (x->nodeKind == XmlKind::Element)
            getChildren(x, name, list->items);
    vm.charge(list->items.size() * sizeof(void*));
    return Value::object(list);
}

void setOn(Vm& vm, Object* o, const Name& n, const Value& v)
{
    std::uint32_t index;
    bool indexed = isIndexName(n, index);
    if (o->kind == ObjectKind::Xml) {
        auto* x = static_cast<XmlObject*>(o);
        if (indexed)
            vm.throwError(ErrorType::TypeError, 1087, "Assignment to indexed XML is not allowed.");
        if (x->nodeKind != XmlKind::Element)
            return;
        XmlName name = nameOf(vm, n);
        if (name.attribute)
            setAttribute(vm, x, name, v);
        else
            setElement(vm, x, name, v);
        return;
    }
    auto* l = static_cast<XmlListObject*>(o);
    if (!indexed) {
        if (l->items.empty())
            resolveTarget(vm, l, 0);
        if (l->items.size() == 1) {
            setOn(vm, l->items[0], n, v);
            return;
        }
        if (l->items.empty())
            return;
        vm.throwError(ErrorType::TypeError, 1089, "Assignment to lists with more than one item is not supported.");
    }
    if (index >= l->items.size()) {
        XmlObject* r = nullptr;
        if (l->target && l->hasTargetName) {
            if (l->target->kind == ObjectKind::Xml)
                r = static_cast<XmlObject*>(l->target);
            else
                r = resolveTarget(vm, static_cast<XmlListObject*>(l->target), 0);
        }
        if (r && l->hasTargetName && l->targetName.localName) {
            if (l->targetName.attribute) {
                setAttribute(vm, r, l->targetName, v);
                std::vector<XmlObject*> found;
                getChildren(r, l->targetName, found);
                if (!found.empty())
                    l->items.push_back(found.back());
                return;
            }
            // A new element after the list's last item in the target.
            std::size_t at = r->children.size();
            if (!l->items.empty()) {
                std::int32_t last = childIndex(l->items.back());
                if (last >= 0 && l->items.back()->parent == r)
                    at = std::size_t(last) + 1;
            }
            XmlObject* y = newNode(vm, XmlKind::Element);
            y->localName = l->targetName.localName;
            y->uri = l->targetName.uri ? l->targetName.uri : vm.emptyString;
            y->parent = r;
            if (isXml(v) && static_cast<XmlObject*>(v.o)->nodeKind == XmlKind::Element) {
                XmlObject* copy = deepCopy(vm, static_cast<XmlObject*>(v.o), r);
                r->children.insert(r->children.begin() + std::ptrdiff_t(at), copy);
                l->items.push_back(copy);
                return;
            }
            r->children.insert(r->children.begin() + std::ptrdiff_t(at), y);
            l->items.push_back(y);
            if (isXmlList(v)) {
                replaceChild(vm, r, at, v);
                return;
            }
            XmlObject* t = newNode(vm, XmlKind::Text);
            t->value = vm.toString(v);
            t->parent = y;
            y->children.push_back(t);
            return;
        }
        // A list without a target collects the nodes themselves.
        if (isXml(v)) {
            l->items.push_back(static_cast<XmlObject*>(v.o));
        } else if (isXmlList(v)) {
            for (XmlObject* x : static_cast<XmlListObject*>(v.o)->items)
                l->items.push_back(x);
        } else {
            XmlObject* t = newNode(vm, XmlKind::Text);
            t->value = vm.toString(v);
            l->items.push_back(t);
        }
        vm.charge(sizeof(void*));
        return;
    }
    XmlObject* item = l->items[index];
    if (item->nodeKind == XmlKind::Attribute) {
        XmlName an { item->uri, item->localName, true };
        if (item->parent)
            setAttribute(vm, item->parent, an, v);
        else
            item->value = vm.toString(v);
        return;
    }
    // Text given to an element (a string, or XML text) becomes its content.
    bool textValue = !isXmlOrList(v)
        || (isXml(v) && (static_cast<XmlObject*>(v.o)->nodeKind == XmlKind::Text
                            || static_cast<XmlObject*>(v.o)->nodeKind == XmlKind::Attribute));
    if (textValue && item->nodeKind == XmlKind::Element) {
        for (XmlObject* c : item->children)
            c->parent = nullptr;
        item->children.clear();
        XmlObject* t = newNode(vm, XmlKind::Text);
        t->value = isXml(v) ? static_cast<XmlObject*>(v.o)->value : vm.toString(v);
        t->parent = item;
        item->children.push_back(t);
        return;
    }
    XmlObject* parent = item->parent;
    std::int32_t at = childIndex(item);
    if (parent && at >= 0) {
        std::size_t before = parent->children.size();
        replaceChild(vm, parent, std::size_t(at), v);
        std::size_t added = parent->children.size() + 1 - before;
        l->items.erase(l->items.begin() + index);
        for (std::size_t k = 0; k < added; ++k)
            l->items.insert(l->items.begin() + index + std::ptrdiff_t(k), parent->children[std::size_t(at) + k]);
        return;
    }
    if (isXml(v)) {
        l->items[index] = static_cast<XmlObject*>(v.o);
    } else if (isXmlList(v)) {
        auto& src = static_cast<XmlListObject*>(v.o)->items;
        l->items.erase(l->items.begin() + index);
        l->items.insert(l->items.begin() + index, src.begin(), src.end());
    } else if (item->nodeKind == XmlKind::Element) {
        for (XmlObject* c : item->children)
            c->parent = nullptr;
        item->children.clear();
        XmlObject* t = newNode(vm, XmlKind::Text);
        t->value = vm.toString(v);
        t->parent = item;
        item->children.push_back(t);
    } else {
        item->value = vm.toString(v);
    }
}

bool deleteFrom(Vm& vm, Object* o, const Name& n)
{
    std::uint32_t index;
    bool indexed = isIndexName(n, index);
    if (o->kind == ObjectKind::XmlList && indexed) {
        auto* l = static_cast<XmlListObject*>(o);
        if (index >= l->items.size())
            return true;
        XmlObject* item = l->items[index];
        if (XmlObject* p = item->parent) {
            auto& from = item->nodeKind == XmlKind::Attribute ? p->attributes : p->children;
            from.erase(std::remove(from.begin(), from.end(), item), from.end());
            item->parent = nullptr;
        }
        l->items.erase(l->items.begin() + index);
        return true;
    }
    if (indexed)
        vm.throwError(ErrorType::TypeError, 1119, "Delete operator is not supported with operand of type XML.");
    XmlName name = nameOf(vm, n);
    for (XmlObject* x : itemsOf(o)) {
        if (x->nodeKind != XmlKind::Element)
            continue;
        auto& from = name.attribute ? x->attributes : x->children;
        for (std::size_t i = 0; i < from.size();) {
            if (matches(name, from[i])) {
                from[i]->parent = nullptr;
                from.erase(from.begin() + std::ptrdiff_t(i));
            } else {
                ++i;
            }
        }
    }
    return true;
}

bool hasIn(Vm& vm, Object* o, const Name& n)
{
    std::uint32_t index;
    if (isIndexName(n, index))
        return o->kind == ObjectKind::Xml ? index == 0 : index < static_cast<XmlListObject*>(o)->items.size();
    XmlName name = nameOf(vm, n);
    std::vector<XmlObject*> found;
    for (XmlObject* x : itemsOf(o))
        if (x->nodeKind == XmlKind::Element)
            getChildren(x, name, found);
    return !found.empty();
}

XmlListObject* descendantsOf(Vm& vm, const Value& v, const Name& n)
{
    if (!isXmlOrList(v))
        vm.throwError(ErrorType::TypeError, 1016, "Descendants operator (..) not supported on type "
                + vm.describeForError(v) + ".");
    XmlName name = nameOf(vm, n);
    XmlListObject* list = newList(vm);
    for (XmlObject* x : itemsOf(v.o))
        if (x->nodeKind == XmlKind::Element)
            descendants(x, name, list->items);
    vm.charge(list->items.size() * sizeof(void*));
    return list;
}

Value callOn(Vm& vm, const Value& self, const Name& n, Args args)
{
    Object* o = self.o;
    if (const Binding* b = vm.findTrait(o->traits, n); b && b->kind == BindingKind::Method) {
        Method* m = o->traits->methods[b->slot];
        return vm.invoke(m, m->scope, self, args);
    }
    if (n.name && n.matchesPublic())
        for (Object* p = o->proto; p; p = p->proto)
            if (p->dyn)
                if (Value* f = p->dyn->find(n.name); f && f->isObject()
                    && (f->o->kind == ObjectKind::Function || f->o->kind == ObjectKind::Class))
                    return vm.call(*f, self, args);
    if (o->kind == ObjectKind::XmlList) {
        auto* l = static_cast<XmlListObject*>(o);
        if (l->items.size() == 1)
            return callOn(vm, Value::object(l->items[0]), n, args);
        if (n.name && vm.findTrait(vm.xmlClass->instanceTraits, n))
            vm.throwError(ErrorType::TypeError, 1086, "The " + n.name->utf8 + " method only works on lists containing one item.");
    }
    bool simple = o->kind == ObjectKind::Xml ? hasSimpleContent(static_cast<XmlObject*>(o))
                                             : listHasSimpleContent(static_cast<XmlListObject*>(o));
    if (simple && n.name) {
        Value text = Value::string(vm.toString(self));
        Name stringName = vm.publicName(n.name->utf8);
        if (vm.hasProperty(text, stringName))
            return vm.callProperty(text, stringName, args);
    }
    vm.throwError(ErrorType::TypeError, 1006, (n.name ? n.name->utf8 : std::string("value")) + " is not a function.");
}

}

}
