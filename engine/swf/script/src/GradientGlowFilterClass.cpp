// flash.filters.GradientGlowFilter(distance, angle, colors, alphas, ratios, blurX, blurY,
// strength, quality, type, knockout): a glow coloured along a gradient.

#include "FilterClass.h"

namespace velmora::swf::script {

namespace {

constexpr FilterField fields[] = {
    FilterField { "distance", FieldKind::Number, 4, -1e15, 1e15 },
    FilterField { "angle", FieldKind::Number, 45, -1e15, 1e15 },
    FilterField { "colors", FieldKind::Any },
    FilterField { "alphas", FieldKind::Any },
    FilterField { "ratios", FieldKind::Any },
    FilterField { "blurX", FieldKind::Number, 4, 0, 255 },
    FilterField { "blurY", FieldKind::Number, 4, 0, 255 },
    FilterField { "strength", FieldKind::Number, 1, 0, 255 },
    FilterField { "quality", FieldKind::Integer, 1, 0, 15 },
    FilterField { "type", FieldKind::Text, 0, 0, 0, "outer|inner|full" },
    FilterField { "knockout", FieldKind::Boolean, 0 },
};

constexpr FilterSpec spec { "GradientGlowFilter", fields };

void install(Interpreter& in) { installFilterClass<spec>(in, std::make_index_sequence<11>()); }

}

const FilterClass& gradientGlowFilterClass()
{
    static const FilterClass c { &spec, install, nullptr, nullptr };
    return c;
}

}
