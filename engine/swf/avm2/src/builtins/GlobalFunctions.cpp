// Functions and constants of the top level: trace, isNaN, parseInt, the
// URI coders, and flash.utils' getTimer and getQualifiedClassName.

#include "Helpers.h"
#include "Xml.h"

#include <cmath>

namespace velmora::swf::avm2 {

namespace {

// Implements the top-level script functions for output, number parsing, URI coding and class
// names. Each takes its inputs through arg or a bounded loop, so missing arguments read as
// undefined. The URI coders work on UTF-8 bytes, while escapeFn and unescapeFn work on UTF-16
// units, so the two pairs are not interchangeable. Nothing is kept between calls, and
// installGlobalFunctions binds the functions to their packages and names.
Value trace(Vm& vm, Value, Args args)
{
    std::string line;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (i)
            line += ' ';
        line += vm.toString(args[i])->utf8;
    }
    vm.host().trace(line);
    return Value();
}

Value parseIntFn(Vm& vm, Value, Args args)
{
    std::u16string s = vm.toString(arg(args, 0))->utf16();
    std::size_t i = 0;
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t' || s[i] == '\n' || s[i] == '\r' || s[i] == '\v' || s[i] == '\f' || s[i] == 0xA0))
        ++i;
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
        negative = s[i] == '-';
        ++i;
    }
    // Zero stands for no radix given and leaves room for the 0x prefix below; other values outside
    // 2 to 36 give NaN.
    int radix = args.size() > 1 ? vm.toInt32(args[1]) : 0;
    if (radix != 0 && (radix < 2 || radix > 36))
        return Value::number(std::nan(""));
    // The prefix is accepted after a sign, so "-0x1F" gives -31. For other radixes the 0 is read
    // as a digit and parsing goes on from there.
    if ((radix == 0 || radix == 16) && i + 1 < s.size() && s[i] == '0' && (s[i + 1] == 'x' || s[i + 1] == 'X')) {
        i += 2;
        radix = 16;
    }
    if (radix == 0)
        radix = 10;
    double v = 0;
    bool any = false;
    for (; i < s.size(); ++i) {
        char16_t c = s[i];
        // Anything but a digit or letter becomes 99, which is above every allowed radix and so
        // ends the number.
        int d = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'z' ? c - 'a' + 10 : c >= 'A' && c <= 'Z' ? c - 'A' + 10 : 99;
        if (d >= radix)
            break;
        v = v * radix + d;
        any = true;
    }
    // At least one digit is required: "12px" gives 12, but "px" and a bare "0x" give NaN.
    if (!any)
        return Value::number(std::nan(""));
    return Value::number(negative ? -v : v);
}

Value parseFloatFn(Vm& vm, Value, Args args)
{
    std::string s = vm.toString(arg(args, 0))->utf8;
    std::size_t i = 0;
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t' || s[i] == '\n' || s[i] == '\r' || s[i] == '\v' || s[i] == '\f'))
        ++i;
    std::size_t start = i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-'))
        ++i;
    // Tested before the digit scan, which would find none here. Text after the word is ignored.
    if (s.compare(i, 8, "Infinity") == 0)
        return Value::number(s[start] == '-' ? -INFINITY : INFINITY);
    std::size_t digitsStart = i;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i;
    if (i < s.size() && s[i] == '.') {
        ++i;
        while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i;
    }
    // Rejects text with no digits, including a lone point, while "5." and ".5" pass.
    if (i == digitsStart || (i == digitsStart + 1 && s[digitsStart] == '.'))
        return Value::number(std::nan(""));
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        // The exponent is scanned with a separate index and accepted only if a digit follows. Thus
        // "2e+" parses as 2, and "3.5e2kg" as 350.
        std::size_t e = i + 1;
        if (e < s.size() && (s[e] == '+' || s[e] == '-')) ++e;
        if (e < s.size() && s[e] >= '0' && s[e] <= '9') {
            i = e;
            while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i;
        }
    }
    // Passing only the scanned part keeps strtod from accepting forms of its own, such as
    // hexadecimal.
    return Value::number(std::strtod(s.substr(start, i - start).c_str(), nullptr));
}

const char* hex = "0123456789ABCDEF";

