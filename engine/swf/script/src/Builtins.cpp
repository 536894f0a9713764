// The built-in objects a movie's scripts commonly use: Object, Function,
// Array, String, Number, Boolean, Math, Date and Sound (in files of their own),
// the global functions and the MovieClip timeline methods.

#include "Internal.h"
#include "TextFormats.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <random>

namespace velmora::swf::script {

namespace {

using Args = ValueList;

Value arg(const Args& args, std::size_t i)
{
    return i < args.size() ? args[i] : Value();
}

void method(Interpreter& in, Object* on, const char* name, NativeFunction f)
{
    on->define(name, in.newFunction(f), DontEnum);
}

// ---- Object and Function

Value objectConstructor(Interpreter& in, Object*, Args& args)
{
    Value v = arg(args, 0);
    if (v.isNullish())
        return in.newObject();
    return in.toObject(v);
}

Value objectToString(Interpreter&, Object* self, Args&)
{
    if (self && self->isFunction())
        return "[type Function]";
    return "[object Object]";
}

Value objectValueOf(Interpreter&, Object* self, Args&)
{
    return self ? Value(self) : Value();
}

Value objectHasOwnProperty(Interpreter& in, Object* self, Args& args)
{
    if (!self)
        return false;
    return self->find(in.toString(arg(args, 0))) != nullptr;
}

Value objectAddProperty(Interpreter& in, Object* self, Args& args)
{
    std::string name = in.toString(arg(args, 0));
    Object* getter = arg(args, 1).asObject();
    Object* setter = arg(args, 2).asObject();
    if (!self || name.empty() || !getter || !getter->isFunction())
        return false;
    Property& p = self->define(name, Value(), 0);
    p.getter = getter;
    p.setter = setter && setter->isFunction() ? setter : nullptr;
    return true;
}

Value objectIsPrototypeOf(Interpreter&, Object* self, Args& args)
{
    Object* o = arg(args, 0).asObject();
    Object* h = o ? o->proto() : nullptr;
    for (int depth = 0; h && depth < maxPrototypeDepth; ++depth, h = h->proto())
        if (h == self)
            return true;
    return false;
}

Value functionCall(Interpreter& in, Object* self, Args& args)
{
    Object* thisObject = in.toObject(arg(args, 0));
    Args rest(args.size() > 1 ? args.begin() + 1 : args.end(), args.end());
    return in.call(Value(self), thisObject, std::move(rest));
}

Value functionApply(Interpreter& in, Object* self, Args& args)
{
    Object* thisObject = in.toObject(arg(args, 0));
    Args list;
    if (Object* a = arg(args, 1).asObject(); a && a->kind() == ObjectKind::Array)
        list = a->elements;
    return in.call(Value(self), thisObject, std::move(list));
}

// ASSetPropFlags(object, names, set, clear)
Value setPropFlags(Interpreter& in, Object*, Args& args)
{
    Object* o = arg(args, 0).asObject();
    if (!o)
        return Value();
    auto set = static_cast<std::uint16_t>(toInt32(in.toNumber(arg(args, 2))));
    auto clear = static_cast<std::uint16_t>(toInt32(in.toNumber(arg(args, 3))));
    std::vector<std::string> names;
    Value list = arg(args, 1);
    if (Object* a = list.asObject(); a && a->kind() == ObjectKind::Array) {
        for (const auto& v : a->elements)
            names.push_back(in.toString(v));
    } else if (list.isNull()) {
        for (const auto& p : o->properties())
            names.push_back(p.name);
    } else {
        std::string s = in.toString(list);
        std::size_t pos = 0;
        while (pos <= s.size()) {
            std::size_t comma = s.find(',', pos);
            if (comma == std::string::npos)
                comma = s.size();
            names.push_back(s.substr(pos, comma - pos));
            pos = comma + 1;
        }
    }
    for (const auto& name : names)
        if (Property* p = o->findAny(name))
            p->flags = static_cast<std::uint16_t>((p->flags & ~clear) | set);
    return Value();
}

// ---- Global functions

Value globalIsNaN(Interpreter& in, Object*, Args& args)
{
    return std::isnan(in.toNumber(arg(args, 0)));
}

Value globalIsFinite(Interpreter& in, Object*, Args& args)
{
    return std::isfinite(in.toNumber(arg(args, 0)));
}

Value globalParseInt(Interpreter& in, Object*, Args& args)
{
    std::string s = in.toString(arg(args, 0));
    int radix = args.size() > 1 ? toInt32(in.toNumber(args[1])) : 0;
    std::size_t p = 0;
    while (p < s.size() && std::isspace(static_cast<unsigned char>(s[p])))
        ++p;
    bool negative = false;
    if (p < s.size() && (s[p] == '-' || s[p] == '+')) {
        negative = s[p] == '-';
        ++p;
    }
    if (radix == 0) {
        radix = 10;
        if (p + 1 < s.size() && s[p] == '0' && (s[p + 1] == 'x' || s[p + 1] == 'X')) {
            radix = 16;
            p += 2;
        } else if (p + 1 < s.size() && s[p] == '0') {
            radix = 8;
        }
    } else if (radix == 16 && p + 1 < s.size() && s[p] == '0' && (s[p + 1] == 'x' || s[p + 1] == 'X')) {
        p += 2;
    }
    if (radix < 2 || radix > 36)
        return NAN;
    double value = 0;
    bool any = false;
    for (; p < s.size(); ++p) {
        char c = static_cast<char>(std::tolower(static_cast<unsigned char>(s[p])));
        int d = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'z' ? c - 'a' + 10 : 99;
        if (d >= radix)
            break;
        value = value * radix + d;
        any = true;
    }
    if (!any)
        return NAN;
    return negative ? -value : value;
}

Value globalParseFloat(Interpreter& in, Object*, Args& args)
{
    std::string s = in.toString(arg(args, 0));
    std::size_t p = 0;
    while (p < s.size() && std::isspace(static_cast<unsigned char>(s[p])))
        ++p;
    std::size_t q = p;
    if (q < s.size() && (s[q] == '-' || s[q] == '+'))
        ++q;
    bool digits = false;
    while (q < s.size() && std::isdigit(static_cast<unsigned char>(s[q])))
        ++q, digits = true;
    if (q < s.size() && s[q] == '.') {
        ++q;
        while (q < s.size() && std::isdigit(static_cast<unsigned char>(s[q])))
            ++q, digits = true;
    }
    if (!digits)
        return NAN;
    if (q < s.size() && (s[q] == 'e' || s[q] == 'E')) {
        std::size_t e = q + 1;
        if (e < s.size() && (s[e] == '-' || s[e] == '+'))
            ++e;
        if (e < s.size() && std::isdigit(static_cast<unsigned char>(s[e]))) {
            while (e < s.size() && std::isdigit(static_cast<unsigned char>(s[e])))
                ++e;
            q = e;
        }
    }
    return std::strtod(s.substr(p, q - p).c_str(), nullptr);
}

Value globalEscape(Interpreter& in, Object*, Args& args)
{
    std::string s = in.toString(arg(args, 0));
    std::string out;
    for (unsigned char c : s) {
        if (std::isalnum(c))
            out.push_back(static_cast<char>(c));
        else {
            static const char* hex = "0123456789ABCDEF";
            out.push_back('%');
            out.push_back(hex[c >> 4]);
            out.push_back(hex[c & 15]);
        }
    }
    return out;
}

Value globalUnescape(Interpreter& in, Object*, Args& args)
{
    std::string s = in.toString(arg(args, 0));
    std::string out;
    auto hex = [](char c) {
        return c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
    };
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '%' && i + 2 < s.size() + 0 && hex(s[i + 1]) >= 0 && hex(s[i + 2]) >= 0) {
            out.push_back(static_cast<char>(hex(s[i + 1]) * 16 + hex(s[i + 2])));
            i += 2;
        } else {
            out.push_back(s[i]);
        }
    }
    return out;
}

