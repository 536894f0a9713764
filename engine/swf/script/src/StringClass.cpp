// String: text as a list of characters (code points of its UTF-8 form);
// indices, lengths and character codes count characters, not bytes.

#include "Internal.h"

#include <algorithm>
#include <cmath>

namespace velmora::swf::script {

std::u32string decodeUtf8(const std::string& s)
{
    std::u32string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size();) {
        auto c = static_cast<unsigned char>(s[i]);
        std::size_t n = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : 0;
        char32_t cp = n == 0 ? c : n == 1 ? (c & 0x1F) : n == 2 ? (c & 0x0F) : (c & 0x07);
        std::size_t k = 1;
        for (; k <= n && i + k < s.size() && (static_cast<unsigned char>(s[i + k]) & 0xC0) == 0x80; ++k)
            cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
        if (k <= n)
            cp = c; // a broken sequence: the byte stands for itself
        out.push_back(cp);
        i += k <= n ? 1 : k;
    }
    return out;
}

std::string encodeUtf8(std::u32string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (char32_t c : text)
        appendUtf8(out, static_cast<unsigned>(c));
    return out;
}

std::size_t textLength(const std::string& s)
{
    std::size_t n = 0;
    for (unsigned char c : s)
        if ((c & 0xC0) != 0x80)
            ++n;
    return n;
}

