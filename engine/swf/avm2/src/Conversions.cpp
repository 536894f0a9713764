// Conversions between the value kinds, as ECMAScript 3 defines them, with
// ActionScript's differences (undefined prints as "undefined", null as
// "null", ints stay ints).

#include "Vm.h"
#include "builtins/Xml.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace velmora::swf::avm2 {

namespace {

// Turns one kind of script value into another, and compares or adds values on top of that. Objects
// go through toPrimitive first, which may run script code by way of valueOf or toString; the
// primitive it gives then follows the plain number or string rules. Strings become numbers in
// stringToNumber, which trims white space through skipSpace and isSpace, and numbers become text
// in formatNumber. Equality, ordering and addition try cheap same-kind cases first and convert
// after those fail.
bool isSpace(char32_t c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f' || c == 0xA0 || c == 0x2028
        || c == 0x2029 || c == 0xFEFF || c == 0x3000 || c == 0x1680 || (c >= 0x2000 && c <= 0x200B)
        || c == 0x202F || c == 0x205F;
}

// Skips one UTF-8 space character at `pos`, if there is one.
bool skipSpace(const std::string& s, std::size_t& pos, bool backwards)
{
    // Decodes one to three bytes, which is enough because the spaces isSpace knows all lie below
    // U+10000. A four-byte lead or a cut-off sequence gives U+FFFD with length 1, which is no
    // space, so trimming stops there.
    auto decodeAt = [&](std::size_t at, std::size_t& len) -> char32_t {
        unsigned char c = static_cast<unsigned char>(s[at]);
        if (c < 0x80) { len = 1; return c; }
        if ((c >> 5) == 6 && at + 1 < s.size()) { len = 2; return char32_t((c & 0x1F) << 6 | (s[at + 1] & 0x3F)); }
        if ((c >> 4) == 14 && at + 2 < s.size()) {
            len = 3;
            return char32_t((c & 0x0F) << 12 | (s[at + 1] & 0x3F) << 6 | (s[at + 2] & 0x3F));
        }
        len = 1;
        return 0xFFFD;
    };
    if (!backwards) {
        if (pos >= s.size())
            return false;
        std::size_t len;
        if (isSpace(decodeAt(pos, len))) {
            pos += len;
            return true;
        }
        return false;
    }
    if (pos == 0)
        return false;
    // Steps back over continuation bytes to the lead byte. For text ending in U+00A0, bytes C2 A0,
    // len 1 lands on A0 and goes on, len 2 lands on C2, and decodeAt gives 0xA0 with length 2, so
    // pos drops by 2.
    for (std::size_t len = 1; len <= 3 && len <= pos; ++len) {
        std::size_t at = pos - len;
        unsigned char c = static_cast<unsigned char>(s[at]);
        if ((c & 0xC0) == 0x80)
            continue;
        std::size_t got;
        char32_t cp = decodeAt(at, got);
        if (got == len && isSpace(cp)) {
            pos = at;
            return true;
        }
        return false;
    }
    return false;
}

double stringToNumber(const std::string& text)
{
    // The reference reads the text only up to a NUL character.
    std::size_t begin = 0, end = std::min(text.size(), text.find('\0'));
    while (skipSpace(text, begin, false)) { }
    while (end > begin && skipSpace(text, end, true)) { }
    if (begin >= end)
        return 0;
    std::string s = text.substr(begin, end - begin);
    if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
        double v = 0;
        for (std::size_t i = 2; i < s.size(); ++i) {
            char c = s[i];
            int d = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
            if (d < 0)
                return std::nan("");
            v = v * 16 + d;
        }
        return v;
    }
    std::size_t i = 0;
    bool negative = false;
    if (s[i] == '+' || s[i] == '-') {
        negative = s[i] == '-';
        ++i;
    }
    if (s.compare(i, std::string::npos, "Infinity") == 0)
        return negative ? -INFINITY : INFINITY;
    // Digits, an optional fraction, an optional exponent; nothing else.
    std::size_t start = i;
    bool digits = false;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') { ++i; digits = true; }
    if (i < s.size() && s[i] == '.') {
        ++i;
        while (i < s.size() && s[i] >= '0' && s[i] <= '9') { ++i; digits = true; }
    }
    if (!digits)
        return std::nan("");
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        std::size_t e = i + 1;
        if (e < s.size() && (s[e] == '+' || s[e] == '-'))
            ++e;
        if (e < s.size() && s[e] >= '0' && s[e] <= '9') {
            i = e;
            while (i < s.size() && s[i] >= '0' && s[i] <= '9')
                ++i;
        } else if (e == s.size()) {
            // A bare exponent mark at the end ("4e") is ignored.
            i = e;
        }
    }
    if (i != s.size())
        return std::nan("");
    double v = std::strtod(s.c_str() + start, nullptr);
    return negative ? -v : v;
}

}

