// JSON: parse (strict JSON text, with an optional reviver) and stringify
// (toJSON, a replacer function or property list, indentation), as
// ECMAScript 5 describes them. Sealed objects write their public variables
// and getters; a cycle is a TypeError (#1129), bad text a SyntaxError (#1132).

#include "Helpers.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>

namespace velmora::swf::avm2 {

namespace {

constexpr unsigned kMaxDepth = 512;

[[noreturn]] void badInput(Vm& vm)
{
    vm.throwError(ErrorType::SyntaxError, 1132, "Invalid JSON parse input.");
}

class Parser {
public:
    Parser(Vm& vm, std::u16string text)
        : m_vm(vm)
        , m_text(std::move(text))
    {
    }

    Value document()
    {
        Value v = value(0);
        skipSpace();
        if (m_pos != m_text.size())
            badInput(m_vm);
        return v;
    }

private:
    void skipSpace()
    {
        while (m_pos < m_text.size()
            && (m_text[m_pos] == ' ' || m_text[m_pos] == '\t' || m_text[m_pos] == '\n' || m_text[m_pos] == '\r'))
            ++m_pos;
    }
    char16_t peek() const { return m_pos < m_text.size() ? m_text[m_pos] : 0; }
    void expect(char16_t c)
    {
        skipSpace();
        if (peek() != c)
            badInput(m_vm);
        ++m_pos;
    }
    bool literal(const char* word)
    {
        std::size_t n = std::char_traits<char>::length(word);
        if (m_text.size() - m_pos < n)
            return false;
        for (std::size_t i = 0; i < n; ++i)
            if (m_text[m_pos + i] != char16_t(word[i]))
                return false;
        m_pos += n;
        return true;
    }

    Value value(unsigned depth)
    {
        if (depth > kMaxDepth)
            badInput(m_vm);
        skipSpace();
        char16_t c = peek();
        if (c == '{')
            return object(depth);
        if (c == '[')
            return array(depth);
        if (c == '"')
            return Value::string(m_vm.newString(toUtf8(string())));
        if (c == '-' || (c >= '0' && c <= '9'))
            return number();
        if (literal("true"))
            return Value::boolean(true);
        if (literal("false"))
            return Value::boolean(false);
        if (literal("null"))
            return Value::null();
        badInput(m_vm);
    }

    Value object(unsigned depth)
    {
        ++m_pos;
        Object* o = m_vm.newObject();
        skipSpace();
        if (peek() == '}') {
            ++m_pos;
            return Value::object(o);
        }
        for (;;) {
            skipSpace();
            if (peek() != '"')
                badInput(m_vm);
            String* key = m_vm.intern(toUtf8(string()));
            expect(':');
            Value v = value(depth + 1);
            m_vm.setProperty(Value::object(o), Name { key, m_vm.publicNs(), nullptr, false, false, 0, nullptr }, v);
            skipSpace();
            if (peek() == ',') {
                ++m_pos;
                continue;
            }
            expect('}');
            return Value::object(o);
        }
    }

    Value array(unsigned depth)
    {
        ++m_pos;
        ArrayObject* a = m_vm.newArray();
        skipSpace();
        if (peek() == ']') {
            ++m_pos;
            return Value::object(a);
        }
        for (;;) {
            Value v = value(depth + 1);
            m_vm.charge(sizeof(Value));
            a->items.push_back(v);
            skipSpace();
            if (peek() == ',') {
                ++m_pos;
                continue;
            }
            expect(']');
            return Value::object(a);
        }
    }

    std::u16string string()
    {
        ++m_pos;
        std::u16string out;
        for (;;) {
            if (m_pos >= m_text.size())
                badInput(m_vm);
            char16_t c = m_text[m_pos++];
            if (c == '"')
                return out;
            if (c < 0x20)
                badInput(m_vm);
            if (c != '\\') {
                out += c;
                continue;
            }
            if (m_pos >= m_text.size())
                badInput(m_vm);
            char16_t e = m_text[m_pos++];
            switch (e) {
            case '"': case '\\': case '/': out += e; break;
            case 'b': out += u'\b'; break;
            case 'f': out += u'\f'; break;
            case 'n': out += u'\n'; break;
            case 'r': out += u'\r'; break;
            case 't': out += u'\t'; break;
            case 'u': {
                if (m_text.size() - m_pos < 4)
                    badInput(m_vm);
                char16_t v = 0;
                for (int i = 0; i < 4; ++i) {
                    char16_t h = m_text[m_pos++];
                    int d = h >= '0' && h <= '9' ? h - '0' : h >= 'a' && h <= 'f' ? h - 'a' + 10 : h >= 'A' && h <= 'F' ? h - 'A' + 10 : -1;
                    if (d < 0)
                        badInput(m_vm);
                    v = char16_t(v * 16 + d);
                }
                out += v;
                break;
            }
            default:
                badInput(m_vm);
            }
        }
    }

