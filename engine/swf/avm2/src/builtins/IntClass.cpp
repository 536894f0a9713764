// int: 32-bit signed integers, a kind of Number.

#include "Helpers.h"

namespace velmora::swf::avm2 {

// Defined in NumberClass.cpp. They take a plain double, so int shares Number's range checks and
// formatting once selfValue has unwrapped the receiver.
Value numberToStringRadix(Vm&, double, Args);
Value numberToFixed(Vm&, double, Args);
Value numberToExponential(Vm&, double, Args);
Value numberToPrecision(Vm&, double, Args);

namespace {

// With no argument int() gives 0; otherwise toInt32 converts the first argument and the rest are
// ignored.
Value callInt(Vm& vm, ClassObject*, Args args)
{
    return Value::integer(args.empty() ? 0 : vm.toInt32(args[0]));
}

// Turns the receiver of a prototype method into a double. A boxed value is unwrapped, a primitive
// number is read directly, int.prototype itself counts as 0, and anything else throws TypeError
// 1004.
double selfValue(Vm& vm, const Value& v)
{
    if (v.isObject() && v.o->kind == ObjectKind::Boxed)
        return vm.toNumber(static_cast<BoxedObject*>(v.o)->value);
    if (!v.isNumber() && !(v.isObject() && v.o == vm.intClass->prototype))
        vm.throwError(ErrorType::TypeError, 1004, "Method int.prototype.toString was invoked on an incompatible object.");
    return v.isNumber() ? v.asDouble() : 0;
}

}

void installIntClass(Vm& vm)
{
    ClassObject* cls = vm.defineNativeClass("", "int", vm.objectClass, nullptr, callInt, true);
    vm.intClass = cls;
    cls->isFinal = true;
    vm.addConstant(cls, "MAX_VALUE", Value::integer(2147483647));
    // Written as a subtraction because 2147483648 does not fit in a 32-bit int, so negating that
    // literal would not be an int expression.
    vm.addConstant(cls, "MIN_VALUE", Value::integer(-2147483647 - 1));
    vm.addPrototypeMethod(cls, "toString", [](Vm& vm, Value self, Args args) { return numberToStringRadix(vm, selfValue(vm, self), args); }, 1);
    vm.addPrototypeMethod(cls, "valueOf", [](Vm& vm, Value self, Args) { return Value::number(selfValue(vm, self)); }, 0);
    vm.addPrototypeMethod(cls, "toFixed", [](Vm& vm, Value self, Args args) { return numberToFixed(vm, selfValue(vm, self), args); }, 1);
    vm.addPrototypeMethod(cls, "toExponential", [](Vm& vm, Value self, Args args) { return numberToExponential(vm, selfValue(vm, self), args); }, 1);
    vm.addPrototypeMethod(cls, "toPrecision", [](Vm& vm, Value self, Args args) { return numberToPrecision(vm, selfValue(vm, self), args); }, 1);
}

}