// Objects are reduced with the number preference and converted again; the recursion ends because
// toPrimitive hands back a primitive.
double Vm::toNumber(const Value& v)
{
    switch (v.tag) {
    case Tag::Undefined: return std::nan("");
    case Tag::Null: return 0;
    case Tag::Bool: return v.b ? 1 : 0;
    case Tag::Int: return v.i;
    case Tag::Number: return v.d;
    case Tag::String: return stringToNumber(v.s->utf8);
    case Tag::Object: return toNumber(toPrimitive(v, false));
    }
    return 0;
}

std::int32_t Vm::toInt32(const Value& v)
{
    if (v.tag == Tag::Int)
        return v.i;
    return static_cast<std::int32_t>(toUint32(v));
}

// Drops the fraction and reduces modulo 2^32. fmod keeps the sign of its input, so negative
// results are moved up: -1.5 truncates to -1, and -1 + 4294967296 = 4294967295, which toInt32
// reads as -1. NaN and the infinities give 0, since casting them would be undefined behaviour.
std::uint32_t Vm::toUint32(const Value& v)
{
    if (v.tag == Tag::Int)
        return static_cast<std::uint32_t>(v.i);
    double d = toNumber(v);
    if (!std::isfinite(d))
        return 0;
    d = std::trunc(d);
    d = std::fmod(d, 4294967296.0);
    if (d < 0)
        d += 4294967296.0;
    return static_cast<std::uint32_t>(d);
}

bool Vm::toBoolean(const Value& v)
{
    switch (v.tag) {
    case Tag::Undefined:
    case Tag::Null: return false;
    case Tag::Bool: return v.b;
    case Tag::Int: return v.i != 0;
    case Tag::Number: return !(v.d == 0 || std::isnan(v.d));
    case Tag::String: return !v.s->utf8.empty();
    case Tag::Object: return true;
    }
    return false;
}

// ECMA-262 9.8.1: the shortest digits that read back as the same number,
// in plain notation from 1e-6 up to 1e21 and exponent notation beyond.
std::string Vm::formatNumber(double d)
{
    if (std::isnan(d))
        return "NaN";
    if (d == 0)
        return "0";
    if (std::isinf(d))
        return d < 0 ? "-Infinity" : "Infinity";
    std::string sign = d < 0 ? "-" : "";
    d = std::fabs(d);
    char buf[64];
    auto res = std::to_chars(buf, buf + sizeof buf, d, std::chars_format::scientific);
    std::string sci(buf, res.ptr);
    // d.ddddde±XX
    std::size_t e = sci.find('e');
    std::string digits;
    for (std::size_t i = 0; i < e; ++i)
        if (sci[i] != '.')
            digits += sci[i];
    int exponent = std::atoi(sci.c_str() + e + 1);
    while (digits.size() > 1 && digits.back() == '0')
        digits.pop_back();
    int k = int(digits.size());
    // n is the place of the decimal point counted from the first digit. 1234.5 has digits 12345
    // and exponent 3, so n = 4 and the middle case cuts 1234 from 5. 0.00012 has n = -3 and gets
    // three zeros after the point.
    int n = exponent + 1;
    std::string out;
    if (k <= n && n <= 21) {
        out = digits + std::string(std::size_t(n - k), '0');
    } else if (0 < n && n <= 21) {
        out = digits.substr(0, std::size_t(n)) + "." + digits.substr(std::size_t(n));
    } else if (-6 < n && n <= 0) {
        out = "0." + std::string(std::size_t(-n), '0') + digits;
    } else {
        // Exponent notation: 15 significant digits at most.
        if (k > 15) {
            char rounded[64];
            std::snprintf(rounded, sizeof rounded, "%.14e", d);
            std::string r(rounded);
            std::size_t re = r.find('e');
            digits.clear();
            for (std::size_t i = 0; i < re; ++i)
                if (r[i] != '.')
                    digits += r[i];
            while (digits.size() > 1 && digits.back() == '0')
                digits.pop_back();
            k = int(digits.size());
            // Rounding may carry into a new power of ten, so the exponent is read again.
            // 9.999999999999997e22 rounds to 1.00000000000000e+23, leaving the single digit 1 and
            // n = 24, printed as "1e+23".
            n = std::atoi(r.c_str() + re + 1) + 1;
        }
        std::string exp = (n - 1 >= 0 ? "+" : "-") + std::to_string(std::abs(n - 1));
        if (k == 1)
            out = digits + "e" + exp;
        else
            out = digits.substr(0, 1) + "." + digits.substr(1) + "e" + exp;
    }
    return sign + out;
}