    Value number()
    {
        std::size_t start = m_pos;
        if (peek() == '-')
            ++m_pos;
        if (peek() == '0') {
            ++m_pos;
        } else if (peek() >= '1' && peek() <= '9') {
            while (peek() >= '0' && peek() <= '9')
                ++m_pos;
        } else {
            badInput(m_vm);
        }
        if (peek() == '.') {
            ++m_pos;
            if (!(peek() >= '0' && peek() <= '9'))
                badInput(m_vm);
            while (peek() >= '0' && peek() <= '9')
                ++m_pos;
        }
        if (peek() == 'e' || peek() == 'E') {
            ++m_pos;
            if (peek() == '+' || peek() == '-')
                ++m_pos;
            if (!(peek() >= '0' && peek() <= '9'))
                badInput(m_vm);
            while (peek() >= '0' && peek() <= '9')
                ++m_pos;
        }
        std::string digits;
        for (std::size_t i = start; i < m_pos; ++i)
            digits += char(m_text[i]);
        return Value::number(std::strtod(digits.c_str(), nullptr));
    }

    Vm& m_vm;
    std::u16string m_text;
    std::size_t m_pos { 0 };
};

Name publicKey(Vm& vm, String* key)
{
    return Name { key, vm.publicNs(), nullptr, false, false, 0, nullptr };
}

// The own enumerable keys of a parsed or plain object, in order.
std::vector<String*> ownKeys(Vm& vm, Object* o)
{
    std::vector<String*> keys;
    if (o->kind == ObjectKind::Array) {
        auto* a = static_cast<ArrayObject*>(o);
        for (std::size_t i = 0; i < a->items.size(); ++i)
            keys.push_back(vm.intern(std::to_string(i)));
    }
    if (o->dyn)
        for (auto& e : o->dyn->entries)
            if (!e.deleted && e.enumerable)
                keys.push_back(e.name);
    return keys;
}

Value revive(Vm& vm, const Value& reviver, const Value& holder, String* key, unsigned depth)
{
    Value v = vm.getProperty(holder, publicKey(vm, key));
    if (v.isObject() && depth < kMaxDepth && (v.o->kind == ObjectKind::Array || v.o->kind == ObjectKind::Plain)) {
        for (String* k : ownKeys(vm, v.o)) {
            Value n = revive(vm, reviver, v, k, depth + 1);
            if (n.isUndefined())
                vm.deleteProperty(v, publicKey(vm, k));
            else
                vm.setProperty(v, publicKey(vm, k), n);
        }
    }
    Value args[2] = { Value::string(key), v };
    return vm.call(reviver, holder, Args(args, 2));
}

Value parse(Vm& vm, Value, Args a)
{
    Value text = arg(a, 0);
    if (text.isNullish())
        badInput(vm);
    Parser parser(vm, vm.toString(text)->utf16());
    Value result = parser.document();
    Value reviver = arg(a, 1);
    if (!reviver.isNullish() && !(reviver.isObject() && reviver.o->kind == ObjectKind::Function))
        vm.throwError(ErrorType::TypeError, 1034, "Type Coercion failed: cannot convert " + vm.describeForError(reviver)
                + " to Function.");
    if (reviver.isObject()) {
        Object* root = vm.newObject();
        String* empty = vm.emptyString;
        root->dynamicProperties().set(empty, result);
        return revive(vm, reviver, Value::object(root), empty, 0);
    }
    return result;
}

void quote(std::u16string_view s, std::string& out)
{
    std::u16string q;
    q += u'"';
    for (char16_t c : s) {
        switch (c) {
        case '"': q += u"\\\""; break;
        case '\\': q += u"\\\\"; break;
        case '\b': q += u"\\b"; break;
        case '\f': q += u"\\f"; break;
        case '\n': q += u"\\n"; break;
        case '\r': q += u"\\r"; break;
        case '\t': q += u"\\t"; break;
        default:
            if (c < 0x20) {
                static const char hex[] = "0123456789abcdef";
                q += u"\\u00";
                q += char16_t(hex[c >> 4]);
                q += char16_t(hex[c & 15]);
            } else {
                q += c;
            }
        }
    }
    q += u'"';
    out += toUtf8(q);
}

class Writer {
public:
    Writer(Vm& vm, Value replacer, std::string gap)
        : m_vm(vm)
        , m_replacer(replacer)
        , m_gap(std::move(gap))
    {
        if (replacer.isObject() && replacer.o->kind == ObjectKind::Array) {
            m_hasList = true;
            for (const Value& v : static_cast<ArrayObject*>(replacer.o)->items) {
                if (v.isString() || v.isNumber()) {
                    String* k = vm.intern(vm.toString(v)->utf8);
                    if (std::find(m_list.begin(), m_list.end(), k) == m_list.end())
                        m_list.push_back(k);
                }
            }
        }
    }

