// Function: call, apply, length, and the prototype every function has.

#include "Helpers.h"

namespace velmora::swf::avm2 {

namespace {

// Lets scripts invoke a function with a chosen receiver and reports how many parameters it
// declares. Both callMethod and applyMethod end in vm.call with the function itself as self; they
// differ in whether the arguments arrive one by one or as an array.
Value callMethod(Vm& vm, Value self, Args args)
{
    Value thisArg = arg(args, 0);
    Args rest = args.size() > 1 ? args.subspan(1) : Args();
    return vm.call(self, thisArg, rest);
}

Value applyMethod(Vm& vm, Value self, Args args)
{
    Value thisArg = arg(args, 0);
    Value list = arg(args, 1);
    std::vector<Value> values;
    if (list.isObject() && list.o->kind == ObjectKind::Array) {
        // The items are copied, so the argument span passed to vm.call stays valid even if the
        // called function resizes the array.
        values = static_cast<ArrayObject*>(list.o)->items;
    } else if (!list.isNullish()) {
        // Null and undefined pass as an empty argument list; any other value that is not an array
        // is an error.
        vm.throwError(ErrorType::TypeError, 1116, "second argument to Function.prototype.apply must be an array.");
    }
    return vm.call(self, thisArg, Args(values.data(), values.size()));
}

Value lengthGetter(Vm&, Value self, Args)
{
    if (self.isObject() && self.o->kind == ObjectKind::Function) {
        Method* m = static_cast<FunctionObject*>(self.o)->method;
        // A method with a unit comes from script bytecode, where the count is the number of
        // declared parameter types. Native methods carry the length given at registration.
        if (m->unit) {
            const AbcMethod& info = m->unit->file.methods[m->index];
            return Value::integer(std::int32_t(info.paramTypes.size()));
        }
        return Value::integer(std::int32_t(m->length));
    }
    return Value::integer(0);
}

Value toStringMethod(Vm& vm, Value, Args)
{
    return vm.str("function Function() {}");
}

Value doNothing(Vm&, Value, Args)
{
    return Value();
}

// `new Function()` and `Function()` make a function that does nothing, which
// can itself construct plain objects.
FunctionObject* emptyFunction(Vm& vm)
{
    FunctionObject* f = vm.nativeFunction("", doNothing, 0);
    f->method->constructible = true;
    return f;
}

Object* makeFunction(Vm& vm, ClassObject*)
{
    return emptyFunction(vm);
}

// Function("body") would need a compiler: the reference refuses it too.
[[noreturn]] void refuseBody(Vm& vm)
{
    vm.throwError(ErrorType::EvalError, 1066, "The form function('function body') is not supported.");
}

}

void installFunctionClass(Vm& vm)
{
    ClassObject* cls = vm.defineNativeClass("", "Function", vm.objectClass, makeFunction, nullptr);
    vm.functionClass = cls;
    // Function.prototype is itself a function that does nothing.
    FunctionObject* proto = vm.nativeFunction("", doNothing, 0);
    proto->proto = vm.objectClass->prototype;
    proto->dynamicProperties().set(vm.intern("constructor"), Value::object(cls), false);
    cls->prototype = proto;
    setInit(vm, cls, [](Vm& vm, Value, Args args) {
        if (!args.empty())
            refuseBody(vm);
        return Value();
    }, 1);
    vm.addPrototypeMethod(cls, "call", callMethod, 1);
    vm.addPrototypeMethod(cls, "apply", applyMethod, 2);
    vm.addPrototypeMethod(cls, "toString", toStringMethod, 0);
    vm.addGetter(cls, "length", lengthGetter);
    vm.addConstant(cls, "length", Value::integer(1));
    cls->call = [](Vm& vm, ClassObject*, Args args) -> Value {
        if (!args.empty())
            refuseBody(vm);
        return Value::object(emptyFunction(vm));
    };
}

}
