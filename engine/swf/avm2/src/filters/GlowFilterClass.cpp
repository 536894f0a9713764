// flash.filters.GlowFilter: a blurred, coloured copy of the outline.

#include "FilterObject.h"

#include <iterator>

namespace velmora::swf::avm2 {

void installGlowFilterClass(Vm& vm)
{
    static constexpr FilterField fields[] = { { "color", FieldType::Uint, 0xFF0000 }, { "alpha", FieldType::Number, 1 },
        { "blurX", FieldType::Number, 6 }, { "blurY", FieldType::Number, 6 }, { "strength", FieldType::Number, 2 },
        { "quality", FieldType::Quality, 1 }, { "inner", FieldType::Boolean, 0 },
        { "knockout", FieldType::Boolean, 0 } };
    defineFilterClass(vm, "GlowFilter", FilterKind::Glow, fields, std::size(fields));
}

}
