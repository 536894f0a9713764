// String: immutable text, indexed by UTF-16 code units as scripts see it.

#include "RegExp.h"

#include <algorithm>
#include <cmath>
#include <locale.h>
#include <wctype.h>

namespace velmora::swf::avm2 {

namespace {

// Finds the string a method works on. Receivers that are neither strings nor boxed strings are
// converted, so most String methods also work when borrowed by other values.
String* selfString(Vm& vm, const Value& v)
{
    if (v.isString())
        return v.s;
    if (v.isObject() && v.o->kind == ObjectKind::Boxed && static_cast<BoxedObject*>(v.o)->value.isString())
        return static_cast<BoxedObject*>(v.o)->value.s;
    return vm.toString(v);
}

// Gives a UTF-16 copy for indexing, which the caller may change freely, as the case methods do.
std::u16string units(Vm& vm, const Value& v)
{
    return selfString(vm, v)->utf16();
}

// The way back from units: strings are held as UTF-8, so each result is converted again.
Value make(Vm& vm, std::u16string_view s)
{
    return Value::string(vm.newString(toUtf8(s)));
}

// Reads an optional integer argument. Missing or undefined gives the fallback, NaN gives 0, and
// fractions are cut towards zero, so -1.9 becomes -1. The result stays a double and may be
// infinite, so callers must limit it before casting to an index.
double integerArg(Vm& vm, Args args, std::size_t i, double fallback)
{
    if (i >= args.size() || args[i].isUndefined())
        return fallback;
    double d = vm.toNumber(args[i]);
    return std::isnan(d) ? 0 : std::trunc(d);
}

Value callString(Vm& vm, ClassObject*, Args args)
{
    // Tests the argument count, not the value: String() is empty, while String(undefined) converts
    // the argument.
    if (args.empty())
        return Value::string(vm.emptyString);
    return Value::string(vm.toString(args[0]));
}

Value lengthGet(Vm& vm, Value self, Args)
{
    // Counts UTF-16 units, so a character outside the basic plane counts as two.
    return Value::integer(std::int32_t(selfString(vm, self)->length16()));
}

Value charAt(Vm& vm, Value self, Args args)
{
    std::u16string s = units(vm, self);
    double i = integerArg(vm, args, 0, 0);
    // Compared as doubles before the cast, which keeps negative, huge and infinite indexes away
    // from size_t.
    if (i < 0 || i >= double(s.size()))
        return Value::string(vm.emptyString);
    return make(vm, std::u16string_view(s).substr(std::size_t(i), 1));
}

Value charCodeAt(Vm& vm, Value self, Args args)
{
    std::u16string s = units(vm, self);
    double i = integerArg(vm, args, 0, 0);
    // No character is reported as NaN, since 0 is a valid code.
    if (i < 0 || i >= double(s.size()))
        return Value::number(std::nan(""));
    return Value::integer(s[std::size_t(i)]);
}

Value indexOf(Vm& vm, Value self, Args args)
{
    std::u16string s = units(vm, self);
    std::u16string needle = vm.toString(arg(args, 0))->utf16();
    // The start is held within 0 and the length, so an empty needle is found at the start position
    // itself, at most at the end.
    double from = std::clamp(integerArg(vm, args, 1, 0), 0.0, double(s.size()));
    auto pos = s.find(needle, std::size_t(from));
    return Value::integer(pos == std::u16string::npos ? -1 : std::int32_t(pos));
}

Value lastIndexOf(Vm& vm, Value self, Args args)
{
    std::u16string s = units(vm, self);
    std::u16string needle = vm.toString(arg(args, 0))->utf16();
    double from = integerArg(vm, args, 1, double(s.size()));
    // integerArg turns NaN into 0, which would limit the search to the first position. Here NaN
    // has to mean the end of the text.
    if (args.size() > 1 && std::isnan(vm.toNumber(args[1])))
        from = double(s.size());
    from = std::clamp(from, 0.0, double(s.size()));
    // The limit applies to where the match begins, not where it ends: "abcabc" searched for "abc"
    // from 2 gives 0.
    auto pos = s.rfind(needle, std::size_t(from));
    return Value::integer(pos == std::u16string::npos ? -1 : std::int32_t(pos));
}

Value substring(Vm& vm, Value self, Args args)
{
    std::u16string s = units(vm, self);
    double n = double(s.size());
    double a = std::clamp(integerArg(vm, args, 0, 0), 0.0, n);
    double b = std::clamp(integerArg(vm, args, 1, n), 0.0, n);
    // Reversed bounds are exchanged instead of giving an empty result: "hello" with (4, 1) is read
    // as (1, 4) and gives "ell".
    if (a > b)
        std::swap(a, b);
    return make(vm, std::u16string_view(s).substr(std::size_t(a), std::size_t(b - a)));
}

// Takes a start and a length. A negative start counts from the end: "hello" with (-3, 2) starts at
// 2 and gives "ll".
Value substr(Vm& vm, Value self, Args args)
{
    std::u16string s = units(vm, self);
    double n = double(s.size());
    double a = integerArg(vm, args, 0, 0);
    if (a < 0)
        a = std::max(0.0, n + a);
    // Must come before the length is clamped: with a start past the end, n - a would be negative
    // and std::clamp would get an upper bound below its lower one.
    a = std::min(a, n);
    double len = std::clamp(integerArg(vm, args, 1, n), 0.0, n - a);
    return make(vm, std::u16string_view(s).substr(std::size_t(a), std::size_t(len)));
}

// Takes two positions, either of which may count from the end: "hello" with (-3, -1) becomes (2,
// 4) and gives "ll". Unlike substring, bounds in the wrong order give an empty string.
Value slice(Vm& vm, Value self, Args args)
{
    std::u16string s = units(vm, self);
    double n = double(s.size());
    double a = integerArg(vm, args, 0, 0);
    double b = integerArg(vm, args, 1, n);
    if (a < 0) a = std::max(0.0, n + a);
    if (b < 0) b = std::max(0.0, n + b);
    a = std::min(a, n);
    b = std::min(b, n);
    if (a >= b)
        return Value::string(vm.emptyString);
    return make(vm, std::u16string_view(s).substr(std::size_t(a), std::size_t(b - a)));
}

// Simple (one unit to one unit) Unicode case mapping of the basic plane, from
// the C library's UTF-8 character tables; letters outside ASCII are rare
// enough that the table look-up is only made for them.
enum class CaseMapping { Upper, Lower };

locale_t unicodeLocale()
{
    static locale_t locale = newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t(0));
    return locale;
}

// Mappings the reference player's older tables lack: the micro sign has no
// capital there, and Georgian letters had no capitals before Unicode 11.
bool keepsCase(char16_t c, CaseMapping mapping)
{
    if (mapping == CaseMapping::Upper)
        return c == 0xB5 || (c >= 0x10D0 && c <= 0x10FF);
    return c >= 0x1C90 && c <= 0x1CBF;
}

Value mapCase(Vm& vm, Value self, CaseMapping mapping)
{
    std::u16string s = units(vm, self);
    locale_t locale = unicodeLocale();
    for (auto& c : s) {
        if (c < 0x80) {
            if (mapping == CaseMapping::Upper && c >= 'a' && c <= 'z')
                c = char16_t(c - 32);
            else if (mapping == CaseMapping::Lower && c >= 'A' && c <= 'Z')
                c = char16_t(c + 32);
        } else if (locale && (c < 0xD800 || c > 0xDFFF) && !keepsCase(c, mapping)) {
            wint_t mapped = mapping == CaseMapping::Upper ? towupper_l(wint_t(c), locale) : towlower_l(wint_t(c), locale);
            if (mapped < 0x10000)
                c = char16_t(mapped);
        }
    }
    return make(vm, s);
}

Value toUpperCase(Vm& vm, Value self, Args)
{
    return mapCase(vm, self, CaseMapping::Upper);
}

Value toLowerCase(Vm& vm, Value self, Args)
{
    return mapCase(vm, self, CaseMapping::Lower);
}

// Declared ahead because split and replace choose between plain text and patterns before the
// pattern code is defined.
Value splitWithPattern(Vm& vm, Value self, RegExpObject* r, double limit);
RegExpObject* asRegExp(const Value& v);
Value replaceWithPattern(Vm& vm, Value self, RegExpObject* r, const Value& with);

Value split(Vm& vm, Value self, Args args)
{
    std::u16string s = units(vm, self);
    Value sepValue = arg(args, 0);
    double limit = args.size() > 1 && !args[1].isUndefined() ? vm.toUint32(args[1]) : 4294967295.0;
    if (RegExpObject* r = asRegExp(sepValue))
        return splitWithPattern(vm, self, r, limit);
    ArrayObject* out = vm.newArray();
    // An undefined separator is the text "undefined", as any other value.
    std::u16string sep = vm.toString(sepValue)->utf16();
    if (sep.empty() && s.empty()) {
        if (limit > 0)
            out->items.push_back(Value::string(vm.emptyString));
    } else if (sep.empty()) {
        for (std::size_t i = 0; i < s.size() && double(out->items.size()) < limit; ++i)
            out->items.push_back(make(vm, std::u16string_view(s).substr(i, 1)));
    } else {
        std::size_t start = 0;
        while (double(out->items.size()) < limit) {
            auto pos = s.find(sep, start);
            if (pos == std::u16string::npos) {
                out->items.push_back(make(vm, std::u16string_view(s).substr(start)));
                break;
            }
            out->items.push_back(make(vm, std::u16string_view(s).substr(start, pos - start)));
            start = pos + sep.size();
        }
    }
    vm.charge(out->items.size() * sizeof(Value));
    return Value::object(out);
}

// Joins the UTF-8 forms directly, as no indexing by UTF-16 unit is needed.
Value concat(Vm& vm, Value self, Args args)
{
    std::string out = selfString(vm, self)->utf8;
    for (const Value& v : args)
        out += vm.toString(v)->utf8;
    return Value::string(vm.newString(std::move(out)));
}

// With a plain text pattern only the first occurrence is replaced; without one the string is
// returned as it was.
Value replace(Vm& vm, Value self, Args args)
{
    if (RegExpObject* r = asRegExp(arg(args, 0)))
        return replaceWithPattern(vm, self, r, arg(args, 1));
    std::u16string s = units(vm, self);
    std::u16string pattern = vm.toString(arg(args, 0))->utf16();
    auto pos = s.find(pattern);
    if (pos == std::u16string::npos)
        return Value::string(selfString(vm, self));
    Value with = arg(args, 1);
    std::u16string replacement;
    // A replacement function receives the matched text, its position and the whole string, and its
    // answer is used as it stands, without $ expansion.
    if (with.isObject() && with.o->kind == ObjectKind::Function) {
        Value callArgs[3] = { make(vm, pattern), Value::integer(std::int32_t(pos)), Value::string(selfString(vm, self)) };
        replacement = vm.toString(vm.call(with, Value::null(), Args(callArgs, 3)))->utf16();
    } else {
        std::u16string r = vm.toString(with)->utf16();
        for (std::size_t i = 0; i < r.size(); ++i) {
            // Only $$, $&, $` and $' are special here. A text pattern has no groups, so $1 is
            // copied literally. "abc" with "b" replaced by "[$&]" gives "a[b]c".
            if (r[i] == '$' && i + 1 < r.size()) {
                char16_t n = r[i + 1];
                if (n == '$') { replacement += u'$'; ++i; continue; }
                if (n == '&') { replacement += pattern; ++i; continue; }
                if (n == '`') { replacement += s.substr(0, pos); ++i; continue; }
                if (n == '\'') { replacement += s.substr(pos + pattern.size()); ++i; continue; }
            }
            replacement += r[i];
        }
    }
    return make(vm, s.substr(0, pos) + replacement + s.substr(pos + pattern.size()));
}

// Compares by UTF-16 code unit without regard to locale, so "a" sorts after "B" (97 against 66).
Value localeCompare(Vm& vm, Value self, Args args)
{
    std::u16string a = units(vm, self);
    std::u16string b = vm.toString(arg(args, 0))->utf16();
    return Value::integer(a < b ? -1 : a > b ? 1 : 0);
}


// ---- Patterns (RegExp arguments)

RegExpObject* asRegExp(const Value& v)
{
    return v.isObject() && v.o->kind == ObjectKind::RegExp ? static_cast<RegExpObject*>(v.o) : nullptr;
}

// A pattern argument that is not a RegExp is made into one.
RegExpObject* toRegExp(Vm& vm, const Value& v)
{
    if (RegExpObject* r = asRegExp(v))
        return r;
    // An undefined pattern is the text "undefined", as the reference has it.
    Value source = Value::string(vm.toString(v));
    Value made = vm.constructClass(vm.builtinClass("RegExp"), Args(&source, 1));
    return static_cast<RegExpObject*>(made.o);
}

// Searches from 0 whatever the flags say, and leaves lastIndex alone.
Value search(Vm& vm, Value self, Args args)
{
    RegExpObject* r = toRegExp(vm, arg(args, 0));
    std::u16string s = units(vm, self);
    auto m = regExpMatch(r, s, 0);
    return Value::integer(m ? std::int32_t(m->start) : -1);
}

Value match(Vm& vm, Value self, Args args)
{
    RegExpObject* r = toRegExp(vm, arg(args, 0));
    String* input = selfString(vm, self);
    std::u16string s = input->utf16();
    if (!r->global) {
        auto m = regExpMatch(r, s, 0);
        return m ? Value::object(regExpResultArray(vm, r, s, *m, input)) : Value::null();
    }
    ArrayObject* out = vm.newArray();
    std::size_t at = 0;
    while (at <= s.size()) {
        auto m = regExpMatch(r, s, at);
        if (!m)
            break;
        out->items.push_back(make(vm, std::u16string_view(s).substr(m->start, m->end - m->start)));
        at = m->end > m->start ? m->end : m->end + 1;
    }
    r->lastIndex = 0;
    vm.charge(out->items.size() * sizeof(Value));
    // A global match always answers an array, empty when nothing matched.
    return Value::object(out);
}

// The replacement text for one match: a function's answer, or the string
// with $&, $`, $', $1..$99 and $$ filled in.
std::u16string replacementFor(Vm& vm, const Value& with, const std::u16string& s, const RegExpMatch& m, String* input)
{
    if (with.isObject() && with.o->kind == ObjectKind::Function) {
        std::vector<Value> callArgs;
        for (const auto& g : m.groups)
            callArgs.push_back(g ? make(vm, std::u16string_view(s).substr(g->first, g->second - g->first)) : Value());
        callArgs.push_back(Value::integer(std::int32_t(m.start)));
        callArgs.push_back(Value::string(input));
        return vm.toString(vm.call(with, Value::null(), Args(callArgs.data(), callArgs.size())))->utf16();
    }
    std::u16string r = vm.toString(with)->utf16();
    std::u16string out;
    for (std::size_t i = 0; i < r.size(); ++i) {
        if (r[i] == '$' && i + 1 < r.size()) {
            char16_t n = r[i + 1];
            if (n == '$') { out += u'$'; ++i; continue; }
            if (n == '&') { out += s.substr(m.start, m.end - m.start); ++i; continue; }
            if (n == '`') { out += s.substr(0, m.start); ++i; continue; }
            if (n == '\'') { out += s.substr(m.end); ++i; continue; }
            if (n >= '0' && n <= '9') {
                std::size_t group = n - '0';
                std::size_t used = 1;
                if (i + 2 < r.size() && r[i + 2] >= '0' && r[i + 2] <= '9' && group * 10 + (r[i + 2] - '0') < m.groups.size()) {
                    // The reference reads "$0n" as group n but leaves the n
                    // in the text as well.
                    used = group == 0 ? 1 : 2;
                    group = group * 10 + (r[i + 2] - '0');
                }
                if (group > 0 && group < m.groups.size()) {
                    if (m.groups[group])
                        out += s.substr(m.groups[group]->first, m.groups[group]->second - m.groups[group]->first);
                    i += used;
                    continue;
                }
            }
        }
        out += r[i];
    }
    return out;
}

// Keeps two positions: at, where the next search starts, and copied, the end of the input already
// written to out. Text between copied and a match is carried over unchanged.
Value replaceWithPattern(Vm& vm, Value self, RegExpObject* r, const Value& with)
{
    String* input = selfString(vm, self);
    std::u16string s = input->utf16();
    std::u16string out;
    std::size_t at = 0, copied = 0;
    while (at <= s.size()) {
        auto m = regExpMatch(r, s, at);
        if (!m)
            break;
        out += s.substr(copied, m->start - copied);
        out += replacementFor(vm, with, s, *m, input);
        copied = m->end;
        if (!r->global)
            break;
        at = m->end > m->start ? m->end : m->end + 1;
        if (m->end == m->start && m->start < s.size()) {
            out += s[m->start];
            copied = m->start + 1;
        }
    }
    if (copied < s.size())
        out += s.substr(copied);
    r->lastIndex = 0;
    return make(vm, out);
}

Value splitWithPattern(Vm& vm, Value self, RegExpObject* r, double limit)
{
    std::u16string s = units(vm, self);
    ArrayObject* out = vm.newArray();
    // An empty input gives an empty array if the pattern can match nothing, and otherwise one
    // empty string.
    if (s.empty()) {
        if (!regExpMatch(r, s, 0))
            out->items.push_back(Value::string(vm.emptyString));
        return Value::object(out);
    }
    // start is where the current piece begins and at is where the next search begins; they part
    // when an empty match has to be skipped.
    std::size_t start = 0, at = 0;
    while (at < s.size() && double(out->items.size()) < limit) {
        auto m = regExpMatch(r, s, at);
        // A match at the very end would only add an empty last piece, so it ends the loop.
        if (!m || m->start >= s.size())
            break;
        // An empty match at the beginning of a piece would cut off nothing, so the search moves on
        // one unit. An empty pattern on "abc" skips 0, cuts at 1 and 2, and gives "a", "b" and
        // "c".
        if (m->end == m->start && m->start == start) {
            at = m->start + 1;
            if (m->start == 0)
                continue;
        }
        if (m->end == m->start && m->start <= start) {
            at = start + 1;
            continue;
        }
        out->items.push_back(make(vm, std::u16string_view(s).substr(start, m->start - start)));
        // Captured groups are placed between the pieces and count towards the limit: "a1b" split
        // by /(\d)/ gives "a", "1" and "b".
        for (std::size_t g = 1; g < m->groups.size() && double(out->items.size()) < limit; ++g)
            out->items.push_back(m->groups[g] ? make(vm, std::u16string_view(s).substr(m->groups[g]->first, m->groups[g]->second - m->groups[g]->first)) : Value());
        start = m->end;
        at = m->end > m->start ? m->end : m->end + 1;
    }
    if (double(out->items.size()) < limit)
        out->items.push_back(make(vm, std::u16string_view(s).substr(std::min(start, s.size()))));
    vm.charge(out->items.size() * sizeof(Value));
    return Value::object(out);
}

// toString and valueOf take only strings; String.prototype itself reads as "".
template<const char* Name>
Value primitiveValue(Vm& vm, Value self, Args)
{
    if (self.isObject() && vm.stringClass && self.o == vm.stringClass->prototype)
        return Value::string(vm.emptyString);
    if (!self.isString() && !(self.isObject() && self.o->kind == ObjectKind::Boxed))
        vm.throwError(ErrorType::TypeError, 1004, std::string("Method String.prototype.") + Name
                + " was invoked on an incompatible object.");
    return Value::string(selfString(vm, self));
}

constexpr char toStringName[] = "toString";
constexpr char valueOfName[] = "valueOf";

Value fromCharCode(Vm& vm, Value, Args args)
{
    std::u16string s;
    for (const Value& v : args)
        s += char16_t(vm.toUint32(v) & 0xFFFF);
    return make(vm, s);
}

}

