#pragma once
// E4X: the XML tree (elements, attributes, text, comments, processing
// instructions), XMLList, and the operations the property protocol and
// the E4X instructions use on them (Xml.cpp). The classes' methods are in
// XmlClass.cpp and XmlListClass.cpp.

#include "../Vm.h"

#include <string>
#include <vector>

namespace velmora::swf::avm2 {

enum class XmlKind : std::uint8_t { Element, Text, Comment, Instruction, Attribute };

// A namespace declaration or an XML name's namespace: prefix null means
// none was given.
struct XmlNs {
    String* prefix { nullptr };
    String* uri { nullptr };
};

struct XmlObject final : Object {
    XmlKind nodeKind { XmlKind::Element };
    bool cdata { false }; // text from a CDATA section, written back as one
    // Elements and attributes: the name; instructions: the target.
    String* uri { nullptr };
    String* localName { nullptr };
    String* prefix { nullptr };
    // Text, comments, instructions and attributes: the content.
    String* value { nullptr };
    XmlObject* parent { nullptr };
    std::vector<XmlObject*> children;
    std::vector<XmlObject*> attributes;
    std::vector<XmlNs> namespaces; // declared on this element
    void trace(Vm&) override;
    std::size_t size() const override
    {
        return sizeof(XmlObject) + (children.capacity() + attributes.capacity()) * sizeof(void*);
    }
};

// The name an XMLList was made for (x.child gives a list that can still
// create `child` in x when assigned to).
struct XmlName {
    String* uri { nullptr };       // null: any namespace
    String* localName { nullptr }; // null: any name
    bool attribute { false };
};

struct XmlListObject final : Object {
    std::vector<XmlObject*> items;
    Object* target { nullptr }; // XmlObject or XmlListObject
    XmlName targetName;
    bool hasTargetName { false };
    void trace(Vm&) override;
    std::size_t size() const override { return sizeof(XmlListObject) + items.capacity() * sizeof(void*); }
};

inline bool isXml(const Value& v) { return v.isObject() && v.o->kind == ObjectKind::Xml; }
inline bool isXmlList(const Value& v) { return v.isObject() && v.o->kind == ObjectKind::XmlList; }
inline bool isXmlOrList(const Value& v) { return v.isObject() && (v.o->kind == ObjectKind::Xml || v.o->kind == ObjectKind::XmlList); }

namespace xml {

XmlObject* newNode(Vm&, XmlKind);
XmlListObject* newList(Vm&);
// Parses markup into a list of top-level nodes (TypeError on bad markup).
XmlListObject* parseList(Vm&, const std::string& text);
// XML(value) and XMLList(value).
XmlObject* toXml(Vm&, const Value&);
XmlListObject* toXmlList(Vm&, const Value&);
std::string toXmlString(Vm&, XmlObject*);
std::string listToXmlString(Vm&, XmlListObject*);
std::string toString(Vm&, XmlObject*);
std::string listToString(Vm&, XmlListObject*);
bool hasSimpleContent(XmlObject*);
bool listHasSimpleContent(XmlListObject*);
XmlObject* deepCopy(Vm&, XmlObject*, XmlObject* parent);
XmlName nameOf(Vm&, const Name&);
bool matches(const XmlName&, XmlObject*);
// x.name / x.@name / x.* on one node, appended to `out`.
void getChildren(XmlObject*, const XmlName&, std::vector<XmlObject*>& out);
void descendants(XmlObject*, const XmlName&, std::vector<XmlObject*>& out);
bool deepEquals(Vm&, XmlObject*, XmlObject*);
std::string escapeElement(const std::string&);
std::string escapeAttribute(const std::string&);
// The in-scope namespaces of an element, nearest declarations first.
std::vector<XmlNs> inScope(XmlObject*);
// A node's child index in its parent (-1 without one).
std::int32_t childIndex(XmlObject*);
// Content put in as children: nodes without a parent go in themselves and
// others are copied (Placement::CopyParented, as assignment does), or every
// node goes in itself, leaving where it was (Placement::Move, as appendChild,
// prependChild and insertChildAfter/Before do).
bool isNcName(std::u16string_view);

// The property questions Object's prototype answers for any object, the
// XML prototype included.
inline bool objectPrototypeMethod(std::string_view name)
{
    return name == "hasOwnProperty" || name == "propertyIsEnumerable" || name == "setPropertyIsEnumerable"
        || name == "isPrototypeOf";
}

enum class Placement : std::uint8_t { CopyParented, Move };
void insertChildren(Vm&, XmlObject* parent, std::size_t at, const Value& v,
    Placement placement = Placement::CopyParented);
void replaceChild(Vm&, XmlObject* parent, std::size_t at, const Value& v);
Value getFrom(Vm&, Object* xmlOrList, const Name&);
void setOn(Vm&, Object* xmlOrList, const Name&, const Value&);
bool deleteFrom(Vm&, Object* xmlOrList, const Name&);
bool hasIn(Vm&, Object* xmlOrList, const Name&);
XmlListObject* descendantsOf(Vm&, const Value&, const Name&);
Value callOn(Vm&, const Value& self, const Name&, Args);
// The items of a list, or the node alone.
std::vector<XmlObject*> itemsOf(Object* xmlOrList);
String* qualifiedNameString(Vm&, XmlObject*);

}

}