// Percent-encodes every UTF-8 byte of characters outside `keep`. A lone
// surrogate (kept as its own three bytes, ED A0..BF ..) has no UTF-8 form:
// URIError #1052.
Value encode(Vm& vm, const Value& v, const std::string& keep, const char* function)
{
    std::string s = vm.toString(v)->utf8;
    std::string out;
    for (std::size_t i = 0; i + 1 < s.size(); ++i)
        if (static_cast<unsigned char>(s[i]) == 0xED && (static_cast<unsigned char>(s[i + 1]) & 0xE0) == 0xA0)
            vm.throwError(ErrorType::URIError, 1052, std::string("Invalid URI passed to ") + function + " function.");
    for (unsigned char c : s) {
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || (c < 0x80 && keep.find(char(c)) != std::string::npos)) {
            out += char(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return vm.str(out);
}

Value decode(Vm& vm, const Value& v, const std::string& reserved)
{
    std::string s = vm.toString(v)->utf8;
    std::string out;
    auto hexValue = [](char c) {
        return c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
    };
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '%') {
            // Both hex digits must be present and valid before either is combined; a stray percent
            // sign is an error here, unlike in unescapeFn.
            if (i + 2 >= s.size() || hexValue(s[i + 1]) < 0 || hexValue(s[i + 2]) < 0)
                vm.throwError(ErrorType::URIError, 1052, "Invalid URI passed to " + std::string("decodeURI") + " function.");
            char c = char(hexValue(s[i + 1]) * 16 + hexValue(s[i + 2]));
            if ((unsigned char)c < 0x80 && reserved.find(c) != std::string::npos) {
                // A reserved character stays in its escaped form, as typed. Otherwise decodeURI
                // would turn %2F into a slash and change how the address divides.
                out += s.substr(i, 3);
            } else {
                // Bytes are appended one at a time, so the escapes of a multi-byte character join
                // up again in the UTF-8 output.
                out += c;
            }
            i += 2;
        } else {
            out += s[i];
        }
    }
    return vm.str(out);
}

std::u16string stringParameter(Vm& vm, Args args);

Value escapeFn(Vm& vm, Value, Args args)
{
    std::u16string s = stringParameter(vm, args);
    std::string out;
    const std::string keep = "@-_.*+/";
    for (char16_t c : s) {
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || (c < 0x80 && keep.find(char(c)) != std::string::npos)) {
            out += char(c);
        } else if (c < 256) {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        } else {
            out += "%u";
            for (int shift = 12; shift >= 0; shift -= 4)
                out += hex[(c >> shift) & 15];
        }
    }
    return vm.str(out);
}

// escape and unescape take a String: an undefined argument coerces to null,
// which reads "null"; a missing one is the default "undefined".
std::u16string stringParameter(Vm& vm, Args args)
{
    if (args.empty())
        return u"undefined";
    if (args[0].isNullish())
        return u"null";
    return vm.toString(args[0])->utf16();
}

Value unescapeFn(Vm& vm, Value, Args args)
{
    std::u16string s = stringParameter(vm, args);
    std::u16string out;
    auto hexValue = [](char16_t c) {
        return c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
    };
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '%' && i + 5 < s.size() + 0 && s[i + 1] == 'u' && hexValue(s[i + 2]) >= 0 && hexValue(s[i + 3]) >= 0
            && hexValue(s[i + 4]) >= 0 && hexValue(s[i + 5]) >= 0) {
            out += char16_t(hexValue(s[i + 2]) << 12 | hexValue(s[i + 3]) << 8 | hexValue(s[i + 4]) << 4 | hexValue(s[i + 5]));
            i += 5;
        } else if (s[i] == '%' && i + 2 < s.size() && hexValue(s[i + 1]) >= 0 && hexValue(s[i + 2]) >= 0) {
            out += char16_t(hexValue(s[i + 1]) << 4 | hexValue(s[i + 2]));
            i += 2;
        } else {
            out += s[i];
        }
    }
    return vm.str(toUtf8(out));
}

Value isXmlName(Vm& vm, Value, Args args)
{
    if (args.empty())
        return Value::boolean(false);
    return Value::boolean(xml::isNcName(vm.toString(args[0])->utf16()));
}