    // False when the value writes nothing (undefined, functions).
    bool write(const Value& holder, String* key, Value v, std::string& out)
    {
        if (v.isObject()) {
            Name toJson = publicKey(m_vm, m_vm.intern("toJSON"));
            if (m_vm.hasProperty(v, toJson)) {
                Value fn = m_vm.getProperty(v, toJson);
                if (fn.isObject() && fn.o->kind == ObjectKind::Function) {
                    Value k = Value::string(key);
                    v = m_vm.call(fn, v, Args(&k, 1));
                }
            }
        }
        if (m_replacer.isObject() && m_replacer.o->kind == ObjectKind::Function) {
            Value args[2] = { Value::string(key), v };
            v = m_vm.call(m_replacer, holder, Args(args, 2));
        }
        if (v.isObject() && v.o->kind == ObjectKind::Boxed)
            v = static_cast<BoxedObject*>(v.o)->value;
        switch (v.tag) {
        case Tag::Undefined:
            return false;
        case Tag::Null:
            out += "null";
            return true;
        case Tag::Bool:
            out += v.b ? "true" : "false";
            return true;
        case Tag::Int:
        case Tag::Number:
            out += std::isfinite(v.asDouble()) ? Vm::formatNumber(v.asDouble()) : "null";
            return true;
        case Tag::String:
            quote(v.s->utf16(), out);
            return true;
        case Tag::Object:
            break;
        }
        Object* o = v.o;
        if (o->kind == ObjectKind::Function || o->kind == ObjectKind::Class)
            return false;
        if (m_open.count(o))
            m_vm.throwError(ErrorType::TypeError, 1129, "Cyclic structure cannot be converted to JSON string.");
        if (m_open.size() > kMaxDepth)
            m_vm.throwError(ErrorType::Error, 1023, "Stack overflow occurred.");
        m_open.insert(o);
        std::string stepback = m_indent;
        m_indent += m_gap;
        if (o->kind == ObjectKind::Array)
            writeArray(v, static_cast<ArrayObject*>(o), out);
        else
            writeObject(v, o, out);
        m_indent = stepback;
        m_open.erase(o);
        return true;
    }

private:
    void separator(std::string& out, bool first)
    {
        if (!first)
            out += ',';
        if (!m_gap.empty()) {
            out += '\n';
            out += m_indent;
        }
    }
    void close(std::string& out, bool empty, std::size_t depthIndent, char c)
    {
        if (!empty && !m_gap.empty()) {
            out += '\n';
            out += m_indent.substr(0, depthIndent);
        }
        out += c;
    }

    void writeArray(const Value& self, ArrayObject* a, std::string& out)
    {
        out += '[';
        std::size_t outer = m_indent.size() - m_gap.size();
        for (std::size_t i = 0; i < a->items.size(); ++i) {
            separator(out, i == 0);
            if (!write(self, m_vm.intern(std::to_string(i)), a->items[i], out))
                out += "null";
        }
        close(out, a->items.empty(), outer, ']');
    }

