// flash.filters.DropShadowFilter: a blurred, coloured copy of the outline
// moved `distance` pixels along `angle` degrees.

#include "FilterObject.h"

#include <iterator>

namespace velmora::swf::avm2 {

void installDropShadowFilterClass(Vm& vm)
{
    static constexpr FilterField fields[] = { { "distance", FieldType::Number, 4 },
        { "angle", FieldType::Number, 45 }, { "color", FieldType::Uint, 0 }, { "alpha", FieldType::Number, 1 },
        { "blurX", FieldType::Number, 4 }, { "blurY", FieldType::Number, 4 }, { "strength", FieldType::Number, 1 },
        { "quality", FieldType::Quality, 1 }, { "inner", FieldType::Boolean, 0 },
        { "knockout", FieldType::Boolean, 0 }, { "hideObject", FieldType::Boolean, 0 } };
    defineFilterClass(vm, "DropShadowFilter", FilterKind::DropShadow, fields, std::size(fields));
}

}