// ---- Array

Object* arrayOf(Object* self)
{
    return self && self->kind() == ObjectKind::Array ? self : nullptr;
}

Value arrayConstructor(Interpreter& in, Object*, Args& args)
{
    if (args.size() == 1 && args[0].isNumber()) {
        double n = args[0].asNumber();
        Object* a = in.newArray();
        if (n >= 0 && n <= static_cast<double>(in.limits().maxArrayLength))
            a->elements.resize(static_cast<std::size_t>(n));
        return a;
    }
    return in.newArray(args);
}

std::string join(Interpreter& in, Object* a, const std::string& separator)
{
    std::string out;
    for (std::size_t i = 0; i < a->elements.size(); ++i) {
        in.charge(1);
        if (i)
            out += separator;
        out += in.toString(a->elements[i]);
        in.checkString(out.size());
    }
    return out;
}

Value arrayJoin(Interpreter& in, Object* self, Args& args)
{
    Object* a = arrayOf(self);
    if (!a)
        return Value();
    return join(in, a, args.empty() || args[0].isUndefined() ? "," : in.toString(args[0]));
}

Value arrayToString(Interpreter& in, Object* self, Args&)
{
    Object* a = arrayOf(self);
    return a ? Value(join(in, a, ",")) : Value("[object Object]");
}