// Radix 10, NaN and the infinities use formatNumber. Otherwise the fraction is dropped and digits
// are taken from the low end and put in front: 255 in base 16 gives 15, then 15 again, so "ff".
// radix must lie in 2 to 36, the range the digit table covers.
std::string Vm::formatNumberRadix(double d, int radix)
{
    if (radix == 10 || std::isnan(d) || std::isinf(d))
        return formatNumber(d);
    d = std::trunc(d);
    bool negative = d < 0;
    d = std::fabs(d);
    double ip = d;
    double fp = 0;
    std::string out;
    const char* digits = "0123456789abcdefghijklmnopqrstuvwxyz";
    if (ip == 0)
        out = "0";
    while (ip > 0) {
        int digit = int(std::fmod(ip, radix));
        out.insert(out.begin(), digits[digit]);
        ip = std::floor(ip / radix);
    }
    if (fp > 0) {
        out += '.';
        for (int i = 0; i < 20 && fp > 0; ++i) {
            fp *= radix;
            int digit = int(fp);
            out += digits[digit];
            fp -= digit;
        }
    }
    return negative ? "-" + out : out;
}

String* Vm::toString(const Value& v)
{
    switch (v.tag) {
    case Tag::Undefined: return intern("undefined");
    case Tag::Null: return intern("null");
    case Tag::Bool: return intern(v.b ? "true" : "false");
    case Tag::Int: {
        if (v.i >= 0 && v.i < 10)
            return intern(std::string(1, char('0' + v.i)));
        return newString(std::to_string(v.i));
    }
    case Tag::Number: return newString(formatNumber(v.d));
    case Tag::String: return v.s;
    case Tag::Object: {
        Value p = toPrimitive(v, true);
        return toString(p);
    }
    }
    return emptyString;
}

Value Vm::toPrimitive(const Value& v, bool preferString)
{
    if (v.tag != Tag::Object)
        return v;
    if (v.o->kind == ObjectKind::Boxed)
        return static_cast<BoxedObject*>(v.o)->value;
    if (v.o->kind == ObjectKind::Xml)
        return Value::string(newString(xml::toString(*this, static_cast<XmlObject*>(v.o))));
    if (v.o->kind == ObjectKind::XmlList)
        return Value::string(newString(xml::listToString(*this, static_cast<XmlListObject*>(v.o))));
    const char* order[2] = { "valueOf", "toString" };
    if (preferString)
        std::swap(order[0], order[1]);
    for (const char* name : order) {
        Value fn = getProperty(v, publicName(name));
        // An object there that cannot be called is a call of a non-function.
        if (fn.isObject() && fn.o->kind != ObjectKind::Function && fn.o->kind != ObjectKind::Class)
            throwError(ErrorType::TypeError, 1006, std::string(name) + " is not a function.");
        if (fn.isObject()) {
            Value r = call(fn, v, {});
            if (!r.isObject())
                return r;
        }
    }
    throwError(ErrorType::TypeError, 1050, "Cannot convert " + describeForError(v) + " to primitive.");
}