    void writeObject(const Value& self, Object* o, std::string& out)
    {
        std::vector<String*> keys;
        if (m_hasList) {
            keys = m_list;
        } else {
            // Public variables and getters of a class, then dynamic properties.
            if (o->traits && o->kind != ObjectKind::Plain)
                for (auto& [ns, name] : o->traits->names)
                    if (ns == m_vm.publicNs())
                        if (const Binding* b = o->traits->find(ns, name);
                            b && (b->kind == BindingKind::Slot || b->kind == BindingKind::Const
                                || (b->kind == BindingKind::Accessor && b->getter)))
                            if (std::find(keys.begin(), keys.end(), name) == keys.end())
                                keys.push_back(name);
            if (o->dyn)
                for (auto& e : o->dyn->entries)
                    if (!e.deleted && e.enumerable)
                        keys.push_back(e.name);
        }
        out += '{';
        std::size_t outer = m_indent.size() - m_gap.size();
        bool first = true;
        for (String* k : keys) {
            Name n = publicKey(m_vm, k);
            if (m_hasList && !m_vm.hasProperty(Value::object(o), n))
                continue;
            Value v = m_vm.getProperty(Value::object(o), n);
            std::string member;
            quote(k->utf16(), member);
            member += m_gap.empty() ? ":" : ": ";
            if (!write(self, k, v, member))
                continue;
            separator(out, first);
            first = false;
            out += member;
        }
        close(out, first, outer, '}');
    }

    Vm& m_vm;
    Value m_replacer;
    std::string m_gap;
    std::string m_indent;
    bool m_hasList { false };
    std::vector<String*> m_list;
    std::unordered_set<Object*> m_open;
};

Value stringify(Vm& vm, Value, Args a)
{
    Value replacer = arg(a, 1);
    if (!replacer.isNullish() && !(replacer.isObject() && (replacer.o->kind == ObjectKind::Function || replacer.o->kind == ObjectKind::Array)))
        vm.throwError(ErrorType::TypeError, 1131, "Replacer argument to JSON stringifier must be an array or a two parameter function.");
    Value space = arg(a, 2);
    if (space.isObject() && space.o->kind == ObjectKind::Boxed)
        space = static_cast<BoxedObject*>(space.o)->value;
    std::string gap;
    if (space.isNumber()) {
        double n = std::min(10.0, std::floor(space.asDouble()));
        if (n >= 1)
            gap.assign(std::size_t(n), ' ');
    } else if (space.isString()) {
        std::u16string s = space.s->utf16();
        gap = toUtf8(s.substr(0, 10));
    }
    Writer writer(vm, replacer, gap);
    Object* root = vm.newObject();
    root->dynamicProperties().set(vm.emptyString, arg(a, 0));
    std::string out;
    // Nothing to write (undefined, a function) gives the text "null".
    if (!writer.write(Value::object(root), vm.emptyString, arg(a, 0), out))
        return vm.str("null");
    return Value::string(vm.newString(std::move(out)));
}

}

void installJsonClass(Vm& vm)
{
    ClassObject* cls = vm.defineNativeClass("", "JSON", vm.objectClass, nullptr, nullptr, true);
    cls->notConstructible = true;
    vm.addMethod(cls, "parse", parse, 2);
    vm.addMethod(cls, "stringify", stringify, 3);
    // A date writes its text; a few classes write their name rather than their contents.
    if (ClassObject* date = vm.builtinClass("Date"))
        vm.addPrototypeMethod(date, "toJSON", [](Vm& vm, Value self, Args) {
            return vm.callProperty(self, vm.publicName("toString"), {});
        }, 1);
    for (const char* name : { "flash.utils::ByteArray", "flash.utils::Dictionary" })
        if (ClassObject* c = vm.builtinClass(name)) {
            std::string shortName = std::string(name).substr(std::string(name).rfind(':') + 1);
            vm.addPrototypeMethod(c, "toJSON", shortName == "ByteArray"
                    ? NativeFn([](Vm& vm, Value, Args) { return vm.str("ByteArray"); })
                    : NativeFn([](Vm& vm, Value, Args) { return vm.str("Dictionary"); }), 1);
        }
}

}
