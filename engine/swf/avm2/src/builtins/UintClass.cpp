// uint: 32-bit unsigned integers, a kind of Number.

#include "Helpers.h"

namespace velmora::swf::avm2 {

// These take a plain double, so the uint methods below first reduce their receiver with selfValue
// and then share one set of formatters.
Value numberToStringRadix(Vm&, double, Args);
Value numberToFixed(Vm&, double, Args);
Value numberToExponential(Vm&, double, Args);
Value numberToPrecision(Vm&, double, Args);

namespace {

Value callUint(Vm& vm, ClassObject*, Args args)
{
    return Value::uinteger(args.empty() ? 0 : vm.toUint32(args[0]));
}

// A boxed receiver is unwrapped and converted before the type check. After that only a number or
// uint's own prototype object passes, and the prototype counts as 0.
double selfValue(Vm& vm, const Value& v)
{
    if (v.isObject() && v.o->kind == ObjectKind::Boxed)
        return vm.toNumber(static_cast<BoxedObject*>(v.o)->value);
    if (!v.isNumber() && !(v.isObject() && v.o == vm.uintClass->prototype))
        vm.throwError(ErrorType::TypeError, 1004, "Method uint.prototype.toString was invoked on an incompatible object.");
    return v.isNumber() ? v.asDouble() : 0;
}

}

void installUintClass(Vm& vm)
{
    ClassObject* cls = vm.defineNativeClass("", "uint", vm.objectClass, nullptr, callUint, true);
    // Stored before the methods are added because selfValue compares receivers with this class's
    // prototype. installVectorClass also reads it as a cache key, where null would mean the
    // untyped vector.
    vm.uintClass = cls;
    cls->isFinal = true;
    // 4294967295 is 2^32 - 1, too large for a signed 32-bit integer, so it needs the unsigned
    // constructor.
    vm.addConstant(cls, "MAX_VALUE", Value::uinteger(4294967295u));
    vm.addConstant(cls, "MIN_VALUE", Value::integer(0));
    vm.addPrototypeMethod(cls, "toString", [](Vm& vm, Value self, Args args) { return numberToStringRadix(vm, selfValue(vm, self), args); }, 1);
    vm.addPrototypeMethod(cls, "valueOf", [](Vm& vm, Value self, Args) { return Value::number(selfValue(vm, self)); }, 0);
    vm.addPrototypeMethod(cls, "toFixed", [](Vm& vm, Value self, Args args) { return numberToFixed(vm, selfValue(vm, self), args); }, 1);
    vm.addPrototypeMethod(cls, "toExponential", [](Vm& vm, Value self, Args args) { return numberToExponential(vm, selfValue(vm, self), args); }, 1);
    vm.addPrototypeMethod(cls, "toPrecision", [](Vm& vm, Value self, Args args) { return numberToPrecision(vm, selfValue(vm, self), args); }, 1);
}

}
