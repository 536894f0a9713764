// XMLNode: one node of an XML tree, an element or a text node. Its tree
// links (parentNode, childNodes, siblings) and nodeName/nodeValue are
// properties of the prototype that read the node's own state.

#include "XmlTree.h"

#include <algorithm>

namespace velmora::swf::script {

namespace {

using Args = ValueList;

// Trees deeper than this are not written out further.
constexpr int kMaxDepth = 256;

// Reads a slot for the getters. They can be called on an object that isn't a node, which gives
// undefined; isXmlNode also guarantees that the slot exists.
Value slot(Object* node, std::size_t i) { return isXmlNode(node) ? node->internals[i] : Value(); }

Object* protoOf(Interpreter& in, const char* className)
{
    // The class, also where the movie's version does not see it.
    Property* p = in.global()->findAny(className);
    Object* cls = p ? p->value.asObject() : nullptr;
    return cls ? in.getMember(Value(cls), "prototype").asObject() : nullptr;
}

Value nodeConstructor(Interpreter& in, Object* self, Args& args)
{
    if (!self || !in.constructing())
        return Value();
    double type = in.toNumber(argAt(args, 0));
    Value text = args.size() > 1 ? Value(in.toString(args[1])) : Value::null();
    initXmlNode(in, self, type == 3 ? XmlNodeType::Text : XmlNodeType::Element, text);
    // initXmlNode knows only elements and text, so another type number is set up as an element and
    // then written over the type slot. Such a node keeps its text in the name slot, but nodeName
    // reads null because the type isn't 1. A missing argument that converts to NaN ends up here
    // too.
    if (type != 1 && type != 3)
        self->internals[SlotType] = type;
    return Value();
}

// ---- Properties

Value getNodeType(Interpreter&, Object* self, Args&) { return slot(self, SlotType); }

// Only type 1 shows its name. The setter below fills the slot for a node of any type, so a name
// given to a text node is stored but still reads as null here.
Value getNodeName(Interpreter&, Object* self, Args&)
{
    if (!isXmlNode(self))
        return Value();
    return self->internals[SlotType].asNumber() == 1 ? self->internals[SlotName] : Value::null();
}

Value setNodeName(Interpreter& in, Object* self, Args& args)
{
    if (isXmlNode(self))
        self->internals[SlotName] = argAt(args, 0).isNullish() ? Value::null() : Value(in.toString(args[0]));
    return Value();
}

// The reverse of nodeName: an element reads as null even when its value slot has been set.
Value getNodeValue(Interpreter&, Object* self, Args&)
{
    if (!isXmlNode(self))
        return Value();
    return self->internals[SlotType].asNumber() == 1 ? Value::null() : self->internals[SlotValue];
}

Value setNodeValue(Interpreter& in, Object* self, Args& args)
{
    if (isXmlNode(self))
        self->internals[SlotValue] = argAt(args, 0).isNullish() ? Value::null() : Value(in.toString(args[0]));
    return Value();
}

Value getAttributes(Interpreter&, Object* self, Args&) { return slot(self, SlotAttributes); }

Value setAttributes(Interpreter&, Object* self, Args& args)
{
    // The object itself is stored, not a copy, so later changes to it show in the node. Values
    // that aren't objects are ignored.
    if (isXmlNode(self) && argAt(args, 0).asObject())
        self->internals[SlotAttributes] = args[0];
    return Value();
}

// Gives the live array and not a copy, so a script can put things in it that aren't nodes. That is
// why code that walks the children tests each one with isXmlNode.
Value getChildNodes(Interpreter&, Object* self, Args&) { return slot(self, SlotChildren); }

Value getParentNode(Interpreter&, Object* self, Args&)
{
    Object* p = xmlParent(self);
    return p ? Value(p) : Value::null();
}

// Undefined means there is no child list at all, as for an object that isn't a node; null means
// the list is empty.
Value childAt(Object* node, bool last)
{
    Object* list = xmlChildren(node);
    if (!list)
        return Value();
    if (list->elements.empty())
        return Value::null();
    return last ? list->elements.back() : list->elements.front();
}

Value getFirstChild(Interpreter&, Object* self, Args&) { return childAt(self, false); }
Value getLastChild(Interpreter&, Object* self, Args&) { return childAt(self, true); }

// Finds the node in its parent's list by identity on each call, so the cost grows with the number
// of siblings. The first child with step -1 gets index -1 and the last with step 1 gets the list's
// size; both give null.
Value sibling(Object* node, int step)
{
    Object* parent = xmlParent(node);
    Object* list = xmlChildren(parent);
    // A node without a parent has no siblings and gives null; something that isn't a node gives
    // undefined.
    if (!list)
        return isXmlNode(node) ? Value::null() : Value();
    auto& e = list->elements;
    auto it = std::find_if(e.begin(), e.end(), [&](const Value& v) { return v.asObject() == node; });
    if (it == e.end())
        return Value::null();
    auto index = it - e.begin() + step;
    if (index < 0 || index >= static_cast<std::ptrdiff_t>(e.size()))
        return Value::null();
    return e[static_cast<std::size_t>(index)];
}

Value getNextSibling(Interpreter&, Object* self, Args&) { return sibling(self, 1); }
Value getPreviousSibling(Interpreter&, Object* self, Args&) { return sibling(self, -1); }

// An empty result stands for both "no name" and an empty name, so callers that must tell them
// apart test the slot first.
std::string nameOf(Object* self)
{
    if (!isXmlNode(self) || !self->internals[SlotName].isString())
        return {};
    return self->internals[SlotName].asString();
}

// Splits at the first colon: "a:b" has prefix "a" and local name "b". A name without a colon has
// an empty prefix and is its own local name. A node without a name gives null for both.
Value getPrefix(Interpreter&, Object* self, Args&)
{
    if (!isXmlNode(self) || !self->internals[SlotName].isString())
        return Value::null();
    std::string name = nameOf(self);
    auto colon = name.find(':');
    return colon == std::string::npos ? std::string() : name.substr(0, colon);
}

Value getLocalName(Interpreter&, Object* self, Args&)
{
    if (!isXmlNode(self) || !self->internals[SlotName].isString())
        return Value::null();
    std::string name = nameOf(self);
    auto colon = name.find(':');
    return colon == std::string::npos ? name : name.substr(colon + 1);
}

// The URI that an xmlns or xmlns:prefix attribute of this node or one above
// gives the prefix.
Value namespaceFor(Interpreter& in, Object* node, const std::string& prefix)
{
    std::string attribute = prefix.empty() ? "xmlns" : "xmlns:" + prefix;
    // Starts at the node itself, so the nearest declaration wins over one further up. The depth
    // bound limits the climb to 256 nodes.
    for (int depth = 0; isXmlNode(node) && depth < kMaxDepth; ++depth, node = xmlParent(node)) {
        Object* attrs = node->internals[SlotAttributes].asObject();
        if (Property* p = attrs ? attrs->find(attribute) : nullptr)
            return in.toString(p->value);
    }
    return Value::null();
}

Value getNamespaceURI(Interpreter& in, Object* self, Args&)
{
    if (!isXmlNode(self) || !self->internals[SlotName].isString())
        return Value::null();
    std::string name = nameOf(self);
    auto colon = name.find(':');
    Value uri = namespaceFor(in, self, colon == std::string::npos ? std::string() : name.substr(0, colon));
    // A named node whose prefix isn't declared gives an empty string; null is kept for nodes
    // without a name.
    return uri.isNull() ? Value(std::string()) : uri;
}

// ---- Methods

Value appendChild(Interpreter& in, Object* self, Args& args)
{
    Object* child = argAt(args, 0).asObject();
    if (!isXmlNode(self) || !isXmlNode(child) || child == self)
        return Value();
    // A node never goes under one of its own descendants.
    for (Object* p = self; p; p = xmlParent(p))
        if (p == child)
            return Value();
    // With no node to go before, the child goes last. xmlInsert takes it out of its old parent
    // first, so this also moves a node within or between trees.
    xmlInsert(in, self, child, nullptr);
    return Value();
}

Value insertBefore(Interpreter& in, Object* self, Args& args)
{
    Object* child = argAt(args, 0).asObject();
    Object* before = argAt(args, 1).asObject();
    // The reference node must be a direct child of this one. It can't be the child itself:
    // xmlInsert detaches the child before it looks for the position, so the reference would be
    // gone and the child would land at the end.
    if (!isXmlNode(self) || !isXmlNode(child) || !isXmlNode(before) || xmlParent(before) != self || child == before)
        return Value();
    // The same ancestor walk as in appendChild. A node placed under its own descendant would close
    // a loop of parent links, and walks like this one would not end.
    for (Object* p = self; p; p = xmlParent(p))
        if (p == child)
            return Value();
    xmlInsert(in, self, child, before);
    return Value();
}

// Only the link to the parent is cut; the node keeps its own children and attributes.
Value removeNode(Interpreter&, Object* self, Args&)
{
    if (isXmlNode(self))
        xmlDetach(self);
    return Value();
}

Value hasChildNodes(Interpreter&, Object* self, Args&)
{
    Object* list = xmlChildren(self);
    return list && !list->elements.empty();
}

Object* cloneNode(Interpreter& in, Object* node, bool deep, int depth)
{
    Object* copy = in.newObject();
    copy->setProto(node->proto());
    copy->setKind(ObjectKind::XmlNode);
    // This copies the slots but shares the objects in them, so the attributes and child list are
    // replaced below. Otherwise an edit to the clone would change the original. The parent is
    // cleared because the copy belongs to no tree yet.
    copy->internals = node->internals;
    copy->internals[SlotParent] = Value();
    Object* attrs = in.newObject();
    if (Object* from = node->internals[SlotAttributes].asObject())
        for (const auto& p : from->properties())
            attrs->put(p.name, p.value);
    copy->internals[SlotAttributes] = attrs;
    Object* children = in.newArray();
    copy->internals[SlotChildren] = children;
    // A shallow clone gets an empty child list. In a deep one, nodes 256 levels down are copied
    // without their children, which bounds the recursion.
    if (deep && depth < kMaxDepth)
        if (Object* list = xmlChildren(node))
            for (const auto& v : list->elements)
                if (isXmlNode(v.asObject())) {
                    // Each copied descendant is charged to the interpreter, so the cost of a clone
                    // follows the size of the tree.
                    in.charge(1);
                    Object* c = cloneNode(in, v.asObject(), true, depth + 1);
                    // Linked directly rather than through xmlInsert, since a fresh copy has no old
                    // parent to leave.
                    c->internals[SlotParent] = copy;
                    children->elements.push_back(c);
                }
    return copy;
}

Value cloneNodeMethod(Interpreter& in, Object* self, Args& args)
{
    if (!isXmlNode(self))
        return Value();
    return cloneNode(in, self, in.toBoolean(argAt(args, 0)), 0);
}

Value toStringMethod(Interpreter& in, Object* self, Args&)
{
    if (!isXmlNode(self))
        return Value();
    return xmlToString(in, self);
}

// An empty prefix asks for the default namespace, the plain xmlns attribute. Unlike namespaceURI,
// this gives null when nothing declares the prefix.
Value getNamespaceForPrefix(Interpreter& in, Object* self, Args& args)
{
    return namespaceFor(in, self, in.toString(argAt(args, 0)));
}

Value getPrefixForNamespace(Interpreter& in, Object* self, Args& args)
{
    std::string uri = in.toString(argAt(args, 0));
    Object* node = self;
    for (int depth = 0; isXmlNode(node) && depth < kMaxDepth; ++depth, node = xmlParent(node)) {
        Object* attrs = node->internals[SlotAttributes].asObject();
        // Continuing still runs the loop's step, so the search goes on with the parent.
        if (!attrs)
            continue;
        for (const auto& p : attrs->properties()) {
            // The prefix test also lets through names such as "xmlnsfoo"; the checks below accept
            // only "xmlns" itself, which gives an empty prefix, or "xmlns:" followed by at least
            // one character. "xmlns:a" gives "a".
            if (p.name.rfind("xmlns", 0) != 0 || in.toString(p.value) != uri)
                continue;
            if (p.name == "xmlns")
                return std::string();
            if (p.name.size() > 6 && p.name[5] == ':')
                return p.name.substr(6);
        }
    }
    return Value::null();
}

// Works in one pass over the input, so the ampersands it writes aren't escaped again. It appends
// to the output and leaves what is already there.
void escapeInto(std::string& out, const std::string& s)
{
    for (char c : s) {
        switch (c) {
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '&': out += "&amp;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&apos;"; break;
        default: out.push_back(c);
        }
    }
}

// The node must already have passed isXmlNode, as the slots are read unchecked. The recursion
// below tests each child for this reason.
void writeNode(Interpreter& in, Object* node, std::string& out, int depth)
{
    // Charged and checked at each node, before anything is written for it, so a huge tree meets
    // the limits on the way and not only once the text is complete.
    in.charge(1);
    in.checkString(out.size());
    if (depth > kMaxDepth)
        return;
    const Value& type = node->internals[SlotType];
    // Every type but 1 is written as its escaped value alone, without its children; a value that
    // isn't a string writes nothing.
    if (type.asNumber() != 1) {
        if (node->internals[SlotValue].isString())
            escapeInto(out, node->internals[SlotValue].asString());
        return;
    }
    // An element without a name, such as a document, writes only its children, with no tags around
    // them.
    bool named = node->internals[SlotName].isString();
    Object* children = xmlChildren(node);
    if (named) {
        out += "<" + node->internals[SlotName].asString();
        if (Object* attrs = node->internals[SlotAttributes].asObject())
            for (const auto& p : attrs->properties()) {
                out += " " + p.name + "=\"";
                escapeInto(out, in.toString(p.value));
                out += "\"";
            }
        // A named element without children closes itself and is done. One whose list holds only
        // things that aren't nodes still gets separate opening and closing tags.
        if (!children || children->elements.empty()) {
            out += " />";
            return;
        }
        out += ">";
    }
    if (children)
        for (const auto& v : children->elements)
            if (isXmlNode(v.asObject()))
                writeNode(in, v.asObject(), out, depth + 1);
    if (named)
        out += "</" + node->internals[SlotName].asString() + ">";
}

}

// The guard for all slot access here: the kind alone isn't enough, since the slots are indexed
// without bounds checks. Null is allowed and gives false.
bool isXmlNode(Object* o) { return o && o->kind() == ObjectKind::XmlNode && o->internals.size() == SlotCount; }

// Resets all slots, so an earlier name, parent or child list is lost. The text becomes the name of
// an element or the value of a text node, and the other of the two is null. The parent slot stays
// undefined, which xmlParent reads as no parent.
void initXmlNode(Interpreter& in, Object* node, XmlNodeType type, Value text)
{
    node->setKind(ObjectKind::XmlNode);
    node->internals.assign(SlotCount, Value());
    node->internals[SlotType] = static_cast<double>(type);
    node->internals[SlotName] = type == XmlNodeType::Element ? text : Value::null();
    node->internals[SlotValue] = type == XmlNodeType::Element ? Value::null() : text;
    node->internals[SlotAttributes] = in.newObject();
    node->internals[SlotChildren] = in.newArray();
}

Object* newXmlNode(Interpreter& in, Object* proto, XmlNodeType type, Value text)
{
    Object* node = in.newObject();
    // Without a given prototype, the current global XMLNode supplies it, so the node gets the tree
    // properties defined there.
    node->setProto(proto ? proto : protoOf(in, "XMLNode"));
    initXmlNode(in, node, type, std::move(text));
    return node;
}

// Accepts null and objects that aren't nodes, so calls can be chained, as in
// xmlChildren(xmlParent(child)). A slot that doesn't hold an array counts as no list.
Object* xmlChildren(Object* node)
{
    if (!isXmlNode(node))
        return nullptr;
    Object* list = node->internals[SlotChildren].asObject();
    return list && list->kind() == ObjectKind::Array ? list : nullptr;
}

Object* xmlParent(Object* node)
{
    return isXmlNode(node) ? node->internals[SlotParent].asObject() : nullptr;
}

// Does nothing to a node without a parent. It removes every entry for the child, even if a script
// put it in the array twice, and then clears the parent link so both sides agree.
void xmlDetach(Object* child)
{
    Object* list = xmlChildren(xmlParent(child));
    if (list)
        std::erase_if(list->elements, [&](const Value& v) { return v.asObject() == child; });
    if (isXmlNode(child))
        child->internals[SlotParent] = Value();
}

// Makes no check for loops; appendChild and insertBefore refuse an ancestor before they call it.
void xmlInsert(Interpreter& in, Object* parent, Object* child, Object* before)
{
    // Must come before the search for the position, as removing an entry shifts the list. Moving A
    // before C in A, B, C leaves B, C, finds C at index 1 and gives B, A, C.
    xmlDetach(child);
    Object* list = xmlChildren(parent);
    if (!list || list->elements.size() >= in.limits().maxArrayLength)
        return;
    auto& e = list->elements;
    // With a null reference nothing matches, so the position is the end of the list and the child
    // is appended.
    auto at = std::find_if(e.begin(), e.end(), [&](const Value& v) { return before && v.asObject() == before; });
    e.insert(at, Value(child));
    child->internals[SlotParent] = parent;
}

std::string xmlEscape(const std::string& s)
{
    std::string out;
    escapeInto(out, s);
    return out;
}

// The node must have passed isXmlNode, since its slots are read at once.
std::string xmlToString(Interpreter& in, Object* node)
{
    std::string out;
    // An element without a name is taken as a document. Its declarations are read as ordinary
    // members and written unescaped, since they are markup already.
    if (!node->internals[SlotName].isString() && node->internals[SlotType].asNumber() == 1) {
        // A document writes its declarations first.
        Value decl = in.getMember(Value(node), "xmlDecl");
        if (!decl.isNullish())
            out += in.toString(decl);
        Value doctype = in.getMember(Value(node), "docTypeDecl");
        if (!doctype.isNullish())
            out += in.toString(doctype);
    }
    writeNode(in, node, out, 0);
    return out;
}

void installXmlNode(Interpreter& in)
{
    Object* cls = defineClass(in, in.global(), "XMLNode", nodeConstructor);
    // A class of version 6: a movie of version 5 does not see it.
    if (Property* p = in.global()->findAny("XMLNode"))
        p->flags |= OnlyFrom6;
    Object* proto = in.getMember(Value(cls), "prototype").asObject();
    auto property = [&](const char* name, NativeFunction get, NativeFunction set) {
        Property& p = proto->define(name, Value(), DontEnum);
        p.getter = in.newFunction(get);
        p.setter = set ? in.newFunction(set) : nullptr;
    };
    property("nodeType", getNodeType, nullptr);
    property("nodeName", getNodeName, setNodeName);
    property("nodeValue", getNodeValue, setNodeValue);
    property("attributes", getAttributes, setAttributes);
    property("childNodes", getChildNodes, nullptr);
    property("parentNode", getParentNode, nullptr);
    property("firstChild", getFirstChild, nullptr);
    property("lastChild", getLastChild, nullptr);
    property("nextSibling", getNextSibling, nullptr);
    property("previousSibling", getPreviousSibling, nullptr);
    property("prefix", getPrefix, nullptr);
    property("localName", getLocalName, nullptr);
    property("namespaceURI", getNamespaceURI, nullptr);
    defineMethod(in, proto, "appendChild", appendChild);
    defineMethod(in, proto, "insertBefore", insertBefore);
    defineMethod(in, proto, "removeNode", removeNode);
    defineMethod(in, proto, "cloneNode", cloneNodeMethod);
    defineMethod(in, proto, "hasChildNodes", hasChildNodes);
    defineMethod(in, proto, "toString", toStringMethod);
    defineMethod(in, proto, "getNamespaceForPrefix", getNamespaceForPrefix);
    defineMethod(in, proto, "getPrefixForNamespace", getPrefixForNamespace);
}

}
