#pragma once
// The node tree behind XMLNode and XML: what the two class files share.

#include "Internal.h"

#include <string>

namespace velmora::swf::script {

enum class XmlNodeType : std::uint8_t { Element = 1, Text = 3 };

// Slots of an XML node object.
enum XmlSlot : std::size_t { SlotType, SlotName, SlotValue, SlotParent, SlotAttributes, SlotChildren, SlotCount };

bool isXmlNode(Object*);
// A node with a fresh attributes object and child list. `text` is the
// element's name or the text node's value (null: a document node).
void initXmlNode(Interpreter&, Object* node, XmlNodeType, Value text);
Object* newXmlNode(Interpreter&, Object* proto, XmlNodeType, Value text);
Object* xmlChildren(Object* node);
Object* xmlParent(Object* node);
// Moves `child` (out of any parent it has) before `before` (null: at the end).
void xmlInsert(Interpreter&, Object* parent, Object* child, Object* before);
void xmlDetach(Object* child);
// The node as XML text; a document node also writes its declarations.
std::string xmlToString(Interpreter&, Object* node);
// Parses `text` into `document` (its old children go); the XML status code.
int xmlParse(Interpreter&, Object* document, const std::string& text, bool ignoreWhite, Object* nodeProto);
// Reads &lt; &gt; &amp; &quot; &apos; and numeric references.
std::string xmlUnescape(const std::string&);
std::string xmlEscape(const std::string&);

}
