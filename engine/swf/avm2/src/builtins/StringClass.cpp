// String: immutable text, indexed by UTF-16 code units as scripts see it.

#include "Helpers.h"

#include <algorithm>
#include <cmath>

namespace velmora::swf::avm2 {

namespace {

String* selfString(Vm& vm, const Value& v)
{
    if (v.isString())
        return v.s;
    if (v.isObject() && v.o->kind == ObjectKind::Boxed && static_cast<BoxedObject*>(v.o)->value.isString())
        return static_cast<BoxedObject*>(v.o)->value.s;
    return vm.toString(v);
}

std::u16string units(Vm& vm, const Value& v)
{
    return selfString(vm, v)->utf16();
}

Value make(Vm& vm, std::u16string_view s)
{
    return Value::string(vm.newString(toUtf8(s)));
}

double integerArg(Vm& vm, Args args, std::size_t i, double fallback)
{
    if (i >= args.size() || args[i].isUndefined())
        return fallback;
    double d = vm.toNumber(args[i]);
    return std::isnan(d) ? 0 : std::trunc(d);
}

Value callString(Vm& vm, ClassObject*, Args args)
{
    if (args.empty())
        return Value::string(vm.emptyString);
    return Value::string(vm.toString(args[0]));
}

Value lengthGet(Vm& vm, Value self, Args)
{
    return Value::integer(std::int32_t(selfString(vm, self)->length16()));
}

Value charAt(Vm& vm, Value self, Args args)
{
    std::u16string s = units(vm, self);
    double i = integerArg(vm, args, 0, 0);
    if (i < 0 || i >= double(s.size()))
        return Value::string(vm.emptyString);
    return make(vm, std::u16string_view(s).substr(std::size_t(i), 1));
}

Value charCodeAt(Vm& vm, Value self, Args args)
{
    std::u16string s = units(vm, self);
    double i = integerArg(vm, args, 0, 0);
    if (i < 0 || i >= double(s.size()))
        return Value::number(std::nan(""));
    return Value::integer(s[std::size_t(i)]);
}

Value indexOf(Vm& vm, Value self, Args args)
{
    std::u16string s = units(vm, self);
    std::u16string needle = vm.toString(arg(args, 0))->utf16();
    double from = std::clamp(integerArg(vm, args, 1, 0), 0.0, double(s.size()));
    auto pos = s.find(needle, std::size_t(from));
    return Value::integer(pos == std::u16string::npos ? -1 : std::int32_t(pos));
}

Value lastIndexOf(Vm& vm, Value self, Args args)
{
    std::u16string s = units(vm, self);
    std::u16string needle = vm.toString(arg(args, 0))->utf16();
    double from = integerArg(vm, args, 1, double(s.size()));
    if (args.size() > 1 && std::isnan(vm.toNumber(args[1])))
        from = double(s.size());
    from = std::clamp(from, 0.0, double(s.size()));
    auto pos = s.rfind(needle, std::size_t(from));
    return Value::integer(pos == std::u16string::npos ? -1 : std::int32_t(pos));
}

Value substring(Vm& vm, Value self, Args args)
{
    std::u16string s = units(vm, self);
    double n = double(s.size());
    double a = std::clamp(integerArg(vm, args, 0, 0), 0.0, n);
    double b = std::clamp(integerArg(vm, args, 1, n), 0.0, n);
    if (a > b)
        std::swap(a, b);
    return make(vm, std::u16string_view(s).substr(std::size_t(a), std::size_t(b - a)));
}

Value substr(Vm& vm, Value self, Args args)
{
    std::u16string s = units(vm, self);
    double n = double(s.size());
    double a = integerArg(vm, args, 0, 0);
    if (a < 0)
        a = std::max(0.0, n + a);
    a = std::min(a, n);
    double len = std::clamp(integerArg(vm, args, 1, n), 0.0, n - a);
    return make(vm, std::u16string_view(s).substr(std::size_t(a), std::size_t(len)));
}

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

Value toUpperCase(Vm& vm, Value self, Args)
{
    std::u16string s = units(vm, self);
    for (auto& c : s) {
        if (c >= 'a' && c <= 'z')
            c = char16_t(c - 32);
        else if ((c >= 0xE0 && c <= 0xFE && c != 0xF7))
            c = char16_t(c - 32);
        else if (c >= 0x3B1 && c <= 0x3C9 && c != 0x3C2)
            c = char16_t(c - 32);
        else if (c >= 0x430 && c <= 0x44F)
            c = char16_t(c - 32);
    }
    return make(vm, s);
}

Value toLowerCase(Vm& vm, Value self, Args)
{
    std::u16string s = units(vm, self);
    for (auto& c : s) {
        if (c >= 'A' && c <= 'Z')
            c = char16_t(c + 32);
        else if ((c >= 0xC0 && c <= 0xDE && c != 0xD7))
            c = char16_t(c + 32);
        else if (c >= 0x391 && c <= 0x3A9 && c != 0x3A2)
            c = char16_t(c + 32);
        else if (c >= 0x410 && c <= 0x42F)
            c = char16_t(c + 32);
    }
    return make(vm, s);
}

Value split(Vm& vm, Value self, Args args)
{
    std::u16string s = units(vm, self);
    ArrayObject* out = vm.newArray();
    Value sepValue = arg(args, 0);
    double limit = args.size() > 1 && !args[1].isUndefined() ? vm.toUint32(args[1]) : 4294967295.0;
    if (sepValue.isUndefined()) {
        out->items.push_back(Value::string(selfString(vm, self)));
        return Value::object(out);
    }
    std::u16string sep = vm.toString(sepValue)->utf16();
    if (sep.empty()) {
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

Value concat(Vm& vm, Value self, Args args)
{
    std::string out = selfString(vm, self)->utf8;
    for (const Value& v : args)
        out += vm.toString(v)->utf8;
    return Value::string(vm.newString(std::move(out)));
}

Value replace(Vm& vm, Value self, Args args)
{
    std::u16string s = units(vm, self);
    std::u16string pattern = vm.toString(arg(args, 0))->utf16();
    auto pos = s.find(pattern);
    if (pos == std::u16string::npos)
        return Value::string(selfString(vm, self));
    Value with = arg(args, 1);
    std::u16string replacement;
    if (with.isObject() && with.o->kind == ObjectKind::Function) {
        Value callArgs[3] = { make(vm, pattern), Value::integer(std::int32_t(pos)), Value::string(selfString(vm, self)) };
        replacement = vm.toString(vm.call(with, Value::null(), Args(callArgs, 3)))->utf16();
    } else {
        std::u16string r = vm.toString(with)->utf16();
        for (std::size_t i = 0; i < r.size(); ++i) {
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

Value localeCompare(Vm& vm, Value self, Args args)
{
    std::u16string a = units(vm, self);
    std::u16string b = vm.toString(arg(args, 0))->utf16();
    return Value::integer(a < b ? -1 : a > b ? 1 : 0);
}

Value toStringMethod(Vm& vm, Value self, Args)
{
    if (!self.isString() && !(self.isObject() && self.o->kind == ObjectKind::Boxed))
        vm.throwError(ErrorType::TypeError, 1004, "Method String.prototype.toString was invoked on an incompatible object.");
    return Value::string(selfString(vm, self));
}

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
    vm.addPrototypeMethod(cls, "lastIndexOf", lastIndexOf, 1);
    vm.addPrototypeMethod(cls, "substring", substring, 2);
    vm.addPrototypeMethod(cls, "substr", substr, 2);
    vm.addPrototypeMethod(cls, "slice", slice, 2);
    vm.addPrototypeMethod(cls, "toUpperCase", toUpperCase, 0);
    vm.addPrototypeMethod(cls, "toLowerCase", toLowerCase, 0);
    vm.addPrototypeMethod(cls, "toLocaleUpperCase", toUpperCase, 0);
    vm.addPrototypeMethod(cls, "toLocaleLowerCase", toLowerCase, 0);
    vm.addPrototypeMethod(cls, "split", split, 2);
    vm.addPrototypeMethod(cls, "concat", concat, 1);
    vm.addPrototypeMethod(cls, "replace", replace, 2);
    vm.addPrototypeMethod(cls, "localeCompare", localeCompare, 1);
    vm.addPrototypeMethod(cls, "toString", toStringMethod, 0);
    vm.addPrototypeMethod(cls, "valueOf", toStringMethod, 0);
    vm.addMethod(cls, "fromCharCode", fromCharCode, 1);
}

}
