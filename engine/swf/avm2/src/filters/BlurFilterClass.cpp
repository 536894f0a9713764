// flash.filters.BlurFilter: a box blur repeated `quality` times.

#include "FilterObject.h"

#include <iterator>

namespace velmora::swf::avm2 {

void installBlurFilterClass(Vm& vm)
{
    static constexpr FilterField fields[] = { { "blurX", FieldType::Number, 4 }, { "blurY", FieldType::Number, 4 },
        { "quality", FieldType::Quality, 1 } };
    defineFilterClass(vm, "BlurFilter", FilterKind::Blur, fields, std::size(fields));
}

}