Value arrayPush(Interpreter& in, Object* self, Args& args)
{
    Object* a = arrayOf(self);
    if (!a)
        return Value();
    if (a->elements.size() + args.size() > in.limits().maxArrayLength)
        return static_cast<double>(a->elements.size());
    for (auto& v : args)
        a->elements.push_back(v);
    return static_cast<double>(a->elements.size());
}

Value arrayPop(Interpreter&, Object* self, Args&)
{
    Object* a = arrayOf(self);
    if (!a || a->elements.empty())
        return Value();
    Value v = a->elements.back();
    a->elements.pop_back();
    return v;
}

Value arrayShift(Interpreter&, Object* self, Args&)
{
    Object* a = arrayOf(self);
    if (!a || a->elements.empty())
        return Value();
    Value v = a->elements.front();
    a->elements.erase(a->elements.begin());
    return v;
}

Value arrayUnshift(Interpreter& in, Object* self, Args& args)
{
    Object* a = arrayOf(self);
    if (!a)
        return Value();
    if (a->elements.size() + args.size() <= in.limits().maxArrayLength)
        a->elements.insert(a->elements.begin(), args.begin(), args.end());
    return static_cast<double>(a->elements.size());
}

Value arrayReverse(Interpreter&, Object* self, Args&)
{
    Object* a = arrayOf(self);
    if (a)
        std::reverse(a->elements.begin(), a->elements.end());
    return self ? Value(self) : Value();
}

// Clamps a relative index as slice and splice do.
std::size_t relativeIndex(Interpreter& in, const Value& v, std::size_t size, std::size_t fallback)
{
    if (v.isUndefined())
        return fallback;
    double n = in.toNumber(v);
    if (std::isnan(n))
        return 0;
    n = std::trunc(n);
    if (n < 0)
        n = std::max(0.0, static_cast<double>(size) + n);
    return static_cast<std::size_t>(std::min(n, static_cast<double>(size)));
}

Value arraySlice(Interpreter& in, Object* self, Args& args)
{
    Object* a = arrayOf(self);
    if (!a)
        return Value();
    std::size_t size = a->elements.size();
    std::size_t from = relativeIndex(in, arg(args, 0), size, 0);
    std::size_t to = relativeIndex(in, arg(args, 1), size, size);
    ValueList out;
    if (from < to)
        out.assign(a->elements.begin() + static_cast<std::ptrdiff_t>(from), a->elements.begin() + static_cast<std::ptrdiff_t>(to));
    return in.newArray(std::move(out));
}