// Objects come back as they are, while primitives are wrapped in a new non-dynamic box with the
// class, traits and prototype of the class classOf finds. Each call makes a new box, so two boxes
// of one value are different objects to strictEquals.
Object* Vm::toObject(const Value& v)
{
    if (v.tag == Tag::Object)
        return v.o;
    if (v.tag == Tag::Null)
        throwError(ErrorType::TypeError, 1009, "Cannot access a property or method of a null object reference.");
    if (v.tag == Tag::Undefined)
        throwError(ErrorType::TypeError, 1010, "A term is undefined and has no properties.");
    auto* box = allocate<BoxedObject>();
    box->kind = ObjectKind::Boxed;
    box->value = v;
    ClassObject* cls = classOf(v);
    box->klass = cls;
    box->traits = cls->instanceTraits;
    box->proto = cls->prototype;
    box->dynamic = false;
    return box;
}

std::string Vm::typeOf(const Value& v)
{
    switch (v.tag) {
    case Tag::Undefined: return "undefined";
    case Tag::Null: return "object";
    case Tag::Bool: return "boolean";
    case Tag::Int:
    case Tag::Number: return "number";
    case Tag::String: return "string";
    case Tag::Object:
        if (v.o->kind == ObjectKind::Function)
            return "function";
        if (v.o->kind == ObjectKind::Xml || v.o->kind == ObjectKind::XmlList)
            return "xml";
        if (v.o->kind == ObjectKind::Boxed) {
            // Boxes of primitives report the primitive's type.
            return typeOf(static_cast<BoxedObject*>(v.o)->value);
        }
        return "object";
    }
    return "object";
}

// Int and Number count as one kind, so int 1 equals double 1.0. After that the tags must match, so
// null and undefined differ here. NaN is unequal to itself through the double comparison.
bool Vm::strictEquals(const Value& a, const Value& b)
{
    if (a.isNumber() && b.isNumber()) {
        if (a.tag == Tag::Int && b.tag == Tag::Int)
            return a.i == b.i;
        return a.asDouble() == b.asDouble();
    }
    if (a.tag != b.tag)
        return false;
    switch (a.tag) {
    case Tag::Undefined:
    case Tag::Null: return true;
    case Tag::Bool: return a.b == b.b;
    case Tag::String: return a.s == b.s || a.s->utf8 == b.s->utf8;
    case Tag::Object:
        if (a.o == b.o)
            return true;
        if (a.o->kind == ObjectKind::Namespace && b.o->kind == ObjectKind::Namespace)
            return static_cast<NamespaceObject*>(a.o)->ns->uri == static_cast<NamespaceObject*>(b.o)->ns->uri;
        if (a.o->kind == ObjectKind::Function && b.o->kind == ObjectKind::Function) {
            // Two closures of one method on one object are the same method.
            auto* fa = static_cast<FunctionObject*>(a.o);
            auto* fb = static_cast<FunctionObject*>(b.o);
            return fa->bound && fb->bound && fa->method == fb->method && strictEquals(fa->boundThis, fb->boundThis);
        }
        return false;
    default: return false;
    }
}

namespace {

// E4X's equality: lists compare item by item (a list of one as its item),
// nodes with simple content as text, other nodes by their whole trees.
bool xmlEquals(Vm& vm, const Value& a, const Value& b)
{
    if (isXmlList(a)) {
        auto* l = static_cast<XmlListObject*>(a.o);
        if (b.isUndefined() && l->items.empty())
            return true;
        if (isXmlList(b)) {
            auto* m = static_cast<XmlListObject*>(b.o);
            if (l->items.size() != m->items.size())
                return false;
            for (std::size_t i = 0; i < l->items.size(); ++i)
                if (!vm.looseEquals(Value::object(l->items[i]), Value::object(m->items[i])))
                    return false;
            return true;
        }
        return l->items.size() == 1 && vm.looseEquals(Value::object(l->items[0]), b);
    }
    if (isXmlList(b))
        return xmlEquals(vm, b, a);
    auto* x = static_cast<XmlObject*>(a.o);
    auto textLike = [](XmlObject* n) { return n->nodeKind == XmlKind::Text || n->nodeKind == XmlKind::Attribute; };
    if (isXml(b)) {
        auto* y = static_cast<XmlObject*>(b.o);
        if ((textLike(x) && xml::hasSimpleContent(y)) || (textLike(y) && xml::hasSimpleContent(x)))
            return xml::toString(vm, x) == xml::toString(vm, y);
        return xml::deepEquals(vm, x, y);
    }
    if (b.isNullish())
        return false;
    if (b.isObject())
        return false;
    Value text = Value::string(vm.newString(xml::hasSimpleContent(x) ? xml::toString(vm, x) : xml::toXmlString(vm, x)));
    return vm.looseEquals(text, b);
}

}

