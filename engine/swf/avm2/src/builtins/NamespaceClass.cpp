// Namespace: a URI with an optional prefix.

#include "Helpers.h"

namespace velmora::swf::avm2 {

namespace {

NamespaceObject* selfNs(Vm& vm, const Value& v)
{
    return thisAs<NamespaceObject>(vm, v, ObjectKind::Namespace, "Namespace");
}

// A new object starts in the public namespace, which is what remains when init receives no URI.
Object* make(Vm& vm, ClassObject*)
{
    auto* n = vm.allocate<NamespaceObject>();
    n->kind = ObjectKind::Namespace;
    n->ns = vm.publicNs();
    return n;
}

// The meaning of the first argument depends on the count: one argument is the URI, while with two
// the prefix comes first and the URI second.
Value init(Vm& vm, Value self, Args args)
{
    NamespaceObject* n = selfNs(vm, self);
    Value uri = args.size() >= 2 ? args[1] : arg(args, 0);
    if (args.size() >= 2)
        n->prefix = vm.toString(args[0]);
    // Another Namespace object passes on its namespace directly, without a trip through text. An
    // undefined URI leaves the one set by make, and other values are converted to a string.
    if (uri.isObject() && uri.o->kind == ObjectKind::Namespace)
        n->ns = static_cast<NamespaceObject*>(uri.o)->ns;
    else if (!uri.isUndefined())
        n->ns = vm.namespaceOf(NamespaceKind::Namespace, vm.toString(uri));
    return Value();
}

}

void installNamespaceClass(Vm& vm)
{
    ClassObject* cls = vm.defineNativeClass("", "Namespace", vm.objectClass, make, nullptr, true);
    vm.namespaceClass = cls;
    setInit(vm, cls, init, 2);
    vm.addGetter(cls, "uri", [](Vm& vm, Value self, Args) { return Value::string(selfNs(vm, self)->ns->uri); });
    vm.addGetter(cls, "prefix", [](Vm& vm, Value self, Args) {
        NamespaceObject* n = selfNs(vm, self);
        // An object without a prefix reports undefined rather than an empty string.
        return n->prefix ? Value::string(n->prefix) : Value();
    });
    vm.addPrototypeMethod(cls, "toString", [](Vm& vm, Value self, Args) { return Value::string(selfNs(vm, self)->ns->uri); }, 0);
    vm.addPrototypeMethod(cls, "valueOf", [](Vm& vm, Value self, Args) { return Value::string(selfNs(vm, self)->ns->uri); }, 0);
}

}
