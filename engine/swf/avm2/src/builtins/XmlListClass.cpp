// XMLList: an ordered list of XML nodes. Its methods apply to every item;
// the methods of XML that only make sense for one node work on a list of
// exactly one item (through the call fallback in Xml.cpp).

#include "Helpers.h"
#include "Xml.h"

namespace velmora::swf::avm2 {

Name xmlMethodName(Vm&, const Value&, bool attribute);

namespace {

XmlListObject* self(Vm& vm, const Value& v)
{
    return thisAs<XmlListObject>(vm, v, ObjectKind::XmlList, "XMLList");
}

Object* make(Vm& vm, ClassObject*)
{
    auto* l = vm.allocate<XmlListObject>();
    l->kind = ObjectKind::XmlList;
    return l;
}

Value init(Vm& vm, Value s, Args a)
{
    XmlListObject* l = self(vm, s);
    Value v = arg(a, 0);
    if (v.isNullish())
        return Value();
    XmlListObject* source = xml::toXmlList(vm, v);
    for (XmlObject* x : source->items)
        l->items.push_back(isXmlOrList(v) ? xml::deepCopy(vm, x, nullptr) : x);
    vm.charge(l->items.size() * sizeof(void*));
    return Value();
}

// The result of calling an XML method on each item, concatenated.
Value gather(Vm& vm, Value s, const char* method, Args a)
{
    XmlListObject* l = self(vm, s);
    XmlListObject* out = xml::newList(vm);
    out->target = l;
    Name n = vm.publicName(method);
    for (XmlObject* x : l->items) {
        if (x->nodeKind != XmlKind::Element)
            continue;
        Value r = xml::callOn(vm, Value::object(x), n, a);
        if (isXmlList(r))
            for (XmlObject* item : static_cast<XmlListObject*>(r.o)->items)
                out->items.push_back(item);
    }
    vm.charge(out->items.size() * sizeof(void*));
    return Value::object(out);
}

}

void installXmlListClass(Vm& vm)
{
    ClassObject* cls = vm.defineNativeClass("", "XMLList", vm.objectClass, make,
        [](Vm& vm, ClassObject*, Args a) {
            Value v = arg(a, 0);
            if (isXmlList(v))
                return v;
            return Value::object(xml::toXmlList(vm, v));
        }, true);
    vm.xmlListClass = cls;
    cls->isFinal = true;
    setInit(vm, cls, init, 1);
    vm.addConstant(cls, "length", Value::integer(1));
    struct Entry {
        const char* name;
        NativeFn fn;
        std::uint32_t length;
    };
    static const Entry methods[] = {
        { "toString", [](Vm& vm, Value s, Args) { return Value::string(vm.newString(xml::listToString(vm, self(vm, s)))); }, 0 },
        { "toXMLString", [](Vm& vm, Value s, Args) { return Value::string(vm.newString(xml::listToXmlString(vm, self(vm, s)))); }, 0 },
        { "valueOf", [](Vm& vm, Value s, Args) { return Value::object(self(vm, s)); }, 0 },
        { "toJSON", [](Vm& vm, Value, Args) { return vm.str("XMLList"); }, 1 },
        { "length", [](Vm& vm, Value s, Args) { return Value::integer(std::int32_t(self(vm, s)->items.size())); }, 0 },
        { "hasSimpleContent", [](Vm& vm, Value s, Args) { return Value::boolean(xml::listHasSimpleContent(self(vm, s))); }, 0 },
        { "hasComplexContent", [](Vm& vm, Value s, Args) {
            XmlListObject* l = self(vm, s);
            if (l->items.size() == 1)
                return Value::boolean(l->items[0]->nodeKind == XmlKind::Element && !xml::hasSimpleContent(l->items[0]));
            for (XmlObject* x : l->items)
                if (x->nodeKind == XmlKind::Element)
                    return Value::boolean(true);
            return Value::boolean(false);
        }, 0 },
        { "copy", [](Vm& vm, Value s, Args) {
            XmlListObject* l = self(vm, s);
            XmlListObject* out = xml::newList(vm);
            for (XmlObject* x : l->items)
                out->items.push_back(xml::deepCopy(vm, x, nullptr));
            out->target = l->target;
            out->targetName = l->targetName;
            out->hasTargetName = l->hasTargetName;
            return Value::object(out);
        }, 0 },
        { "parent", [](Vm& vm, Value s, Args) {
            XmlListObject* l = self(vm, s);
            if (l->items.empty())
                return Value();
            XmlObject* p = l->items[0]->parent;
            for (XmlObject* x : l->items)
                if (x->parent != p)
                    return Value();
            return p ? Value::object(p) : Value();
        }, 0 },
        { "contains", [](Vm& vm, Value s, Args a) {
            for (XmlObject* x : self(vm, s)->items)
                if (vm.looseEquals(Value::object(x), arg(a, 0)))
                    return Value::boolean(true);
            return Value::boolean(false);
        }, 1 },
        { "normalize", [](Vm& vm, Value s, Args) {
            for (XmlObject* x : self(vm, s)->items)
                if (x->nodeKind == XmlKind::Element)
                    xml::callOn(vm, Value::object(x), vm.publicName("normalize"), {});
            return s;
        }, 0 },
        { "child", [](Vm& vm, Value s, Args a) { return gather(vm, s, "child", a); }, 1 },
        { "children", [](Vm& vm, Value s, Args a) { return gather(vm, s, "children", a); }, 0 },
        { "attribute", [](Vm& vm, Value s, Args a) { return gather(vm, s, "attribute", a); }, 1 },
        { "attributes", [](Vm& vm, Value s, Args a) { return gather(vm, s, "attributes", a); }, 0 },
        { "elements", [](Vm& vm, Value s, Args a) { return gather(vm, s, "elements", a); }, 1 },
        { "descendants", [](Vm& vm, Value s, Args a) { return gather(vm, s, "descendants", a); }, 1 },
        { "text", [](Vm& vm, Value s, Args a) { return gather(vm, s, "text", a); }, 0 },
        { "comments", [](Vm& vm, Value s, Args a) { return gather(vm, s, "comments", a); }, 0 },
        { "processingInstructions", [](Vm& vm, Value s, Args a) { return gather(vm, s, "processingInstructions", a); }, 1 },
        { "propertyIsEnumerable", [](Vm& vm, Value s, Args a) {
            double d = vm.toNumber(arg(a, 0));
            return Value::boolean(d >= 0 && d < double(self(vm, s)->items.size()));
        }, 1 },
        { "hasOwnProperty", [](Vm& vm, Value s, Args a) {
            return Value::boolean(xml::hasIn(vm, self(vm, s), xmlMethodName(vm, arg(a, 0), false)));
        }, 1 },
    };
    for (const Entry& e : methods) {
        vm.addInstanceMethod(cls, e.name, e.fn, e.length);
        // The prototype has them as well (XML.prototype.hasOwnProperty("copy")),
        // but for the ones Object's prototype answers on any object.
        if (!xml::objectPrototypeMethod(e.name))
            vm.addPrototypeMethod(cls, e.name, e.fn, e.length);
        Binding b = *cls->instanceTraits->find(vm.publicNs(), vm.intern(e.name));
        cls->instanceTraits->bindings[Traits::key(vm.as3Ns(), vm.intern(e.name))] = b;
    }
}

}