Value arraySplice(Interpreter& in, Object* self, Args& args)
{
    Object* a = arrayOf(self);
    if (!a || args.empty())
        return Value();
    std::size_t size = a->elements.size();
    std::size_t from = relativeIndex(in, args[0], size, 0);
    std::size_t count = size - from;
    if (args.size() > 1) {
        double n = in.toNumber(args[1]);
        count = std::isnan(n) || n < 0 ? 0 : static_cast<std::size_t>(std::min(n, static_cast<double>(size - from)));
    }
    auto first = a->elements.begin() + static_cast<std::ptrdiff_t>(from);
    ValueList removed(first, first + static_cast<std::ptrdiff_t>(count));
    a->elements.erase(first, first + static_cast<std::ptrdiff_t>(count));
    if (args.size() > 2 && a->elements.size() + args.size() <= in.limits().maxArrayLength)
        a->elements.insert(a->elements.begin() + static_cast<std::ptrdiff_t>(from), args.begin() + 2, args.end());
    return in.newArray(std::move(removed));
}

Value arrayConcat(Interpreter& in, Object* self, Args& args)
{
    Object* a = arrayOf(self);
    ValueList out = a ? a->elements : ValueList {};
    for (auto& v : args) {
        if (Object* other = arrayOf(v.asObject()))
            out.insert(out.end(), other->elements.begin(), other->elements.end());
        else
            out.push_back(v);
        if (out.size() > in.limits().maxArrayLength)
            break;
    }
    return in.newArray(std::move(out));
}

// A bottom-up merge sort that only ever indexes inside the array, whatever
// the comparison answers: a script's comparison may be inconsistent
// (random, or always true), which the standard sorts may not be given.
// Stable: an element moves before an earlier one only when strictly less.
template<typename Less>
void mergeSort(ValueList& v, Less less)
{
    const std::size_t n = v.size();
    ValueList merged(n);
    for (std::size_t width = 1; width < n; width *= 2) {
        for (std::size_t lo = 0; lo < n; lo += 2 * width) {
            std::size_t mid = std::min(lo + width, n);
            std::size_t hi = std::min(lo + 2 * width, n);
            std::size_t i = lo, j = mid, k = lo;
            while (i < mid && j < hi)
                merged[k++] = less(v[j], v[i]) ? std::move(v[j++]) : std::move(v[i++]);
            while (i < mid)
                merged[k++] = std::move(v[i++]);
            while (j < hi)
                merged[k++] = std::move(v[j++]);
        }
        v.swap(merged);
    }
}

Value arraySort(Interpreter& in, Object* self, Args& args)
{
    Object* a = arrayOf(self);
    if (!a)
        return Value();
    Value compare;
    int flags = 0;
    std::size_t next = 0;
    if (!args.empty() && args[0].asObject() && args[0].asObject()->isFunction()) {
        compare = args[0];
        next = 1;
    }
    if (next < args.size())
        flags = toInt32(in.toNumber(args[next]));
    bool descending = flags & 2;
    bool numeric = flags & 16;
    bool caseless = flags & 1;
    auto less = [&](const Value& x, const Value& y) {
        in.charge(1);
        if (compare.asObject()) {
            double r = in.toNumber(in.call(compare, nullptr, { x, y }));
            return descending ? r > 0 : r < 0;
        }
        if (numeric) {
            double nx = in.toNumber(x);
            double ny = in.toNumber(y);
            return descending ? nx > ny : nx < ny;
        }
        std::string sx = in.toString(x);
        std::string sy = in.toString(y);
        if (caseless) {
            for (auto& c : sx)
                c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            for (auto& c : sy)
                c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        }
        return descending ? sx > sy : sx < sy;
    };
    // The comparison may change the array: sort a copy.
    ValueList sorted = a->elements;
    mergeSort(sorted, less);
    a->elements = std::move(sorted);
    return a;
}

// ---- String

std::string thisString(Interpreter& in, Object* self)
{
    if (self && self->kind() == ObjectKind::String)
        return self->primitive.asString();
    return self ? in.toString(Value(self)) : std::string();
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
    std::string s = thisString(in, self);
    double i = in.toNumber(arg(args, 0));
    if (std::isnan(i) || i < 0 || i >= static_cast<double>(s.size()))
        return std::string();
    return std::string(1, s[static_cast<std::size_t>(i)]);
}

