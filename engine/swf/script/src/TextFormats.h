#pragma once
// Between script objects and the text code's formats: TextFormat objects
// and TextField.StyleSheet objects.

#include "Internal.h"

#include <velmora/swf/text/Html.h>
#include <velmora/swf/text/TextFormat.h>

#include <optional>

namespace velmora::swf::script {

// A new TextFormat object holding `format` (unset members read as null).
Object* newTextFormatObject(Interpreter&, const text::TextFormat&);
// The members a TextFormat object sets (null and undefined leave them unset).
text::TextFormat textFormatOf(Interpreter&, Object*);
// The styles of a StyleSheet object; nothing for other values.
std::optional<text::StyleSheet> styleSheetOf(Interpreter&, Object*);

void installTextField(Interpreter&);
void installTextFormat(Interpreter&);
void installStyleSheet(Interpreter&, Object* textField);

}
