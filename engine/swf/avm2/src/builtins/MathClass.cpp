// Math: constants and functions on Numbers.

#include "Helpers.h"

#include <cmath>
#include <random>

namespace velmora::swf::avm2 {

namespace {

double num(Vm& vm, Args args, std::size_t i)
{
    return vm.toNumber(arg(args, i));
}

// Wraps a C function of one double as a native method. The function is a template argument, so
// each instantiation is a plain function needing no captured state.
template<double (*F)(double)>
Value unary(Vm& vm, Value, Args args)
{
    return Value::number(F(num(vm, args, 0)));
}

double roundHalfUp(double x)
{
    // NaN and the infinities have nothing to round and are returned as they came.
    if (!std::isfinite(x))
        return x;
    double r = std::floor(x + 0.5);
    // -0.5 rounds to -0; values in (-0.5, 0) give -0 too.
    if (r == 0 && (x < 0 || std::signbit(x)))
        return -0.0;
    return r;
}

// Shared by max and min. The start value is the identity of the operation, so a call with no
// arguments gives -Infinity for max and Infinity for min.
Value minMax(Vm& vm, Args args, bool max)
{
    double result = max ? -INFINITY : INFINITY;
    for (const Value& v : args) {
        double d = vm.toNumber(v);
        // The first NaN ends the scan and becomes the result, since comparisons with NaN are false
        // and would otherwise skip it.
        if (std::isnan(d))
            return Value::number(d);
        // Zeros of different sign compare equal, so the sign bit decides: max prefers +0 and min
        // prefers -0.
        if (max ? (d > result || (d == 0 && result == 0 && !std::signbit(d))) : (d < result || (d == 0 && result == 0 && std::signbit(d))))
            result = d;
    }
    return Value::number(result);
}

// One generator for the whole process, seeded on the first call and kept in a static, so
// successive random() calls continue a single sequence.
std::mt19937_64& generator()
{
    static std::mt19937_64 g { std::random_device {}() };
    return g;
}

}

void installMathClass(Vm& vm)
{
    ClassObject* cls = vm.defineNativeClass("", "Math", vm.objectClass, nullptr, nullptr, true);
    cls->isFinal = true;
    vm.addConstant(cls, "E", Value::number(M_E));
    vm.addConstant(cls, "LN10", Value::number(M_LN10));
    vm.addConstant(cls, "LN2", Value::number(M_LN2));
    vm.addConstant(cls, "LOG10E", Value::number(M_LOG10E));
    vm.addConstant(cls, "LOG2E", Value::number(M_LOG2E));
    vm.addConstant(cls, "PI", Value::number(M_PI));
    vm.addConstant(cls, "SQRT1_2", Value::number(M_SQRT1_2));
    vm.addConstant(cls, "SQRT2", Value::number(M_SQRT2));
    vm.addMethod(cls, "abs", unary<std::fabs>, 1, 1);
    vm.addMethod(cls, "acos", unary<std::acos>, 1, 1);
    vm.addMethod(cls, "asin", unary<std::asin>, 1, 1);
    vm.addMethod(cls, "atan", unary<std::atan>, 1, 1);
    vm.addMethod(cls, "ceil", unary<std::ceil>, 1, 1);
    vm.addMethod(cls, "cos", unary<std::cos>, 1, 1);
    vm.addMethod(cls, "exp", unary<std::exp>, 1, 1);
    vm.addMethod(cls, "floor", unary<std::floor>, 1, 1);
    vm.addMethod(cls, "log", unary<std::log>, 1, 1);
    vm.addMethod(cls, "round", unary<roundHalfUp>, 1, 1);
    vm.addMethod(cls, "sin", unary<std::sin>, 1, 1);
    vm.addMethod(cls, "sqrt", unary<std::sqrt>, 1, 1);
    vm.addMethod(cls, "tan", unary<std::tan>, 1, 1);
    vm.addMethod(cls, "atan2", [](Vm& vm, Value, Args args) { return Value::number(std::atan2(num(vm, args, 0), num(vm, args, 1))); }, 2, 2);
    vm.addMethod(cls, "pow", [](Vm& vm, Value, Args args) {
        double x = num(vm, args, 0), y = num(vm, args, 1);
        if (std::isnan(y) || ((x == 1 || x == -1) && std::isinf(y)))
            return Value::number(std::nan(""));
        return Value::number(std::pow(x, y));
    }, 2, 2);
    vm.addMethod(cls, "max", [](Vm& vm, Value, Args args) { return minMax(vm, args, true); }, 2);
    vm.addMethod(cls, "min", [](Vm& vm, Value, Args args) { return minMax(vm, args, false); }, 2);
    vm.addMethod(cls, "random", [](Vm&, Value, Args) {
        return Value::number(std::uniform_real_distribution<double>(0, 1)(generator()));
    }, 0);
    for (auto& e : cls->dyn->entries)
        vm.numberClass->dynamicProperties().set(e.name, e.value, false);
    for (const auto& [ns, name] : cls->traits->names)
        if (const Binding* b = cls->traits->find(ns, name); b && b->kind == BindingKind::Const)
            vm.addConstant(vm.numberClass, name->utf8, cls->slots[b->slot]);
    cls->call = [](Vm& vm, ClassObject*, Args) -> Value {
        vm.throwError(ErrorType::TypeError, 1075, "Math is not a function.");
    };
    cls->notConstructible = true;
}

}