Value stringCharCodeAt(Interpreter& in, Object* self, Args& args)
{
    std::string s = thisString(in, self);
    double i = in.toNumber(arg(args, 0));
    if (std::isnan(i) || i < 0 || i >= static_cast<double>(s.size()))
        return NAN;
    return static_cast<double>(static_cast<unsigned char>(s[static_cast<std::size_t>(i)]));
}

Value stringIndexOf(Interpreter& in, Object* self, Args& args)
{
    std::string s = thisString(in, self);
    std::string needle = in.toString(arg(args, 0));
    double from = args.size() > 1 ? in.toNumber(args[1]) : 0;
    std::size_t start = std::isnan(from) || from < 0 ? 0 : static_cast<std::size_t>(std::min(from, 1e9));
    if (start > s.size())
        return -1;
    auto at = s.find(needle, start);
    return at == std::string::npos ? -1.0 : static_cast<double>(at);
}

Value stringLastIndexOf(Interpreter& in, Object* self, Args& args)
{
    std::string s = thisString(in, self);
    std::string needle = in.toString(arg(args, 0));
    std::size_t start = std::string::npos;
    if (args.size() > 1) {
        double from = in.toNumber(args[1]);
        if (from < 0)
            return -1;
        if (!std::isnan(from))
            start = static_cast<std::size_t>(std::min(from, 1e9));
    }
    auto at = s.rfind(needle, start);
    return at == std::string::npos ? -1.0 : static_cast<double>(at);
}

Value stringSubstr(Interpreter& in, Object* self, Args& args)
{
    std::string s = thisString(in, self);
    std::size_t from = relativeIndex(in, arg(args, 0), s.size(), 0);
    std::size_t count = s.size() - from;
    if (args.size() > 1 && !args[1].isUndefined()) {
        double n = in.toNumber(args[1]);
        count = std::isnan(n) || n < 0 ? 0 : static_cast<std::size_t>(std::min(n, static_cast<double>(count)));
    }
    return s.substr(from, count);
}

Value stringSubstring(Interpreter& in, Object* self, Args& args)
{
    std::string s = thisString(in, self);
    auto clamp = [&](const Value& v, std::size_t fallback) -> std::size_t {
        if (v.isUndefined())
            return fallback;
        double n = in.toNumber(v);
        if (std::isnan(n) || n < 0)
            return 0;
        return static_cast<std::size_t>(std::min(n, static_cast<double>(s.size())));
    };
    std::size_t from = clamp(arg(args, 0), 0);
    std::size_t to = clamp(arg(args, 1), s.size());
    if (from > to)
        std::swap(from, to);
    return s.substr(from, to - from);
}

