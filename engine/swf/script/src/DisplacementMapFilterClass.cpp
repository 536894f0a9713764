// flash.filters.DisplacementMapFilter(mapBitmap, mapPoint, componentX, componentY, scaleX,
// scaleY, mode, color, alpha).

#include "FilterClass.h"

namespace velmora::swf::script {

namespace {

constexpr FilterField fields[] = {
    FilterField { "mapBitmap", FieldKind::Any },
    FilterField { "mapPoint", FieldKind::Any },
    FilterField { "componentX", FieldKind::Integer, 0, 0, 15 },
    FilterField { "componentY", FieldKind::Integer, 0, 0, 15 },
    FilterField { "scaleX", FieldKind::Number, 0, -65535, 65535 },
    FilterField { "scaleY", FieldKind::Number, 0, -65535, 65535 },
    FilterField { "mode", FieldKind::Text, 0, 0, 0, "wrap|clamp|ignore|color" },
    FilterField { "color", FieldKind::Color, 0 },
    FilterField { "alpha", FieldKind::Number, 0, 0, 1 },
};

constexpr FilterSpec spec { "DisplacementMapFilter", fields };

void install(Interpreter& in) { installFilterClass<spec>(in, std::make_index_sequence<9>()); }

}

const FilterClass& displacementMapFilterClass()
{
    static const FilterClass c { &spec, install, nullptr, nullptr };
    return c;
}

}
