// QName: a namespace URI (null for any) and a local name, the name type
// of E4X ("uri::local" as text).

#include "Helpers.h"
#include "QName.h"
#include "Xml.h"

namespace velmora::swf::avm2 {

namespace {

QNameObject* self(Vm& vm, const Value& v)
{
    return thisAs<QNameObject>(vm, v, ObjectKind::QName, "QName");
}

Object* make(Vm& vm, ClassObject*)
{
    auto* q = vm.allocate<QNameObject>();
    q->kind = ObjectKind::QName;
    return q;
}

Value init(Vm& vm, Value s, Args a)
{
    QNameObject* q = self(vm, s);
    Value name = a.size() >= 2 ? a[1] : arg(a, 0);
    if (name.isObject() && name.o->kind == ObjectKind::QName) {
        auto* other = static_cast<QNameObject*>(name.o);
        q->localName = other->localName;
        q->uri = other->uri;
        if (a.size() < 2)
            return Value();
    } else {
        q->localName = name.isUndefined() ? vm.emptyString : vm.toString(name);
        q->uri = vm.defaultXmlNs ? vm.defaultXmlNs : vm.emptyString;
        if (a.size() < 2 && q->localName->utf8 == "*")
            q->uri = nullptr;
    }
    if (a.size() >= 2) {
        Value ns = a[0];
        if (ns.isNull())
            q->uri = nullptr;
        else if (ns.isUndefined())
            q->uri = vm.emptyString;
        else if (ns.isObject() && ns.o->kind == ObjectKind::Namespace)
            q->uri = static_cast<NamespaceObject*>(ns.o)->ns->uri, q->prefix = static_cast<NamespaceObject*>(ns.o)->prefix;
        else if (ns.isObject() && ns.o->kind == ObjectKind::QName)
            q->uri = static_cast<QNameObject*>(ns.o)->uri;
        else
            q->uri = vm.toString(ns);
    }
    return Value();
}

Value toStringMethod(Vm& vm, Value s, Args)
{
    QNameObject* q = self(vm, s);
    std::string local = q->localName ? q->localName->utf8 : "*";
    if (!q->uri)
        return vm.str("*::" + local);
    if (q->uri->utf8.empty())
        return vm.str(local);
    return vm.str(q->uri->utf8 + "::" + local);
}

}

void installQNameClass(Vm& vm)
{
    ClassObject* cls = vm.defineNativeClass("", "QName", vm.objectClass, make,
        [](Vm& vm, ClassObject* c, Args a) {
            if (a.size() == 1 && a[0].isObject() && a[0].o->kind == ObjectKind::QName)
                return a[0];
            return vm.constructClass(c, a);
        }, true);
    vm.qnameClass = cls;
    setInit(vm, cls, init, 2);
    vm.addConstant(cls, "length", Value::integer(2));
    vm.addGetter(cls, "localName", [](Vm& vm, Value s, Args) {
        QNameObject* q = self(vm, s);
        return q->localName ? Value::string(q->localName) : vm.str("*");
    });
    vm.addGetter(cls, "uri", [](Vm& vm, Value s, Args) {
        QNameObject* q = self(vm, s);
        return q->uri ? Value::string(q->uri) : Value::null();
    });
    vm.addPrototypeMethod(cls, "toString", toStringMethod, 0);
    vm.addPrototypeMethod(cls, "valueOf", [](Vm& vm, Value s, Args) { return Value::object(self(vm, s)); }, 0);
}

}