Value stringSlice(Interpreter& in, Object* self, Args& args)
{
    std::string s = thisString(in, self);
    std::size_t from = relativeIndex(in, arg(args, 0), s.size(), 0);
    std::size_t to = relativeIndex(in, arg(args, 1), s.size(), s.size());
    return from < to ? s.substr(from, to - from) : std::string();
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
        for (std::size_t i = 0; i < s.size() && parts.size() < limit; ++i)
            parts.push_back(std::string(1, s[i]));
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

Value stringToUpperCase(Interpreter& in, Object* self, Args&)
{
    std::string s = thisString(in, self);
    for (auto& c : s)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

Value stringToLowerCase(Interpreter& in, Object* self, Args&)
{
    std::string s = thisString(in, self);
    for (auto& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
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
        if (c < 0x80) {
            s.push_back(static_cast<char>(c));
        } else if (c < 0x800) {
            s.push_back(static_cast<char>(0xC0 | (c >> 6)));
            s.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else {
            s.push_back(static_cast<char>(0xE0 | (c >> 12)));
            s.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            s.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
    return s;
}

// ---- Number and Boolean

Value numberConstructor(Interpreter& in, Object* self, Args& args)
{
    double n = args.empty() ? 0.0 : in.toNumber(args[0]);
    if (self && in.constructing())
        return in.toObject(Value(n));
    return n;
}

Value numberToStringMethod(Interpreter& in, Object* self, Args& args)
{
    double n = self && self->kind() == ObjectKind::Number ? self->primitive.asNumber() : NAN;
    int radix = args.empty() ? 10 : toInt32(in.toNumber(args[0]));
    return numberToStringRadix(n, radix);
}

Value primitiveValueOf(Interpreter&, Object* self, Args&)
{
    if (self && (self->kind() == ObjectKind::Number || self->kind() == ObjectKind::Boolean || self->kind() == ObjectKind::String))
        return self->primitive;
    return self ? Value(self) : Value();
}

Value booleanConstructor(Interpreter& in, Object* self, Args& args)
{
    // Boolean() called with nothing to convert gives nothing.
    if (args.empty() && !(self && in.constructing()))
        return Value();
    bool b = args.empty() ? false : in.toBoolean(args[0]);
    if (self && in.constructing())
        return in.toObject(Value(b));
    return b;
}

Value booleanToString(Interpreter&, Object* self, Args&)
{
    bool b = self && self->kind() == ObjectKind::Boolean && self->primitive.asBoolean();
    return b ? "true" : "false";
}

// ---- Math

template<double (*F)(double)>
Value math1(Interpreter& in, Object*, Args& args)
{
    return F(in.toNumber(arg(args, 0)));
}

double roundHalfUp(double x)
{
    return std::floor(x + 0.5);
}

Value mathAtan2(Interpreter& in, Object*, Args& args)
{
    return std::atan2(in.toNumber(arg(args, 0)), in.toNumber(arg(args, 1)));
}

Value mathPow(Interpreter& in, Object*, Args& args)
{
    return std::pow(in.toNumber(arg(args, 0)), in.toNumber(arg(args, 1)));
}

Value mathMin(Interpreter& in, Object*, Args& args)
{
    if (args.empty())
        return INFINITY;
    double r = INFINITY;
    for (auto& v : args) {
        double n = in.toNumber(v);
        if (std::isnan(n))
            return NAN;
        r = std::min(r, n);
    }
    return r;
}

Value mathMax(Interpreter& in, Object*, Args& args)
{
    if (args.empty())
        return -INFINITY;
    double r = -INFINITY;
    for (auto& v : args) {
        double n = in.toNumber(v);
        if (std::isnan(n))
            return NAN;
        r = std::max(r, n);
    }
    return r;
}

Value mathRandom(Interpreter&, Object*, Args&)
{
    static std::mt19937 engine { 4321 };
    return std::uniform_real_distribution<double>(0, 1)(engine);
}

// ---- MovieClip

Clip* clipOf(Object* self)
{
    return self && self->kind() == ObjectKind::Clip ? self->clip : nullptr;
}

Value clipPlay(Interpreter& in, Object* self, Args&)
{
    if (Clip* c = clipOf(self))
        in.host().play(c);
    return Value();
}

Value clipStop(Interpreter& in, Object* self, Args&)
{
    if (Clip* c = clipOf(self))
        in.host().stop(c);
    return Value();
}

Value clipGoto(Interpreter& in, Object* self, const Args& args, GotoPlay play)
{
    Clip* c = clipOf(self);
    if (!c || args.empty())
        return Value();
    const Value& frame = args[0];
    if (frame.isString()) {
        double n = stringToNumber(frame.asString(), in.version());
        if (std::isnan(n)) {
            in.host().gotoLabel(c, frame.asString(), play);
            return Value();
        }
        if (n >= 1)
            in.host().gotoFrame(c, static_cast<std::size_t>(std::min(n, 1e9)) - 1, play);
        return Value();
    }
    double n = in.toNumber(frame);
    if (!std::isnan(n) && n >= 1)
        in.host().gotoFrame(c, static_cast<std::size_t>(std::min(n, 1e9)) - 1, play);
    return Value();
}

Value clipGotoAndPlay(Interpreter& in, Object* self, Args& args)
{
    return clipGoto(in, self, args, GotoPlay::Play);
}

Value clipGotoAndStop(Interpreter& in, Object* self, Args& args)
{
    return clipGoto(in, self, args, GotoPlay::Stop);
}

Value clipNextFrame(Interpreter& in, Object* self, Args&)
{
    if (Clip* c = clipOf(self))
        in.host().gotoFrame(c, in.host().currentFrame(c) + 1, GotoPlay::Stop);
    return Value();
}

Value clipPrevFrame(Interpreter& in, Object* self, Args&)
{
    if (Clip* c = clipOf(self); c && in.host().currentFrame(c) > 0)
        in.host().gotoFrame(c, in.host().currentFrame(c) - 1, GotoPlay::Stop);
    return Value();
}

}

void installBuiltins(Interpreter& in)
{
    Object* global = in.global();

    Object* objectProto = in.objectPrototype();
    Object* object = in.newFunction(objectConstructor, objectProto);
    global->define("Object", object, DontEnum);
    method(in, objectProto, "toString", objectToString);
    in.setObjectToString(objectProto->find("toString")->value.asObject());
    method(in, objectProto, "valueOf", objectValueOf);
    method(in, objectProto, "hasOwnProperty", objectHasOwnProperty);
    method(in, objectProto, "addProperty", objectAddProperty);
    method(in, objectProto, "isPrototypeOf", objectIsPrototypeOf);

    Object* functionProto = in.functionPrototype();
    Object* function = in.newFunction(objectConstructor, functionProto);
    // Function as a global name came with version 6.
    if (in.version() >= 6)
        global->define("Function", function, DontEnum);
    method(in, functionProto, "call", functionCall);
    method(in, functionProto, "apply", functionApply);

    method(in, global, "ASSetPropFlags", setPropFlags);
    method(in, global, "isNaN", globalIsNaN);
    method(in, global, "isFinite", globalIsFinite);
    method(in, global, "parseInt", globalParseInt);
    method(in, global, "parseFloat", globalParseFloat);
    method(in, global, "escape", globalEscape);
    method(in, global, "unescape", globalUnescape);
    global->define("NaN", NAN, DontEnum);
    global->define("Infinity", INFINITY, DontEnum);

    Object* arrayProto = in.arrayPrototype();
    Object* array = in.newFunction(arrayConstructor, arrayProto);
    global->define("Array", array, DontEnum);
    method(in, arrayProto, "join", arrayJoin);
    method(in, arrayProto, "toString", arrayToString);
    method(in, arrayProto, "push", arrayPush);
    method(in, arrayProto, "pop", arrayPop);
    method(in, arrayProto, "shift", arrayShift);
    method(in, arrayProto, "unshift", arrayUnshift);
    method(in, arrayProto, "reverse", arrayReverse);
    method(in, arrayProto, "slice", arraySlice);
    method(in, arrayProto, "splice", arraySplice);
    method(in, arrayProto, "concat", arrayConcat);
    method(in, arrayProto, "sort", arraySort);
    array->define("CASEINSENSITIVE", 1, DontEnum | DontDelete | ReadOnly);
    array->define("DESCENDING", 2, DontEnum | DontDelete | ReadOnly);
    array->define("UNIQUESORT", 4, DontEnum | DontDelete | ReadOnly);
    array->define("RETURNINDEXEDARRAY", 8, DontEnum | DontDelete | ReadOnly);
    array->define("NUMERIC", 16, DontEnum | DontDelete | ReadOnly);

    Object* stringProto = in.stringPrototype();
    Object* string = in.newFunction(stringConstructor, stringProto);
    global->define("String", string, DontEnum);
    method(in, string, "fromCharCode", stringFromCharCode);
    method(in, stringProto, "toString", stringToStringMethod);
    method(in, stringProto, "valueOf", stringToStringMethod);
    method(in, stringProto, "charAt", stringCharAt);
    method(in, stringProto, "charCodeAt", stringCharCodeAt);
    method(in, stringProto, "indexOf", stringIndexOf);
    method(in, stringProto, "lastIndexOf", stringLastIndexOf);
    method(in, stringProto, "substr", stringSubstr);
    method(in, stringProto, "substring", stringSubstring);
    method(in, stringProto, "slice", stringSlice);
    method(in, stringProto, "split", stringSplit);
    method(in, stringProto, "toUpperCase", stringToUpperCase);
    method(in, stringProto, "toLowerCase", stringToLowerCase);
    method(in, stringProto, "concat", stringConcat);

    Object* numberProto = in.numberPrototype();
    Object* number = in.newFunction(numberConstructor, numberProto);
    global->define("Number", number, DontEnum);
    method(in, numberProto, "toString", numberToStringMethod);
    method(in, numberProto, "valueOf", primitiveValueOf);
    number->define("MAX_VALUE", 1.7976931348623157e308, DontEnum | DontDelete | ReadOnly);
    number->define("MIN_VALUE", 5e-324, DontEnum | DontDelete | ReadOnly);
    number->define("NaN", NAN, DontEnum | DontDelete | ReadOnly);
    number->define("POSITIVE_INFINITY", INFINITY, DontEnum | DontDelete | ReadOnly);
    number->define("NEGATIVE_INFINITY", -INFINITY, DontEnum | DontDelete | ReadOnly);

    Object* booleanProto = in.booleanPrototype();
    Object* boolean = in.newFunction(booleanConstructor, booleanProto);
    global->define("Boolean", boolean, DontEnum);
    method(in, booleanProto, "toString", booleanToString);
    method(in, booleanProto, "valueOf", primitiveValueOf);

    Object* math = in.newObject();
    global->define("Math", math, DontEnum);
    method(in, math, "abs", math1<std::fabs>);
    method(in, math, "ceil", math1<std::ceil>);
    method(in, math, "floor", math1<std::floor>);
    method(in, math, "round", math1<roundHalfUp>);
    method(in, math, "sqrt", math1<std::sqrt>);
    method(in, math, "sin", math1<std::sin>);
    method(in, math, "cos", math1<std::cos>);
    method(in, math, "tan", math1<std::tan>);
    method(in, math, "asin", math1<std::asin>);
    method(in, math, "acos", math1<std::acos>);
    method(in, math, "atan", math1<std::atan>);
    method(in, math, "exp", math1<std::exp>);
    method(in, math, "log", math1<std::log>);
    method(in, math, "atan2", mathAtan2);
    method(in, math, "pow", mathPow);
    method(in, math, "min", mathMin);
    method(in, math, "max", mathMax);
    method(in, math, "random", mathRandom);
    const std::uint8_t constant = DontEnum | DontDelete | ReadOnly;
    math->define("PI", M_PI, constant);
    math->define("E", M_E, constant);
    math->define("LN2", M_LN2, constant);
    math->define("LN10", M_LN10, constant);
    math->define("LOG2E", M_LOG2E, constant);
    math->define("LOG10E", M_LOG10E, constant);
    math->define("SQRT2", M_SQRT2, constant);
    math->define("SQRT1_2", M_SQRT1_2, constant);

    Object* clipProto = in.clipPrototype();
    Object* clip = in.newFunction(objectConstructor, clipProto);
    global->define("MovieClip", clip, DontEnum);
    method(in, clipProto, "play", clipPlay);
    method(in, clipProto, "stop", clipStop);
    method(in, clipProto, "gotoAndPlay", clipGotoAndPlay);
    method(in, clipProto, "gotoAndStop", clipGotoAndStop);
    method(in, clipProto, "nextFrame", clipNextFrame);
    method(in, clipProto, "prevFrame", clipPrevFrame);

    installDate(in);
    installSound(in);
    installTextField(in);
    installTextFormat(in);
    installWatch(in);
    installBroadcaster(in);
    installTimers(in);
    installXmlNode(in);
    installXml(in);
    installLoadVars(in);
    installSharedObject(in);
    installColor(in);
    // The flash.* packages came with version 8.
    if (in.version() >= 8) {
        installPoint(in);
        installRectangle(in);
        installMatrix(in);
        installColorTransform(in);
        installTransform(in);
    }
    installStage(in);
    installSystem(in);
    installExternalInterface(in);
    installMovieClip(in);
    installKey(in);
    installMouse(in);
    installSelection(in);
    installClipInput(in);
}

}
