// RegExp: ActionScript's regular expressions (flags g, i, m, s, x and named
// groups) on PCRE2's UTF-16 matcher, so that indexes count as strings do.
// String's match, replace, search and split take them too (StringClass).

#include "RegExp.h"

#include <cmath>

namespace velmora::swf::avm2 {

namespace {

// Backtracking is bounded: a pathological pattern fails to match rather
// than hang the movie.
constexpr std::uint32_t matchLimit = 10'000'000;

RegExpObject* selfRegExp(Vm& vm, const Value& v)
{
    return thisAs<RegExpObject>(vm, v, ObjectKind::RegExp, "RegExp");
}

Object* make(Vm& vm, ClassObject*)
{
    auto* r = vm.allocate<RegExpObject>();
    r->kind = ObjectKind::RegExp;
    return r;
}

void compile(Vm& vm, RegExpObject* r, const std::string& source, const std::string& flags)
{
    r->source = vm.intern(source);
    std::uint32_t options = PCRE2_UTF | PCRE2_MATCH_INVALID_UTF | PCRE2_ALT_BSUX;
    for (char f : flags) {
        switch (f) {
        case 'g': r->global = true; break;
        case 'i': r->ignoreCase = true; options |= PCRE2_CASELESS; break;
        case 'm': r->multiline = true; options |= PCRE2_MULTILINE; break;
        case 's': r->dotall = true; options |= PCRE2_DOTALL; break;
        case 'x': r->extended = true; options |= PCRE2_EXTENDED; break;
        default: break;
        }
    }
    std::u16string pattern = String(source).utf16();
    int error = 0;
    PCRE2_SIZE offset = 0;
    // Generated patterns nest groups deeper than the library's default of
    // 250; the nesting costs compile memory in proportion to the pattern.
    pcre2_compile_context_16* context = pcre2_compile_context_create_16(nullptr);
    if (context)
        pcre2_set_parens_nest_limit_16(context, 1000);
    r->code = pcre2_compile_16(reinterpret_cast<PCRE2_SPTR16>(pattern.data()), pattern.size(), options, &error, &offset,
        context);
    if (context)
        pcre2_compile_context_free_16(context);
    // A pattern that does not compile matches nothing, as the reference does.
}

// Accepts either another RegExp or pattern text with optional flags. An undefined pattern becomes
// the empty one.
Value init(Vm& vm, Value self, Args args)
{
    RegExpObject* r = selfRegExp(vm, self);
    Value pattern = arg(args, 0);
    if (pattern.isObject() && pattern.o->kind == ObjectKind::RegExp) {
        auto* other = static_cast<RegExpObject*>(pattern.o);
        if (!arg(args, 1).isUndefined())
            vm.throwError(ErrorType::TypeError, 1100, "Cannot supply flags when constructing one RegExp from another.");
        std::string flags;
        if (other->global) flags += 'g';
        if (other->ignoreCase) flags += 'i';
        if (other->multiline) flags += 'm';
        if (other->dotall) flags += 's';
        if (other->extended) flags += 'x';
        // Compiles again from source and flags instead of sharing the code pointer, because each
        // object frees its own code in its destructor. The other's lastIndex is not carried over.
        compile(vm, r, other->source->utf8, flags);
        return Value();
    }
    std::string source = pattern.isUndefined() ? "" : vm.toStdString(pattern);
    std::string flags = arg(args, 1).isUndefined() ? "" : vm.toStdString(arg(args, 1));
    compile(vm, r, source, flags);
    return Value();
}

// With the global flag, repeated calls walk through the text by way of lastIndex. For /a/g on
// "banana" they match at 1, 3 and 5, leaving lastIndex at 2, 4 and 6; the next call finds nothing,
// returns null and sets it back to 0.
Value execMethod(Vm& vm, Value self, Args args)
{
    RegExpObject* r = selfRegExp(vm, self);
    String* input = vm.toString(arg(args, 0));
    std::u16string text = input->utf16();
    // Negative values count as 0, and so does NaN, because std::max keeps its first argument when
    // the comparison is false.
    std::size_t start = r->global ? std::size_t(std::max(0.0, r->lastIndex)) : 0;
    auto m = regExpMatch(r, text, start);
    if (!m) {
        r->lastIndex = 0;
        return Value::null();
    }
    if (r->global)
        r->lastIndex = double(m->end);
    return Value::object(regExpResultArray(vm, r, text, *m, input));
}

// Goes through exec, so on a global pattern it moves lastIndex just as exec does.
Value testMethod(Vm& vm, Value self, Args args)
{
    return Value::boolean(!execMethod(vm, self, args).isNull());
}

Value toStringMethod(Vm& vm, Value self, Args)
{
    RegExpObject* r = selfRegExp(vm, self);
    // Flags come out in a fixed order, whatever order they were given in: "xg" is shown as "gx".
    std::string text = "/" + r->source->utf8 + "/";
    if (r->global) text += 'g';
    if (r->ignoreCase) text += 'i';
    if (r->multiline) text += 'm';
    if (r->dotall) text += 's';
    if (r->extended) text += 'x';
    return vm.str(text);
}

}

// The compiled code is allocated by PCRE2, outside the collector, and is null when the pattern did
// not compile.
RegExpObject::~RegExpObject()
{
    if (code)
        pcre2_code_free_16(code);
}

// Marks the source string so the collector keeps it as long as the RegExp; the compiled code is
// not a cell and needs no marking.
void RegExpObject::trace(Vm& vm)
{
    Object::trace(vm);
    vm.mark(reinterpret_cast<Cell*>(source));
}

// Single entry to the matcher for exec and the String methods. It neither reads nor writes
// lastIndex or the global flag; callers pass the start and decide how to go on.
std::optional<RegExpMatch> regExpMatch(RegExpObject* r, const std::u16string& text, std::size_t start)
{
    // A start equal to the length is allowed, because an empty match can sit at the very end.
    if (!r->code || start > text.size())
        return std::nullopt;
    pcre2_match_data_16* data = pcre2_match_data_create_from_pattern_16(r->code, nullptr);
    pcre2_match_context_16* context = pcre2_match_context_create_16(nullptr);
    pcre2_set_match_limit_16(context, matchLimit);
    // The whole text is passed with an offset, not a substring, so lookbehind and anchors see what
    // comes before the start.
    int rc = pcre2_match_16(r->code, reinterpret_cast<PCRE2_SPTR16>(text.data()), text.size(), start, 0, data, context);
    std::optional<RegExpMatch> out;
    // Negative results cover both no match and errors such as reaching the match limit, and all of
    // them are reported as no match.
    if (rc > 0) {
        RegExpMatch m;
        PCRE2_SIZE* ovector = pcre2_get_ovector_pointer_16(data);
        std::uint32_t pairs = pcre2_get_ovector_count_16(data);
        std::uint32_t captures = 0;
        pcre2_pattern_info_16(r->code, PCRE2_INFO_CAPTURECOUNT, &captures);
        // Runs to the pattern's capture count, not to rc, which stops at the last group that took
        // part. The groups vector therefore has one entry per group plus the whole match, and $n
        // replacement relies on that size.
        for (std::uint32_t i = 0; i <= captures && i < pairs; ++i) {
            if (ovector[2 * i] == PCRE2_UNSET)
                m.groups.push_back(std::nullopt);
            else
                m.groups.push_back(std::make_pair(std::size_t(ovector[2 * i]), std::size_t(ovector[2 * i + 1])));
        }
        m.start = m.groups[0]->first;
        m.end = m.groups[0]->second;
        out = std::move(m);
    }
    // Freed last, because ovector points into the match data.
    pcre2_match_context_free_16(context);
    pcre2_match_data_free_16(data);
    return out;
}

// Builds the array that exec and non-global match return: the whole match, then each group, with
// undefined for groups that took no part, plus index and input as properties.
ArrayObject* regExpResultArray(Vm& vm, RegExpObject* r, const std::u16string& text, const RegExpMatch& m, String* input)
{
    ArrayObject* a = vm.newArray();
    for (const auto& g : m.groups) {
        if (g)
            a->items.push_back(vm.str(toUtf8(std::u16string_view(text).substr(g->first, g->second - g->first))));
        else
            a->items.push_back(Value());
    }
    a->dynamicProperties().set(vm.intern("index"), Value::integer(std::int32_t(m.start)));
    a->dynamicProperties().set(vm.intern("input"), Value::string(input));
    // Named groups become properties of the result.
    std::uint32_t count = 0, entrySize = 0;
    PCRE2_SPTR16 table = nullptr;
    pcre2_pattern_info_16(r->code, PCRE2_INFO_NAMECOUNT, &count);
    pcre2_pattern_info_16(r->code, PCRE2_INFO_NAMEENTRYSIZE, &entrySize);
    pcre2_pattern_info_16(r->code, PCRE2_INFO_NAMETABLE, &table);
    for (std::uint32_t i = 0; i < count; ++i) {
        // In the 16-bit library each table entry is one unit holding the group number, followed by
        // the zero-terminated name. entrySize counts code units, as does the arithmetic on table.
        const char16_t* entry = reinterpret_cast<const char16_t*>(table + i * entrySize);
        std::size_t group = entry[0];
        std::u16string name(entry + 1);
        if (group < a->items.size())
            a->dynamicProperties().set(vm.intern(toUtf8(name)), a->items[group]);
    }
    return a;
}

void installRegExpClass(Vm& vm)
{
    ClassObject* cls = vm.defineNativeClass("", "RegExp", vm.objectClass, make,
        [](Vm& vm, ClassObject* c, Args a) {
            // Called without new on a single RegExp, this returns that same object; with new, init
            // makes a separate copy.
            if (a.size() == 1 && a[0].isObject() && a[0].o->kind == ObjectKind::RegExp)
                return a[0];
            return vm.constructClass(c, a);
        });
    setInit(vm, cls, init, 2);
    vm.addPrototypeMethod(cls, "exec", execMethod, 1);
    vm.addPrototypeMethod(cls, "test", testMethod, 1);
    vm.addPrototypeMethod(cls, "toString", toStringMethod, 0);
    vm.addGetter(cls, "source", [](Vm& vm, Value self, Args) { return Value::string(selfRegExp(vm, self)->source); });
    vm.addGetter(cls, "global", [](Vm& vm, Value self, Args) { return Value::boolean(selfRegExp(vm, self)->global); });
    vm.addGetter(cls, "ignoreCase", [](Vm& vm, Value self, Args) { return Value::boolean(selfRegExp(vm, self)->ignoreCase); });
    vm.addGetter(cls, "multiline", [](Vm& vm, Value self, Args) { return Value::boolean(selfRegExp(vm, self)->multiline); });
    vm.addGetter(cls, "dotall", [](Vm& vm, Value self, Args) { return Value::boolean(selfRegExp(vm, self)->dotall); });
    vm.addGetter(cls, "extended", [](Vm& vm, Value self, Args) { return Value::boolean(selfRegExp(vm, self)->extended); });
    vm.addGetter(cls, "lastIndex", [](Vm& vm, Value self, Args) { return Value::number(selfRegExp(vm, self)->lastIndex); },
        [](Vm& vm, Value self, Args a) {
            // The fraction is dropped here, but a negative value is stored as it is and only
            // treated as 0 when exec runs.
            selfRegExp(vm, self)->lastIndex = std::trunc(vm.toNumber(arg(a, 0)));
            return Value();
        });
    vm.addConstant(cls, "length", Value::integer(1));
}

}