void installStringClass(Vm& vm)
{
    ClassObject* cls = vm.defineNativeClass("", "String", vm.objectClass, nullptr, callString, true);
    vm.stringClass = cls;
    cls->isFinal = true;
    vm.addGetter(cls, "length", lengthGet);
    vm.addPrototypeMethod(cls, "charAt", charAt, 1);
    vm.addPrototypeMethod(cls, "charCodeAt", charCodeAt, 1);
    vm.addPrototypeMethod(cls, "indexOf", indexOf, 1);
    vm.addPrototypeMethod(cls, "lastIndexOf", lastIndexOf, 2);
    vm.addPrototypeMethod(cls, "substring", substring, 2);
    vm.addPrototypeMethod(cls, "substr", substr, 2);
    vm.addPrototypeMethod(cls, "slice", slice, 2);
    vm.addPrototypeMethod(cls, "toUpperCase", toUpperCase, 0);
    vm.addPrototypeMethod(cls, "toLowerCase", toLowerCase, 0);
    vm.addPrototypeMethod(cls, "toLocaleUpperCase", toUpperCase, 0);
    vm.addPrototypeMethod(cls, "toLocaleLowerCase", toLowerCase, 0);
    vm.addPrototypeMethod(cls, "split", split, 2);
    vm.addPrototypeMethod(cls, "concat", concat, 0);
    vm.addPrototypeMethod(cls, "replace", replace, 2);
    vm.addPrototypeMethod(cls, "localeCompare", localeCompare, 1);
    vm.addPrototypeMethod(cls, "search", search, 1);
    vm.addPrototypeMethod(cls, "match", match, 1);
    vm.addPrototypeMethod(cls, "toString", primitiveValue<toStringName>, 0);
    vm.addPrototypeMethod(cls, "valueOf", primitiveValue<valueOfName>, 0);
    vm.addMethod(cls, "fromCharCode", fromCharCode, 1);
    vm.addConstant(cls, "length", Value::integer(1));
}

}
