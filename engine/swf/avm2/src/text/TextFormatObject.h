#pragma once
// flash.text.TextFormat over the shared text code's format: every member
// may be unset (null), which leaves a field's own value alone.

#include "../builtins/Helpers.h"

#include <velmora/swf/text/TextFormat.h>

namespace velmora::swf::avm2 {

struct TextFormatObject final : Object {
    text::TextFormat format;
    std::size_t size() const override { return sizeof(TextFormatObject); }
};

// A new TextFormat holding `format`.
Value newTextFormatValue(Vm&, const text::TextFormat&);
// `v` as a TextFormat, or TypeError (null when `v` is null and nullable).
TextFormatObject* asTextFormat(Vm&, const Value& v, const char* what);

void installTextFormatClass(Vm&);
void installFontClass(Vm&);

}