Value qualifiedClassName(Vm& vm, Value, Args args)
{
    Value v = arg(args, 0);
    if (v.isNull())
        return vm.str("null");
    if (v.isUndefined())
        return vm.str("void");
    // A class object names itself, while any other value is named by its class.
    ClassObject* c = v.isObject() && v.o->kind == ObjectKind::Class ? static_cast<ClassObject*>(v.o) : vm.classOf(v);
    if (v.isNumber()) {
        double d = v.asDouble();
        // Numbers are named by value: 3.0 reports the int class, while 2.5, 2147483648 and NaN
        // report the Number class.
        c = (d == std::trunc(d) && d >= -2147483648.0 && d <= 2147483647.0) ? vm.intClass : vm.numberClass;
    }
    return vm.str(c ? c->qualifiedName() : "Object");
}

void define(Vm& vm, const std::string& package, const std::string& name, NativeFn fn, std::uint32_t length)
{
    vm.defineGlobal(package, name, Value::object(vm.nativeFunction(name, fn, length)));
}

}

void installGlobalFunctions(Vm& vm)
{
    define(vm, "", "trace", trace, 1);
    define(vm, "", "isNaN", [](Vm& vm, Value, Args a) { return Value::boolean(std::isnan(vm.toNumber(arg(a, 0)))); }, 1);
    define(vm, "", "isFinite", [](Vm& vm, Value, Args a) { return Value::boolean(std::isfinite(vm.toNumber(arg(a, 0)))); }, 1);
    define(vm, "", "parseInt", parseIntFn, 2);
    define(vm, "", "parseFloat", parseFloatFn, 1);
    define(vm, "", "escape", escapeFn, 1);
    define(vm, "", "unescape", unescapeFn, 1);
    define(vm, "", "encodeURIComponent", [](Vm& vm, Value, Args a) { return encode(vm, arg(a, 0), "-_.!~*'()", "encodeURIComponent"); }, 1);
    define(vm, "", "encodeURI", [](Vm& vm, Value, Args a) { return encode(vm, arg(a, 0), "-_.!~*'();/?:@&=+$,#", "encodeURI"); }, 1);
    define(vm, "", "decodeURIComponent", [](Vm& vm, Value, Args a) { return decode(vm, arg(a, 0), ""); }, 1);
    define(vm, "", "decodeURI", [](Vm& vm, Value, Args a) { return decode(vm, arg(a, 0), ";/?:@&=+$,#"); }, 1);
    define(vm, "", "isXMLName", isXmlName, 1);
    vm.defineGlobal("", "NaN", Value::number(std::nan("")));
    vm.defineGlobal("", "Infinity", Value::number(INFINITY));
    vm.defineGlobal("", "undefined", Value());
    define(vm, "flash.utils", "getTimer", [](Vm& vm, Value, Args) { return Value::number(std::floor(vm.host().clockMs())); }, 0);
    define(vm, "flash.system", "fscommand", [](Vm& vm, Value, Args a) {
        vm.host().fsCommand(vm.toStdString(arg(a, 0)), a.size() > 1 ? vm.toStdString(a[1]) : std::string());
        return Value();
    }, 2);
    define(vm, "flash.utils", "getDefinitionByName", [](Vm& vm, Value, Args a) {
        std::string name = vm.toStdString(arg(a, 0));
        if (auto v = vm.definitionByName(name))
            return *v;
        vm.throwError(ErrorType::ReferenceError, 1065, "Variable " + name + " is not defined.");
    }, 1);
    define(vm, "flash.utils", "getQualifiedClassName", qualifiedClassName, 1);
    define(vm, "avmplus", "getQualifiedClassName", qualifiedClassName, 1);
    define(vm, "flash.utils", "getQualifiedSuperclassName", [](Vm& vm, Value, Args a) {
        Value v = arg(a, 0);
        ClassObject* c = v.isObject() && v.o->kind == ObjectKind::Class ? static_cast<ClassObject*>(v.o) : vm.classOf(v);
        if (!c || !c->base)
            return Value::null();
        return vm.str(c->base->qualifiedName());
    }, 1);
}

}