bool Vm::looseEquals(const Value& a, const Value& b)
{
    if (a.isNumber() && b.isNumber())
        return a.asDouble() == b.asDouble();
    if (isXmlOrList(a))
        return xmlEquals(*this, a, b);
    if (isXmlOrList(b))
        return xmlEquals(*this, b, a);
    if (a.tag == b.tag)
        return strictEquals(a, b);
    if (a.isNullish() && b.isNullish())
        return true;
    if (a.isNullish() || b.isNullish())
        return false;
    if (a.isNumber() && b.isString())
        return a.asDouble() == toNumber(b);
    if (a.isString() && b.isNumber())
        return toNumber(a) == b.asDouble();
    if (a.tag == Tag::Bool)
        return looseEquals(Value::number(a.b ? 1 : 0), b);
    if (b.tag == Tag::Bool)
        return looseEquals(a, Value::number(b.b ? 1 : 0));
    if ((a.isString() || a.isNumber()) && b.isObject())
        return looseEquals(a, toPrimitive(b, b.o->kind == ObjectKind::Date));
    if (a.isObject() && (b.isString() || b.isNumber()))
        return looseEquals(toPrimitive(a, a.o->kind == ObjectKind::Date), b);
    return false;
}

// An empty result means one side was NaN, and callers must not take it for either answer. Two
// strings are compared as text, so "10" < "9" holds, while "10" and 9 compare as numbers.
std::optional<bool> Vm::lessThan(const Value& a, const Value& b)
{
    if (a.tag == Tag::Int && b.tag == Tag::Int)
        return a.i < b.i;
    Value pa = toPrimitive(a, false);
    Value pb = toPrimitive(b, false);
    if (pa.isString() && pb.isString()) {
        // By UTF-16 code units; UTF-8 byte order agrees except around
        // surrogates, which compare as the code points they make.
        return pa.s->utf16() < pb.s->utf16();
    }
    double x = toNumber(pa), y = toNumber(pb);
    if (std::isnan(x) || std::isnan(y))
        return std::nullopt;
    return x < y;
}

Value Vm::add(const Value& a, const Value& b)
{
    if (a.tag == Tag::Int && b.tag == Tag::Int)
        return Value::number(double(a.i) + double(b.i));
    if (a.isNumber() && b.isNumber())
        return Value::number(a.asDouble() + b.asDouble());
    // XML and lists add up to a list of both.
    if (isXmlOrList(a) && isXmlOrList(b)) {
        XmlListObject* l = xml::newList(*this);
        for (XmlObject* x : xml::itemsOf(a.o))
            l->items.push_back(x);
        for (XmlObject* x : xml::itemsOf(b.o))
            l->items.push_back(x);
        charge(l->items.size() * sizeof(void*));
        return Value::object(l);
    }
    // Without a hint, dates give their text and other objects their value.
    Value pa = toPrimitive(a, a.isObject() && a.o->kind == ObjectKind::Date);
    Value pb = toPrimitive(b, b.isObject() && b.o->kind == ObjectKind::Date);
    if (pa.isString() || pb.isString()) {
        String* sa = toString(pa);
        String* sb = toString(pb);
        if (sa->utf8.empty())
            return Value::string(sb);
        if (sb->utf8.empty())
            return Value::string(sa);
        return Value::string(newString(sa->utf8 + sb->utf8));
    }
    return Value::number(toNumber(pa) + toNumber(pb));
}

}
