// flash.filters.BevelFilter: a highlight and a shadow on opposite sides of
// the outline, inside it, outside it or both ("full").

#include "FilterObject.h"

#include <iterator>

namespace velmora::swf::avm2 {

void installBevelFilterClass(Vm& vm)
{
    static constexpr FilterField fields[] = { { "distance", FieldType::Number, 4 },
        { "angle", FieldType::Number, 45 }, { "highlightColor", FieldType::Uint, 0xFFFFFF },
        { "highlightAlpha", FieldType::Number, 1 }, { "shadowColor", FieldType::Uint, 0 },
        { "shadowAlpha", FieldType::Number, 1 }, { "blurX", FieldType::Number, 4 }, { "blurY", FieldType::Number, 4 },
        { "strength", FieldType::Number, 1 }, { "quality", FieldType::Quality, 1 },
        { "type", FieldType::BevelType, 0 }, { "knockout", FieldType::Boolean, 0 } };
    defineFilterClass(vm, "BevelFilter", FilterKind::Bevel, fields, std::size(fields));
}

}
