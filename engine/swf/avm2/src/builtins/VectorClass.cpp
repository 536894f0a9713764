// Vector.<T>: a typed, optionally fixed-length list. Each element type gets
// its own class (made by applytype on first use); the storage and most
// methods are Array's, with elements coerced to the type.

#include "Helpers.h"

#include <cmath>

namespace velmora::swf::avm2 {

namespace {

ArrayObject* selfVector(Vm& vm, const Value& v)
{
    if (!v.isObject() || v.o->kind != ObjectKind::Array || !static_cast<ArrayObject*>(v.o)->isVector)
        vm.throwError(ErrorType::TypeError, 1034, "Type Coercion failed: cannot convert " + vm.describeForError(v) + " to Vector.");
    return static_cast<ArrayObject*>(v.o);
}

ClassObject* elementTypeOf(ClassObject* cls)
{
    return cls->vectorElement;
}

Object* make(Vm& vm, ClassObject* cls)
{
    auto* a = vm.allocate<ArrayObject>();
    a->kind = ObjectKind::Array;
    a->isVector = true;
    a->elementType = elementTypeOf(cls);
    return a;
}

Value defaultFor(Vm& vm, ClassObject* type)
{
    if (type == vm.intClass || type == vm.uintClass)
        return Value::integer(0);
    if (type == vm.numberClass)
        return Value::number(0);
    if (type == vm.booleanClass)
        return Value::boolean(false);
    if (!type)
        return Value();
    return Value::null();
}

Value init(Vm& vm, Value self, Args args)
{
    ArrayObject* v = selfVector(vm, self);
    double length = args.empty() ? 0 : vm.toNumber(args[0]);
    if (length < 0 || length != std::floor(length) || length > 1e8)
        vm.throwError(ErrorType::RangeError, 1005, "Array index is not a positive integer (" + Vm::formatNumber(length) + ").");
    vm.charge(std::size_t(length) * sizeof(Value));
    v->items.assign(std::size_t(length), defaultFor(vm, v->elementType));
    v->fixed = args.size() > 1 && vm.toBoolean(args[1]);
    return Value();
}

Value fixedGet(Vm& vm, Value self, Args)
{
    return Value::boolean(selfVector(vm, self)->fixed);
}

Value fixedSet(Vm& vm, Value self, Args args)
{
    selfVector(vm, self)->fixed = vm.toBoolean(arg(args, 0));
    return Value();
}

Value insertAt(Vm& vm, Value self, Args args)
{
    ArrayObject* v = selfVector(vm, self);
    double index = std::trunc(vm.toNumber(arg(args, 0)));
    if (index < 0)
        index = std::max(0.0, double(v->items.size()) + index);
    index = std::min(index, double(v->items.size()));
    v->items.insert(v->items.begin() + std::ptrdiff_t(index), vm.coerceTo(arg(args, 1), v->elementType));
    return Value();
}

Value removeAt(Vm& vm, Value self, Args args)
{
    ArrayObject* v = selfVector(vm, self);
    double index = std::trunc(vm.toNumber(arg(args, 0)));
    if (index < 0)
        index += double(v->items.size());
    if (index < 0 || index >= double(v->items.size()))
        vm.throwError(ErrorType::RangeError, 1125, "The index " + Vm::formatNumber(index) + " is out of range "
                + std::to_string(v->items.size()) + ".");
    Value out = v->items[std::size_t(index)];
    v->items.erase(v->items.begin() + std::ptrdiff_t(index));
    return out;
}

}

ClassObject* vectorClassFor(Vm& vm, ClassObject* element)
{
    auto it = vm.vectorClasses.find(element);
    if (it != vm.vectorClasses.end())
        return it->second;
    ClassObject* generic = vm.vectorClass;
    std::string name = "Vector.<" + (element ? element->qualifiedName() : std::string("*")) + ">";
    ClassObject* cls = vm.defineNativeClass("__AS3__.vec", name, vm.objectClass, make, nullptr, true);
    cls->isFinal = true;
    cls->vectorElement = element;
    cls->init = generic->init;
    cls->instanceTraits->bindings = generic->instanceTraits->bindings;
    cls->prototype->proto = generic->prototype;
    vm.vectorClasses[element] = cls;
    return cls;
}

void installVectorClass(Vm& vm)
{
    ClassObject* cls = vm.defineNativeClass("__AS3__.vec", "Vector", vm.objectClass, make, nullptr, true);
    vm.vectorClass = cls;
    setInit(vm, cls, init, 2);
    // Vector's methods are Array's, which work on its storage.
    cls->instanceTraits->bindings = vm.arrayClass->instanceTraits->bindings;
    cls->prototype->proto = vm.arrayClass->prototype;
    vm.addGetter(cls, "fixed", fixedGet, fixedSet);
    vm.addPrototypeMethod(cls, "insertAt", insertAt, 2);
    vm.addPrototypeMethod(cls, "removeAt", removeAt, 1);
    vectorClassFor(vm, nullptr);
    vectorClassFor(vm, vm.intClass);
    vectorClassFor(vm, vm.uintClass);
    vectorClassFor(vm, vm.numberClass);
    vectorClassFor(vm, vm.objectClass);
}

}
