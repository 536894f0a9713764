// Number: IEEE doubles, their constants, and the exact formatting methods
// (toString with a radix, toFixed, toPrecision, toExponential).

#include "Helpers.h"

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace velmora::swf::avm2 {

namespace {

// Unwraps the receiver: a primitive number, a boxed number, or Number.prototype, which counts as
// 0. Other receivers throw an error that names the given method. No return follows throwError, so
// it must not come back.
double selfNumber(Vm& vm, const Value& v, const char* method)
{
    if (v.isNumber())
        return v.asDouble();
    if (v.isObject() && v.o->kind == ObjectKind::Boxed && static_cast<BoxedObject*>(v.o)->value.isNumber())
        return static_cast<BoxedObject*>(v.o)->value.asDouble();
    if (v.isObject() && v.o == vm.numberClass->prototype)
        return 0;
    vm.throwError(ErrorType::TypeError, 1004, std::string("Method ") + method + " was invoked on an incompatible object.");
}

Value callNumber(Vm& vm, ClassObject*, Args args)
{
    return Value::number(args.empty() ? 0 : vm.toNumber(args[0]));
}

}

// The radix is made an integer before it is checked, so 36.5 passes as 36. An omitted radix means
// 10.
Value numberToStringRadix(Vm& vm, double d, Args args)
{
    Value r = arg(args, 0);
    int radix = r.isUndefined() ? 10 : vm.toInt32(r);
    if (radix < 2 || radix > 36)
        vm.throwError(ErrorType::RangeError, 1003, "The radix argument must be between 2 and 36; got " + std::to_string(radix) + ".");
    return vm.str(Vm::formatNumberRadix(d, radix));
}

// Formats with a fixed number of decimals, taking one of three routes by magnitude: plain number
// text from 1e21 up and for NaN, zero padding from 1e16, and printf below that.
Value numberToFixed(Vm& vm, double d, Args args)
{
    double digits = arg(args, 0).isUndefined() ? 0 : vm.toNumber(arg(args, 0));
    if (std::isnan(digits))
        digits = 0;
    if (digits < 0 || digits > 20)
        vm.throwError(ErrorType::RangeError, 1002, "Number.toFixed has a range of 0 to 20. Value of " + Vm::formatNumber(digits) + " is not valid.");
    // Runs after the range check, so a bad digit count throws even when the number is NaN or
    // infinite.
    if (std::isnan(d) || std::fabs(d) >= 1e21)
        return vm.str(Vm::formatNumber(d));
    char buf[512];
    std::string s;
    if (std::fabs(d) >= 1e16) {
        // Beyond the digits a double holds, the shortest form padded.
        s = Vm::formatNumber(d);
        if (digits > 0)
            s += "." + std::string(std::size_t(digits), '0');
        return vm.str(s);
    }
    // Below 1e16 with at most 20 decimals the text stays under 50 characters, well within the
    // buffer.
    std::snprintf(buf, sizeof buf, "%.*f", int(digits), d);
    s = buf;
    // Drops the sign when only zeros are left after rounding: -0.001 with 2 digits prints as
    // "-0.00" and becomes "0.00".
    if (s[0] == '-' && s.find_first_not_of("-0.") == std::string::npos)
        s = s.substr(1);
    return vm.str(s);
}

Value numberToExponential(Vm& vm, double d, Args args)
{
    Value a = arg(args, 0);
    double digits = a.isUndefined() ? 0 : vm.toNumber(a);
    if (digits < 0 || digits > 20)
        vm.throwError(ErrorType::RangeError, 1002, "Number.toExponential has a range of 0 to 20. Value of " + Vm::formatNumber(digits) + " is not valid.");
    if (!std::isfinite(d))
        return vm.str(Vm::formatNumber(d));
    char buf[128];
    std::snprintf(buf, sizeof buf, "%.*e", int(digits), d);
    // C writes e+05; ActionScript writes e+5.
    std::string s = buf;
    // Splits the C text at the exponent and writes it again without padding: 150000 with 2 digits
    // gives "1.50e+05", then mantissa "1.50" and exponent 5, hence "1.50e+5".
    auto e = s.find('e');
    std::string mant = s.substr(0, e);
    int exp = std::atoi(s.c_str() + e + 1);
    return vm.str(mant + "e" + (exp < 0 ? "-" : "+") + std::to_string(std::abs(exp)));
}

Value numberToPrecision(Vm& vm, double d, Args args)
{
    Value a = arg(args, 0);
    if (a.isUndefined())
        return vm.str(Vm::formatNumber(d));
    double p = vm.toNumber(a);
    if (p < 1 || p > 21)
        vm.throwError(ErrorType::RangeError, 1002, "Number.toPrecision has a range of 1 to 21. Value of " + Vm::formatNumber(p) + " is not valid.");
    if (!std::isfinite(d))
        return vm.str(Vm::formatNumber(d));
    if (d == 0) {
        // The reference writes zero with `p` digits after the point.
        return vm.str("0." + std::string(std::size_t(p), '0'));
    }
    char buf[128];
    std::snprintf(buf, sizeof buf, "%.*e", int(p) - 1, d);
    int exp = std::atoi(std::strchr(buf, 'e') + 1);
    if (exp < -6 || exp >= int(p)) {
        std::string s = buf;
        auto e = s.find('e');
        return vm.str(s.substr(0, e) + "e" + (exp < 0 ? "-" : "+") + std::to_string(std::abs(exp)));
    }
    std::snprintf(buf, sizeof buf, "%.*f", std::max(0, int(p) - 1 - exp), d);
    return vm.str(buf);
}

namespace {

// Also installed as toLocaleString, so both give the same text whatever the locale.
Value toStringMethod(Vm& vm, Value self, Args args)
{
    return numberToStringRadix(vm, selfNumber(vm, self, "Number.prototype.toString"), args);
}
Value valueOf(Vm& vm, Value self, Args)
{
    return Value::number(selfNumber(vm, self, "Number.prototype.valueOf"));
}
Value toFixed(Vm& vm, Value self, Args args) { return numberToFixed(vm, selfNumber(vm, self, "toFixed"), args); }
Value toExponential(Vm& vm, Value self, Args args) { return numberToExponential(vm, selfNumber(vm, self, "toExponential"), args); }
Value toPrecision(Vm& vm, Value self, Args args) { return numberToPrecision(vm, selfNumber(vm, self, "toPrecision"), args); }

}

void installNumberClass(Vm& vm)
{
    ClassObject* cls = vm.defineNativeClass("", "Number", vm.objectClass, nullptr, callNumber, true);
    // Set before any script can call the methods, since selfNumber compares receivers with this
    // class's prototype.
    vm.numberClass = cls;
    cls->isFinal = true;
    vm.addPrototypeMethod(cls, "toString", toStringMethod, 1);
    vm.addPrototypeMethod(cls, "toLocaleString", toStringMethod, 1);
    vm.addPrototypeMethod(cls, "valueOf", valueOf, 0);
    vm.addPrototypeMethod(cls, "toFixed", toFixed, 1);
    vm.addPrototypeMethod(cls, "toExponential", toExponential, 1);
    vm.addPrototypeMethod(cls, "toPrecision", toPrecision, 1);
    vm.addConstant(cls, "length", Value::integer(1));
    vm.addConstant(cls, "MAX_VALUE", Value::number(DBL_MAX));
    // The smallest positive subnormal double. DBL_MIN would be wrong here, as it is the smallest
    // normal one, about 2.2e-308.
    vm.addConstant(cls, "MIN_VALUE", Value::number(4.9406564584124654e-324));
    vm.addConstant(cls, "NaN", Value::number(std::nan("")));
    vm.addConstant(cls, "NEGATIVE_INFINITY", Value::number(-INFINITY));
    vm.addConstant(cls, "POSITIVE_INFINITY", Value::number(INFINITY));
}

}
