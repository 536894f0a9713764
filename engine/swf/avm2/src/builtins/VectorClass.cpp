// Vector.<T>: a typed, optionally fixed-length list. Each element type gets
// its own class (made by applytype on first use); the storage and most
// methods are Array's, with elements coerced to the type.

#include "Helpers.h"

#include <cmath>

namespace velmora::swf::avm2 {

namespace {

// Vectors share ObjectKind::Array with plain arrays, so the isVector flag has to be tested too.
// The cast is valid only once both checks have passed.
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

// Serves the generic class and each typed one. The element type comes from the class being built
// and is null for an untyped vector; items stay empty until init fills them.
Object* make(Vm& vm, ClassObject* cls)
{
    auto* a = vm.allocate<ArrayObject>();
    a->kind = ObjectKind::Array;
    a->isVector = true;
    a->elementType = elementTypeOf(cls);
    return a;
}

// The value that fills new slots. A null type stands for `*` and gives undefined, while a class
// not tested for here gives null.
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
    // NaN fails the floor comparison because it never equals itself, 2.5 fails it because its
    // floor is 2, and infinity is caught by the upper bound.
    if (length < 0 || length != std::floor(length) || length > 1e8)
        vm.throwError(ErrorType::RangeError, 1005, "Array index is not a positive integer (" + Vm::formatNumber(length) + ").");
    // Accounted for before assign takes the memory, so the order matters for large lengths.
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

// Vector.<T>(list): a new vector of the list's elements, coerced to T.
Value callVector(Vm& vm, ClassObject* cls, Args args)
{
    if (args.size() != 1)
        vm.throwError(ErrorType::ArgumentError, 1112, "Argument count mismatch on class coercion.  Expected 1, got "
                + std::to_string(args.size()) + ".");
    Value v = args[0];
    // A vector of exactly this class is returned as it is, not copied, so the caller shares its
    // storage. A vector of another element type is converted item by item below.
    if (v.isObject() && v.o->kind == ObjectKind::Array && static_cast<ArrayObject*>(v.o)->isVector
        && v.o->klass == cls)
        return v;
    if (!v.isObject() || v.o->kind != ObjectKind::Array)
        vm.throwError(ErrorType::TypeError, 1034, "Type Coercion failed: cannot convert " + vm.describeForError(v)
                + "@00000000000 to " + cls->qualifiedName() + ".");
    // Constructed without arguments, so it starts with length 0 and not fixed, and the loop can
    // append.
    Value made = vm.constructClass(cls, {});
    auto* out = static_cast<ArrayObject*>(made.o);
    for (const Value& item : static_cast<ArrayObject*>(v.o)->items)
        out->items.push_back(vm.coerceTo(item, out->elementType));
    vm.charge(out->items.size() * sizeof(Value));
    return made;
}

}

// One class per element type, cached with null as the key for `*`. Repeated calls must give the
// same pointer, since callVector compares classes by identity.
ClassObject* vectorClassFor(Vm& vm, ClassObject* element)
{
    auto it = vm.vectorClasses.find(element);
    if (it != vm.vectorClasses.end())
        return it->second;
    ClassObject* generic = vm.vectorClass;
    std::string name = "Vector.<" + (element ? element->qualifiedName() : std::string("*")) + ">";
    ClassObject* cls = vm.defineNativeClass("__AS3__.vec", name, vm.objectClass, make, callVector, true);
    cls->isFinal = true;
    cls->vectorElement = element;
    // Init and bindings are taken from the generic class, so installVectorClass must have set both
    // before the first call here.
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
    // Lookups go from a typed prototype to Vector's and then to Array's, so the Array class must
    // be installed first.
    cls->prototype->proto = vm.arrayClass->prototype;
    // Added after the bindings are assigned, because that assignment would replace it.
    vm.addGetter(cls, "fixed", fixedGet, fixedSet);
    vectorClassFor(vm, nullptr);
    vectorClassFor(vm, vm.intClass);
    vectorClassFor(vm, vm.uintClass);
    vectorClassFor(vm, vm.numberClass);
    vectorClassFor(vm, vm.objectClass);
}

}
