// Boolean: true and false.

#include "Helpers.h"

namespace velmora::swf::avm2 {

namespace {

// Gives scripts the Boolean class: its conversion call and the two prototype methods, which both
// read their receiver through selfBool. That accepts a plain boolean, a boxed one, or
// Boolean.prototype itself, which counts as false, and throws a TypeError for anything else.
bool selfBool(Vm& vm, const Value& v)
{
    if (v.tag == Tag::Bool)
        return v.b;
    if (v.isObject() && v.o->kind == ObjectKind::Boxed && static_cast<BoxedObject*>(v.o)->value.tag == Tag::Bool)
        return static_cast<BoxedObject*>(v.o)->value.b;
    if (v.isObject() && v.o == vm.booleanClass->prototype)
        return false;
    vm.throwError(ErrorType::TypeError, 1004, "Method Boolean.prototype.toString was invoked on an incompatible object.");
}

}

void installBooleanClass(Vm& vm)
{
    // Called without arguments, Boolean() gives false; extra arguments are ignored.
    ClassObject* cls = vm.defineNativeClass("", "Boolean", vm.objectClass, nullptr,
        [](Vm& vm, ClassObject*, Args args) { return Value::boolean(!args.empty() && vm.toBoolean(args[0])); }, true);
    vm.booleanClass = cls;
    vm.addConstant(cls, "length", Value::integer(1));
    cls->isFinal = true;
    vm.addPrototypeMethod(cls, "toString", [](Vm& vm, Value self, Args) { return vm.str(selfBool(vm, self) ? "true" : "false"); }, 0);
    vm.addPrototypeMethod(cls, "valueOf", [](Vm& vm, Value self, Args) { return Value::boolean(selfBool(vm, self)); }, 0);
}

}
