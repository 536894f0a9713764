// Namespace: a URI with an optional prefix.

#include "Helpers.h"
#include "QName.h"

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

// The URI a constructor argument names: a Namespace's, a QName's, or the text.
String* uriOf(Vm& vm, const Value& v)
{
    if (v.isObject() && v.o->kind == ObjectKind::Namespace)
        return static_cast<NamespaceObject*>(v.o)->ns->uri;
    if (v.isObject() && v.o->kind == ObjectKind::QName && static_cast<QNameObject*>(v.o)->uri)
        return static_cast<QNameObject*>(v.o)->uri;
    return vm.toString(v);
}

// new Namespace(), (uri) and (prefix, uri). The empty URI has the empty
// prefix and no other (TypeError #1098); a URI alone leaves the prefix
// undefined.
Value init(Vm& vm, Value self, Args args)
{
    NamespaceObject* n = selfNs(vm, self);
    if (args.empty()) {
        n->prefix = vm.emptyString;
        return Value();
    }
    Value uriValue = args.size() >= 2 ? args[1] : args[0];
    String* uri = uriOf(vm, uriValue);
    n->ns = vm.namespaceOf(NamespaceKind::Namespace, uri);
    if (args.size() == 1) {
        if (uriValue.isObject() && uriValue.o->kind == ObjectKind::Namespace)
            n->prefix = static_cast<NamespaceObject*>(uriValue.o)->prefix;
        else if (uri->utf8.empty())
            n->prefix = vm.emptyString;
        return Value();
    }
    String* prefix = args[0].isUndefined() ? nullptr : vm.toString(args[0]);
    if (uri->utf8.empty()) {
        if (prefix && !prefix->utf8.empty())
            vm.throwError(ErrorType::TypeError, 1098, "Illegal prefix " + prefix->utf8 + " for no namespace.");
        n->prefix = vm.emptyString;
        return Value();
    }
    n->prefix = prefix;
    return Value();
}

}

void installNamespaceClass(Vm& vm)
{
    // Namespace(ns) is ns itself; any other call constructs.
    ClassObject* cls = vm.defineNativeClass("", "Namespace", vm.objectClass, make,
        [](Vm& vm, ClassObject* c, Args a) {
            if (a.size() == 1 && a[0].isObject() && a[0].o->kind == ObjectKind::Namespace)
                return a[0];
            return vm.constructClass(c, a);
        }, true);
    vm.namespaceClass = cls;
    setInit(vm, cls, init, 2);
    vm.addConstant(cls, "length", Value::integer(2));
    vm.addGetter(cls, "uri", [](Vm& vm, Value self, Args) { return Value::string(selfNs(vm, self)->ns->uri); });
    vm.addGetter(cls, "prefix", [](Vm& vm, Value self, Args) {
        NamespaceObject* n = selfNs(vm, self);
        return n->prefix ? Value::string(n->prefix) : Value();
    });
    vm.addPrototypeMethod(cls, "toString", [](Vm& vm, Value self, Args) { return Value::string(selfNs(vm, self)->ns->uri); }, 0);
    vm.addPrototypeMethod(cls, "valueOf", [](Vm& vm, Value self, Args) { return Value::string(selfNs(vm, self)->ns->uri); }, 0);
}

}
