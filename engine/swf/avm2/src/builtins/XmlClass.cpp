// XML: one node of an E4X tree, its methods, and the class's parsing and
// printing settings (XML.ignoreWhitespace, XML.prettyPrinting, ...).

#include "Helpers.h"
#include "QName.h"
#include "Xml.h"

#include <algorithm>

namespace velmora::swf::avm2 {

namespace {

XmlObject* self(Vm& vm, const Value& v)
{
    return thisAs<XmlObject>(vm, v, ObjectKind::Xml, "XML");
}

Object* make(Vm& vm, ClassObject*)
{
    auto* x = vm.allocate<XmlObject>();
    x->kind = ObjectKind::Xml;
    return x;
}

// A copy made by `new XML(xml)` leaves out the comments and processing
// instructions the current settings ignore, as parsing would.
void dropIgnoredNodes(Vm& vm, XmlObject* x)
{
    const XmlSettings& settings = vm.xmlSettings;
    auto ignored = [&](XmlObject* c) {
        return (c->nodeKind == XmlKind::Comment && settings.ignoreComments)
            || (c->nodeKind == XmlKind::Instruction && settings.ignoreProcessingInstructions);
    };
    auto& children = x->children;
    children.erase(std::remove_if(children.begin(), children.end(), ignored), children.end());
    for (XmlObject* c : children)
        if (c->nodeKind == XmlKind::Element)
            dropIgnoredNodes(vm, c);
}

Value init(Vm& vm, Value s, Args a)
{
    // `new XML(v)` fills the instance made for it with a copy of v's tree.
    XmlObject* x = self(vm, s);
    Value v = arg(a, 0);
    XmlObject* source;
    if (v.isNullish() || (v.isUndefined() && a.empty())) {
        source = xml::newNode(vm, XmlKind::Text);
        source->value = vm.emptyString;
    } else {
        source = xml::toXml(vm, v);
        if (isXmlOrList(v)) {
            source = xml::deepCopy(vm, source, nullptr);
            dropIgnoredNodes(vm, source);
        }
    }
    x->cdata = source->cdata;
    x->nodeKind = source->nodeKind;
    x->uri = source->uri;
    x->localName = source->localName;
    x->prefix = source->prefix;
    x->value = source->value;
    x->namespaces = source->namespaces;
    x->attributes = source->attributes;
    x->children = source->children;
    for (XmlObject* c : x->attributes)
        c->parent = x;
    for (XmlObject* c : x->children)
        c->parent = x;
    source->attributes.clear();
    source->children.clear();
    return Value();
}

XmlListObject* listOf(Vm& vm, std::vector<XmlObject*> items, Object* target = nullptr)
{
    XmlListObject* l = xml::newList(vm);
    l->items = std::move(items);
    l->target = target;
    vm.charge(l->items.size() * sizeof(void*));
    return l;
}

}

// A name given to a method (a string, a QName, or "*").
Name xmlMethodName(Vm& vm, const Value& v, bool attribute)
{
    Name n;
    n.attribute = attribute;
    if (v.isObject() && v.o->kind == ObjectKind::QName) {
        n.key = v.o;
        n.name = static_cast<QNameObject*>(v.o)->localName;
        return n;
    }
    if (v.isNull())
        vm.throwError(ErrorType::TypeError, 1009, "Cannot access a property or method of a null object reference.");
    std::string text = v.isUndefined() ? "*" : vm.toStdString(v);
    if (!attribute && text.size() > 1 && text[0] == '@') {
        n.attribute = true;
        text = text.substr(1);
    }
    n.name = text == "*" ? nullptr : vm.intern(text);
    n.ns = vm.publicNs();
    return n;
}

Value makeQName(Vm& vm, String* uri, String* local, String* prefix)
{
    auto* q = static_cast<QNameObject*>(vm.makeInstance(vm.qnameClass));
    q->uri = uri;
    q->localName = local;
    q->prefix = prefix;
    return Value::object(q);
}

Value makeNamespace(Vm& vm, String* prefix, String* uri)
{
    auto* n = static_cast<NamespaceObject*>(vm.makeInstance(vm.namespaceClass));
    n->ns = vm.namespaceOf(NamespaceKind::Namespace, uri ? uri : vm.emptyString);
    n->prefix = prefix;
    return Value::object(n);
}

namespace {

std::vector<XmlObject*> childrenOfKind(XmlObject* x, XmlKind kind, String* name = nullptr)
{
    std::vector<XmlObject*> out;
    for (XmlObject* c : x->children)
        if (c->nodeKind == kind && (!name || (c->localName && c->localName->utf8 == name->utf8)))
            out.push_back(c);
    return out;
}

const char* kindName(XmlKind k)
{
    switch (k) {
    case XmlKind::Element: return "element";
    case XmlKind::Text: return "text";
    case XmlKind::Comment: return "comment";
    case XmlKind::Instruction: return "processing-instruction";
    case XmlKind::Attribute: return "attribute";
    }
    return "element";
}

void normalize(Vm& vm, XmlObject* x)
{
    auto& c = x->children;
    for (std::size_t i = 0; i < c.size();) {
        XmlObject* n = c[i];
        if (n->nodeKind == XmlKind::Element) {
            normalize(vm, n);
            ++i;
        } else if (n->nodeKind == XmlKind::Text) {
            while (i + 1 < c.size() && c[i + 1]->nodeKind == XmlKind::Text) {
                n->value = vm.newString(n->value->utf8 + c[i + 1]->value->utf8);
                c[i + 1]->parent = nullptr;
                c.erase(c.begin() + std::ptrdiff_t(i) + 1);
            }
            bool blank = true;
            for (char ch : n->value->utf8)
                blank = blank && (ch == ' ' || ch == '\t' || ch == '\r' || ch == '\n');
            if (blank) {
                n->parent = nullptr;
                c.erase(c.begin() + std::ptrdiff_t(i));
            } else {
                ++i;
            }
        } else {
            ++i;
        }
    }
}

String* stringOrNull(Vm& vm, const Value& v)
{
    return v.isNullish() ? nullptr : vm.toString(v);
}

Value insertRelative(Vm& vm, Value s, Args a, bool after)
{
    XmlObject* x = self(vm, s);
    if (x->nodeKind != XmlKind::Element)
        return Value();
    Value ref = arg(a, 0);
    XmlObject* r = nullptr;
    if (isXml(ref))
        r = static_cast<XmlObject*>(ref.o);
    else if (isXmlList(ref) && static_cast<XmlListObject*>(ref.o)->items.size() == 1)
        r = static_cast<XmlListObject*>(ref.o)->items[0];
    std::size_t at;
    if (ref.isNullish()) {
        at = after ? 0 : x->children.size();
    } else {
        auto it = std::find(x->children.begin(), x->children.end(), r);
        if (!r || it == x->children.end())
            return Value();
        at = std::size_t(it - x->children.begin()) + (after ? 1 : 0);
    }
    xml::insertChildren(vm, x, at, arg(a, 1), xml::Placement::Move);
    return s;
}

Value setting(Vm& vm, const char* which)
{
    const XmlSettings& st = vm.xmlSettings;
    std::string w = which;
    if (w == "ignoreComments")
        return Value::boolean(st.ignoreComments);
    if (w == "ignoreProcessingInstructions")
        return Value::boolean(st.ignoreProcessingInstructions);
    if (w == "ignoreWhitespace")
        return Value::boolean(st.ignoreWhitespace);
    if (w == "prettyPrinting")
        return Value::boolean(st.prettyPrinting);
    return Value::integer(st.prettyIndent);
}

// setSettings(null or undefined) restores the defaults; any other value that
// is not an object changes nothing.
void applySettings(Vm& vm, const Value& o)
{
    if (o.isNullish()) {
        vm.xmlSettings = XmlSettings {};
        return;
    }
    if (!o.isObject())
        return;
    XmlSettings& st = vm.xmlSettings;
    auto flag = [&](const char* name, bool& field) {
        Value v = vm.getProperty(o, vm.publicName(name));
        if (v.tag == Tag::Bool)
            field = v.b;
    };
    flag("ignoreComments", st.ignoreComments);
    flag("ignoreProcessingInstructions", st.ignoreProcessingInstructions);
    flag("ignoreWhitespace", st.ignoreWhitespace);
    flag("prettyPrinting", st.prettyPrinting);
    Value indent = vm.getProperty(o, vm.publicName("prettyIndent"));
    if (indent.isNumber())
        st.prettyIndent = vm.toInt32(indent);
}

Value settingsObject(Vm& vm)
{
    Object* o = vm.newObject();
    for (const char* name : { "ignoreComments", "ignoreProcessingInstructions", "ignoreWhitespace", "prettyPrinting", "prettyIndent" })
        o->dynamicProperties().set(vm.intern(name), setting(vm, name));
    return Value::object(o);
}

void installSettings(Vm& vm, ClassObject* cls)
{
    vm.addStaticAccessor(cls, "ignoreComments", [](Vm& vm, Value, Args) { return setting(vm, "ignoreComments"); },
        [](Vm& vm, Value, Args a) { vm.xmlSettings.ignoreComments = vm.toBoolean(arg(a, 0)); return Value(); });
    vm.addStaticAccessor(cls, "ignoreProcessingInstructions", [](Vm& vm, Value, Args) { return setting(vm, "ignoreProcessingInstructions"); },
        [](Vm& vm, Value, Args a) { vm.xmlSettings.ignoreProcessingInstructions = vm.toBoolean(arg(a, 0)); return Value(); });
    vm.addStaticAccessor(cls, "ignoreWhitespace", [](Vm& vm, Value, Args) { return setting(vm, "ignoreWhitespace"); },
        [](Vm& vm, Value, Args a) { vm.xmlSettings.ignoreWhitespace = vm.toBoolean(arg(a, 0)); return Value(); });
    vm.addStaticAccessor(cls, "prettyPrinting", [](Vm& vm, Value, Args) { return setting(vm, "prettyPrinting"); },
        [](Vm& vm, Value, Args a) { vm.xmlSettings.prettyPrinting = vm.toBoolean(arg(a, 0)); return Value(); });
    vm.addStaticAccessor(cls, "prettyIndent", [](Vm& vm, Value, Args) { return setting(vm, "prettyIndent"); },
        [](Vm& vm, Value, Args a) { vm.xmlSettings.prettyIndent = vm.toInt32(arg(a, 0)); return Value(); });
    vm.addMethod(cls, "settings", [](Vm& vm, Value, Args) { return settingsObject(vm); }, 0);
    vm.addMethod(cls, "defaultSettings", [](Vm& vm, Value, Args) {
        XmlSettings saved = vm.xmlSettings;
        vm.xmlSettings = XmlSettings {};
        Value o = settingsObject(vm);
        vm.xmlSettings = saved;
        return o;
    }, 0);
    vm.addMethod(cls, "setSettings", [](Vm& vm, Value, Args a) { applySettings(vm, arg(a, 0)); return Value(); }, 1);
}

}

void installXmlClass(Vm& vm)
{
    ClassObject* cls = vm.defineNativeClass("", "XML", vm.objectClass, make,
        [](Vm& vm, ClassObject*, Args a) {
            Value v = arg(a, 0);
            if (isXml(v))
                return v;
            if (a.empty() || v.isNullish()) {
                XmlObject* t = xml::newNode(vm, XmlKind::Text);
                t->value = vm.emptyString;
                return Value::object(t);
            }
            return Value::object(xml::toXml(vm, v));
        }, true);
    vm.xmlClass = cls;
    cls->isFinal = true;
    setInit(vm, cls, init, 1);
    vm.addConstant(cls, "length", Value::integer(1));
    installSettings(vm, cls);
    struct Entry {
        const char* name;
        NativeFn fn;
        std::uint32_t length;
    };
    static const Entry methods[] = {
        { "toString", [](Vm& vm, Value s, Args) { return Value::string(vm.newString(xml::toString(vm, self(vm, s)))); }, 0 },
        { "toXMLString", [](Vm& vm, Value s, Args) { return Value::string(vm.newString(xml::toXmlString(vm, self(vm, s)))); }, 0 },
        { "valueOf", [](Vm& vm, Value s, Args) { return Value::object(self(vm, s)); }, 0 },
        { "toJSON", [](Vm& vm, Value, Args) { return vm.str("XML"); }, 1 },
        { "length", [](Vm&, Value, Args) { return Value::integer(1); }, 0 },
        { "nodeKind", [](Vm& vm, Value s, Args) { return vm.str(kindName(self(vm, s)->nodeKind)); }, 0 },
        { "copy", [](Vm& vm, Value s, Args) { return Value::object(xml::deepCopy(vm, self(vm, s), nullptr)); }, 0 },
        { "parent", [](Vm& vm, Value s, Args) {
            XmlObject* x = self(vm, s);
            return x->parent ? Value::object(x->parent) : Value();
        }, 0 },
        { "childIndex", [](Vm& vm, Value s, Args) { return Value::integer(xml::childIndex(self(vm, s))); }, 0 },
        { "hasSimpleContent", [](Vm& vm, Value s, Args) { return Value::boolean(xml::hasSimpleContent(self(vm, s))); }, 0 },
        { "hasComplexContent", [](Vm& vm, Value s, Args) {
            XmlObject* x = self(vm, s);
            return Value::boolean(x->nodeKind == XmlKind::Element && !xml::hasSimpleContent(x));
        }, 0 },
        { "child", [](Vm& vm, Value s, Args a) {
            XmlObject* x = self(vm, s);
            Value p = arg(a, 0);
            if (p.isNumber()) {
                double d = p.asDouble();
                std::vector<XmlObject*> one;
                if (d >= 0 && d < double(x->children.size()) && d == std::floor(d))
                    one.push_back(x->children[std::size_t(d)]);
                return Value::object(listOf(vm, one, x));
            }
            return xml::getFrom(vm, x, xmlMethodName(vm, p, false));
        }, 1 },
        { "children", [](Vm& vm, Value s, Args) { return xml::getFrom(vm, self(vm, s), xmlMethodName(vm, Value(), false)); }, 0 },
        { "attribute", [](Vm& vm, Value s, Args a) { return xml::getFrom(vm, self(vm, s), xmlMethodName(vm, arg(a, 0), true)); }, 1 },
        { "attributes", [](Vm& vm, Value s, Args) { return xml::getFrom(vm, self(vm, s), xmlMethodName(vm, Value(), true)); }, 0 },
        { "elements", [](Vm& vm, Value s, Args a) {
            XmlObject* x = self(vm, s);
            XmlName name = xml::nameOf(vm, xmlMethodName(vm, arg(a, 0), false));
            std::vector<XmlObject*> out;
            for (XmlObject* c : x->children)
                if (c->nodeKind == XmlKind::Element && xml::matches(name, c))
                    out.push_back(c);
            return Value::object(listOf(vm, out, x));
        }, 1 },
        { "descendants", [](Vm& vm, Value s, Args a) {
            return Value::object(xml::descendantsOf(vm, Value::object(self(vm, s)), xmlMethodName(vm, arg(a, 0), false)));
        }, 1 },
        { "text", [](Vm& vm, Value s, Args) { XmlObject* x = self(vm, s); return Value::object(listOf(vm, childrenOfKind(x, XmlKind::Text), x)); }, 0 },
        { "comments", [](Vm& vm, Value s, Args) { XmlObject* x = self(vm, s); return Value::object(listOf(vm, childrenOfKind(x, XmlKind::Comment), x)); }, 0 },
        { "processingInstructions", [](Vm& vm, Value s, Args a) {
            XmlObject* x = self(vm, s);
            Value n = arg(a, 0);
            String* name = n.isUndefined() || vm.toStdString(n) == "*" ? nullptr : vm.toString(n);
            return Value::object(listOf(vm, childrenOfKind(x, XmlKind::Instruction, name), x));
        }, 1 },
        { "contains", [](Vm& vm, Value s, Args a) { return Value::boolean(vm.looseEquals(Value::object(self(vm, s)), arg(a, 0))); }, 1 },
        { "appendChild", [](Vm& vm, Value s, Args a) {
            XmlObject* x = self(vm, s);
            if (x->nodeKind != XmlKind::Element)
                return s;
            Value v = arg(a, 0);
            // Text after element children becomes one more element of the
            // last one's name.
            if (!isXmlOrList(v) && !x->children.empty() && x->children.back()->nodeKind == XmlKind::Element) {
                XmlObject* last = x->children.back();
                XmlObject* y = xml::newNode(vm, XmlKind::Element);
                y->localName = last->localName;
                y->uri = last->uri;
                y->prefix = last->prefix;
                y->parent = x;
                XmlObject* t = xml::newNode(vm, XmlKind::Text);
                t->value = vm.toString(v);
                t->parent = y;
                y->children.push_back(t);
                x->children.push_back(y);
                return s;
            }
            xml::insertChildren(vm, x, x->children.size(), v, xml::Placement::Move);
            return s;
        }, 1 },
        { "prependChild", [](Vm& vm, Value s, Args a) {
            XmlObject* x = self(vm, s);
            if (x->nodeKind == XmlKind::Element)
                xml::insertChildren(vm, x, 0, arg(a, 0), xml::Placement::Move);
            return s;
        }, 1 },
        { "insertChildAfter", [](Vm& vm, Value s, Args a) { return insertRelative(vm, s, a, true); }, 2 },
        { "insertChildBefore", [](Vm& vm, Value s, Args a) { return insertRelative(vm, s, a, false); }, 2 },
        { "setChildren", [](Vm& vm, Value s, Args a) {
            XmlObject* x = self(vm, s);
            if (x->nodeKind != XmlKind::Element)
                return s;
            for (XmlObject* c : x->children)
                c->parent = nullptr;
            x->children.clear();
            xml::insertChildren(vm, x, 0, arg(a, 0));
            return s;
        }, 1 },
        { "replace", [](Vm& vm, Value s, Args a) {
            XmlObject* x = self(vm, s);
            if (x->nodeKind != XmlKind::Element)
                return s;
            Value p = arg(a, 0);
            std::uint32_t index = 0;
            if (p.isNumber()) {
                index = vm.toUint32(p);
                if (index < x->children.size())
                    xml::replaceChild(vm, x, index, arg(a, 1));
                else
                    xml::insertChildren(vm, x, x->children.size(), arg(a, 1));
                return s;
            }
            XmlName name = xml::nameOf(vm, xmlMethodName(vm, p, false));
            std::ptrdiff_t at = -1;
            for (std::ptrdiff_t k = std::ptrdiff_t(x->children.size()) - 1; k >= 0; --k) {
                if (!xml::matches(name, x->children[std::size_t(k)]))
                    continue;
                if (at >= 0) {
                    x->children[std::size_t(at)]->parent = nullptr;
                    x->children.erase(x->children.begin() + at);
                }
                at = k;
            }
            if (at >= 0)
                xml::replaceChild(vm, x, std::size_t(at), arg(a, 1));
            return s;
        }, 2 },
        { "normalize", [](Vm& vm, Value s, Args) { normalize(vm, self(vm, s)); return s; }, 0 },
        { "localName", [](Vm& vm, Value s, Args) {
            XmlObject* x = self(vm, s);
            return x->localName ? Value::string(x->localName) : Value::null();
        }, 0 },
        { "name", [](Vm& vm, Value s, Args) {
            XmlObject* x = self(vm, s);
            if (!x->localName)
                return Value::null();
            return makeQName(vm, x->nodeKind == XmlKind::Instruction ? vm.emptyString : x->uri, x->localName, x->prefix);
        }, 0 },
        { "setLocalName", [](Vm& vm, Value s, Args a) {
            XmlObject* x = self(vm, s);
            Value n = arg(a, 0);
            if (x->nodeKind == XmlKind::Element || x->nodeKind == XmlKind::Attribute || x->nodeKind == XmlKind::Instruction)
                x->localName = n.isObject() && n.o->kind == ObjectKind::QName ? static_cast<QNameObject*>(n.o)->localName : vm.intern(vm.toStdString(n));
            return Value();
        }, 1 },
        { "setName", [](Vm& vm, Value s, Args a) {
            XmlObject* x = self(vm, s);
            Value n = arg(a, 0);
            if (x->nodeKind == XmlKind::Text || x->nodeKind == XmlKind::Comment)
                return Value();
            if (n.isObject() && n.o->kind == ObjectKind::QName) {
                auto* q = static_cast<QNameObject*>(n.o);
                x->localName = q->localName;
                x->uri = q->uri ? q->uri : vm.emptyString;
            } else {
                String* name = vm.toString(n);
                if (!xml::isNcName(name->utf16()))
                    vm.throwError(ErrorType::TypeError, 1117, "Illegal qualified name \"" + name->utf8 + "\".");
                x->localName = name;
                x->uri = vm.emptyString;
            }
            return Value();
        }, 1 },
        { "namespace", [](Vm& vm, Value s, Args a) {
            XmlObject* x = self(vm, s);
            if (x->nodeKind == XmlKind::Text || x->nodeKind == XmlKind::Comment || x->nodeKind == XmlKind::Instruction)
                return a.empty() ? Value::null() : Value();
            std::vector<XmlNs> scope = xml::inScope(x);
            if (a.empty()) {
                String* prefix = nullptr;
                for (auto it = scope.rbegin(); it != scope.rend(); ++it)
                    if (it->uri && x->uri && it->uri->utf8 == x->uri->utf8) {
                        prefix = it->prefix;
                        break;
                    }
                return makeNamespace(vm, prefix ? prefix : (x->uri->utf8.empty() ? vm.emptyString : nullptr), x->uri);
            }
            std::string prefix = vm.toStdString(a[0]);
            for (auto it = scope.rbegin(); it != scope.rend(); ++it)
                if (it->prefix && it->prefix->utf8 == prefix)
                    return makeNamespace(vm, it->prefix, it->uri);
            return Value();
        }, 1 },
        { "inScopeNamespaces", [](Vm& vm, Value s, Args) {
            XmlObject* x = self(vm, s);
            ArrayObject* out = vm.newArray();
            std::vector<XmlNs> scope = xml::inScope(x);
            std::vector<String*> seen;
            for (auto it = scope.rbegin(); it != scope.rend(); ++it) {
                bool hidden = false;
                for (String* p : seen)
                    if (p->utf8 == it->prefix->utf8)
                        hidden = true;
                if (hidden)
                    continue;
                seen.push_back(it->prefix);
                out->items.push_back(makeNamespace(vm, it->prefix, it->uri));
            }
            if (out->items.empty())
                out->items.push_back(makeNamespace(vm, vm.emptyString, vm.emptyString));
            return Value::object(out);
        }, 0 },
        { "namespaceDeclarations", [](Vm& vm, Value s, Args) {
            XmlObject* x = self(vm, s);
            ArrayObject* out = vm.newArray();
            for (const XmlNs& ns : x->namespaces)
                out->items.push_back(makeNamespace(vm, ns.prefix, ns.uri));
            return Value::object(out);
        }, 0 },
        { "addNamespace", [](Vm& vm, Value s, Args a) {
            XmlObject* x = self(vm, s);
            Value v = arg(a, 0);
            XmlNs ns;
            if (v.isObject() && v.o->kind == ObjectKind::Namespace) {
                ns.prefix = static_cast<NamespaceObject*>(v.o)->prefix;
                ns.uri = static_cast<NamespaceObject*>(v.o)->ns->uri;
            } else if (v.isObject() && v.o->kind == ObjectKind::QName) {
                ns.uri = static_cast<QNameObject*>(v.o)->uri;
                ns.prefix = static_cast<QNameObject*>(v.o)->prefix;
            } else {
                ns.uri = vm.toString(v);
            }
            if (x->nodeKind != XmlKind::Element || !ns.uri)
                return s;
            if (!ns.prefix)
                ns.prefix = ns.uri->utf8.empty() ? vm.emptyString : nullptr;
            if (!ns.prefix)
                return s;
            for (XmlNs& existing : x->namespaces)
                if (existing.prefix->utf8 == ns.prefix->utf8) {
                    existing.uri = ns.uri;
                    return s;
                }
            x->namespaces.push_back(ns);
            return s;
        }, 1 },
        { "removeNamespace", [](Vm& vm, Value s, Args a) {
            XmlObject* x = self(vm, s);
            Value v = arg(a, 0);
            std::string uri = v.isObject() && v.o->kind == ObjectKind::Namespace
                ? static_cast<NamespaceObject*>(v.o)->ns->uri->utf8 : vm.toStdString(v);
            if (x->uri && x->uri->utf8 == uri)
                return s;
            auto& d = x->namespaces;
            d.erase(std::remove_if(d.begin(), d.end(), [&](const XmlNs& ns) { return ns.uri->utf8 == uri; }), d.end());
            return s;
        }, 1 },
        { "setNamespace", [](Vm& vm, Value s, Args a) {
            XmlObject* x = self(vm, s);
            Value v = arg(a, 0);
            if (x->nodeKind != XmlKind::Element && x->nodeKind != XmlKind::Attribute)
                return Value();
            if (v.isObject() && v.o->kind == ObjectKind::Namespace) {
                x->uri = static_cast<NamespaceObject*>(v.o)->ns->uri;
                x->prefix = static_cast<NamespaceObject*>(v.o)->prefix;
            } else {
                x->uri = stringOrNull(vm, v);
                if (!x->uri)
                    x->uri = vm.emptyString;
                x->prefix = nullptr;
            }
            if (x->prefix && x->nodeKind == XmlKind::Element) {
                bool declared = false;
                for (const XmlNs& ns : x->namespaces)
                    if (ns.prefix->utf8 == x->prefix->utf8)
                        declared = true;
                if (!declared)
                    x->namespaces.push_back({ x->prefix, x->uri });
            }
            return Value();
        }, 1 },
        { "propertyIsEnumerable", [](Vm& vm, Value, Args a) { return Value::boolean(vm.toStdString(arg(a, 0)) == "0"); }, 1 },
        { "hasOwnProperty", [](Vm& vm, Value s, Args a) {
            return Value::boolean(xml::hasIn(vm, self(vm, s), xmlMethodName(vm, arg(a, 0), false)));
        }, 1 },
    };
    for (const Entry& e : methods) {
        vm.addInstanceMethod(cls, e.name, e.fn, e.length);
        // Methods are reached through the AS3 namespace too.
        // The prototype has them as well (XML.prototype.hasOwnProperty("copy")),
        // but for the ones Object's prototype answers on any object.
        if (!xml::objectPrototypeMethod(e.name))
            vm.addPrototypeMethod(cls, e.name, e.fn, e.length);
        Binding b = *cls->instanceTraits->find(vm.publicNs(), vm.intern(e.name));
        cls->instanceTraits->bindings[Traits::key(vm.as3Ns(), vm.intern(e.name))] = b;
    }
}

}