namespace {

using Args = ValueList;

std::string thisString(Interpreter& in, Object* self)
{
    if (self && self->kind() == ObjectKind::String)
        return self->primitive.asString();
    return self ? in.toString(Value(self)) : std::string();
}

std::u32string thisText(Interpreter& in, Object* self)
{
    return decodeUtf8(thisString(in, self));
}

Value text(std::u32string_view t)
{
    return encodeUtf8(t);
}

Value stringConstructor(Interpreter& in, Object* self, Args& args)
{
    std::string s = args.empty() ? std::string() : in.toString(args[0]);
    if (self && in.constructing()) {
        Object* o = in.toObject(Value(s));
        return o;
    }
    return s;
}

Value stringToStringMethod(Interpreter& in, Object* self, Args&)
{
    return thisString(in, self);
}

Value stringCharAt(Interpreter& in, Object* self, Args& args)
{
    std::u32string s = thisText(in, self);
    double i = std::trunc(in.toNumber(argAt(args, 0)));
    if (std::isnan(i) || i < 0 || i >= static_cast<double>(s.size()))
        return std::string();
    return text(std::u32string_view(s).substr(static_cast<std::size_t>(i), 1));
}

Value stringCharCodeAt(Interpreter& in, Object* self, Args& args)
{
    std::u32string s = thisText(in, self);
    double i = std::trunc(in.toNumber(argAt(args, 0)));
    if (std::isnan(i) || i < 0 || i >= static_cast<double>(s.size()))
        return NAN;
    return static_cast<double>(s[static_cast<std::size_t>(i)]);
}

Value stringIndexOf(Interpreter& in, Object* self, Args& args)
{
    std::u32string s = thisText(in, self);
    std::u32string needle = decodeUtf8(in.toString(argAt(args, 0)));
    double from = args.size() > 1 ? in.toNumber(args[1]) : 0;
    std::size_t start = std::isnan(from) || from < 0 ? 0 : static_cast<std::size_t>(std::min(from, 1e9));
    if (start > s.size())
        return -1;
    auto at = s.find(needle, start);
    return at == std::u32string::npos ? -1.0 : static_cast<double>(at);
}

Value stringLastIndexOf(Interpreter& in, Object* self, Args& args)
{
    std::u32string s = thisText(in, self);
    std::u32string needle = decodeUtf8(in.toString(argAt(args, 0)));
    std::size_t start = std::u32string::npos;
    if (args.size() > 1) {
        double from = in.toNumber(args[1]);
        if (from < 0)
            return -1;
        if (!std::isnan(from))
            start = static_cast<std::size_t>(std::min(from, 1e9));
    }
    auto at = s.rfind(needle, start);
    return at == std::u32string::npos ? -1.0 : static_cast<double>(at);
}

// substr(start, length): a negative start counts from the end, and so
// does a negative length (what is left of the text after it).
Value stringSubstr(Interpreter& in, Object* self, Args& args)
{
    std::u32string s = thisText(in, self);
    std::size_t from = relativeIndex(in, argAt(args, 0), s.size(), 0);
    std::size_t count = s.size() - from;
    if (args.size() > 1 && !args[1].isUndefined()) {
        double n = std::trunc(in.toNumber(args[1]));
        if (n < 0)
            n += static_cast<double>(s.size());
        count = std::isnan(n) || n < 0 ? 0 : static_cast<std::size_t>(std::min(n, static_cast<double>(count)));
    }
    return text(std::u32string_view(s).substr(from, count));
}

// substring(start, end): both clamped to the text, swapped when reversed;
// nothing from a start at or past the end.
Value stringSubstring(Interpreter& in, Object* self, Args& args)
{
    std::u32string s = thisText(in, self);
    auto clamp = [&](const Value& v, std::size_t fallback) -> std::size_t {
        if (v.isUndefined())
            return fallback;
        double n = in.toNumber(v);
        if (std::isnan(n) || n < 0)
            return 0;
        return static_cast<std::size_t>(std::min(n, static_cast<double>(s.size())));
    };
    std::size_t from = clamp(argAt(args, 0), 0);
    std::size_t to = clamp(argAt(args, 1), s.size());
    if (from >= s.size())
        return std::string();
    if (from > to)
        std::swap(from, to);
    return text(std::u32string_view(s).substr(from, to - from));
}

Value stringSlice(Interpreter& in, Object* self, Args& args)
{
    std::u32string s = thisText(in, self);
    std::size_t from = relativeIndex(in, argAt(args, 0), s.size(), 0);
    std::size_t to = relativeIndex(in, argAt(args, 1), s.size(), s.size());
    return from < to ? text(std::u32string_view(s).substr(from, to - from)) : Value(std::string());
}

Value stringSplit(Interpreter& in, Object* self, Args& args)
{
    std::string s = thisString(in, self);
    ValueList parts;
    if (args.empty() || args[0].isUndefined()) {
        parts.push_back(s);
        return in.newArray(std::move(parts));
    }
    std::string separator = in.toString(args[0]);
    std::size_t limit = in.limits().maxArrayLength;
    if (args.size() > 1 && !args[1].isUndefined()) {
        // The count is a 32-bit integer (Infinity is 0); none below 1.
        std::int32_t n = toInt32(in.toNumber(args[1]));
        limit = n < 0 ? 0 : std::min(static_cast<std::size_t>(n), limit);
    }
    if (separator.empty()) {
        std::u32string t = decodeUtf8(s);
        for (std::size_t i = 0; i < t.size() && parts.size() < limit; ++i)
            parts.push_back(encodeUtf8(std::u32string_view(t).substr(i, 1)));
        return in.newArray(std::move(parts));
    }
    std::size_t pos = 0;
    while (parts.size() < limit) {
        in.charge(1);
        std::size_t at = s.find(separator, pos);
        if (at == std::string::npos) {
            parts.push_back(s.substr(pos));
            break;
        }
        parts.push_back(s.substr(pos, at - pos));
        pos = at + separator.size();
    }
    return in.newArray(std::move(parts));
}

// Case mapping for the scripts of Latin, Greek and Cyrillic letters.
char32_t upperCase(char32_t c)
{
    if ((c >= 'a' && c <= 'z') || (c >= 0xE0 && c <= 0xFE && c != 0xF7) || (c >= 0x3B1 && c <= 0x3CB && c != 0x3C2)
        || (c >= 0x430 && c <= 0x44F))
        return c - 0x20;
    if (c == 0xFF)
        return 0x178;
    if (c >= 0x450 && c <= 0x45F)
        return c - 0x50;
    if (c >= 0x100 && c <= 0x17F && c != 0x130 && c != 0x131 && c != 0x138 && c != 0x149 && c != 0x17F) {
        bool oddPairs = (c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E);
        if (oddPairs ? (c % 2 == 0) : (c % 2 == 1))
            return c - 1;
    }
    return c;
}

char32_t lowerCase(char32_t c)
{
    if ((c >= 'A' && c <= 'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7) || (c >= 0x391 && c <= 0x3AB && c != 0x3A2)
        || (c >= 0x410 && c <= 0x42F))
        return c + 0x20;
    if (c == 0x178)
        return 0xFF;
    if (c >= 0x400 && c <= 0x40F)
        return c + 0x50;
    if (c >= 0x100 && c <= 0x17F && c != 0x130 && c != 0x131 && c != 0x138 && c != 0x149 && c != 0x17F) {
        bool oddPairs = (c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E);
        if (oddPairs ? (c % 2 == 1) : (c % 2 == 0))
            return c + 1;
    }
    return c;
}

Value stringToUpperCase(Interpreter& in, Object* self, Args&)
{
    std::u32string s = thisText(in, self);
    for (auto& c : s)
        c = upperCase(c);
    return text(s);
}

Value stringToLowerCase(Interpreter& in, Object* self, Args&)
{
    std::u32string s = thisText(in, self);
    for (auto& c : s)
        c = lowerCase(c);
    return text(s);
}

Value stringConcat(Interpreter& in, Object* self, Args& args)
{
    std::string s = thisString(in, self);
    for (auto& v : args) {
        s += in.toString(v);
        in.checkString(s.size());
    }
    return s;
}

Value stringFromCharCode(Interpreter& in, Object*, Args& args)
{
    std::string s;
    for (auto& v : args) {
        auto c = static_cast<unsigned>(toInt32(in.toNumber(v))) & 0xFFFF;
        // Text ends at a zero character.
        if (c == 0)
            break;
        appendUtf8(s, c);
    }
    return s;
}

}

void installString(Interpreter& in)
{
    Object* global = in.global();
    Object* stringProto = in.stringPrototype();
    Object* string = in.newFunction(stringConstructor, stringProto);
    global->define("String", string, DontEnum);
    defineMethod(in, string, "fromCharCode", stringFromCharCode);
    defineMethod(in, stringProto, "toString", stringToStringMethod);
    defineMethod(in, stringProto, "valueOf", stringToStringMethod);
    defineMethod(in, stringProto, "charAt", stringCharAt);
    defineMethod(in, stringProto, "charCodeAt", stringCharCodeAt);
    defineMethod(in, stringProto, "indexOf", stringIndexOf);
    defineMethod(in, stringProto, "lastIndexOf", stringLastIndexOf);
    defineMethod(in, stringProto, "substr", stringSubstr);
    defineMethod(in, stringProto, "substring", stringSubstring);
    defineMethod(in, stringProto, "slice", stringSlice);
    defineMethod(in, stringProto, "split", stringSplit);
    defineMethod(in, stringProto, "toUpperCase", stringToUpperCase);
    defineMethod(in, stringProto, "toLowerCase", stringToLowerCase);
    defineMethod(in, stringProto, "concat", stringConcat);
}

}
