// flash.filters.GlowFilter(color, alpha, blurX, blurY, strength, quality, inner, knockout).

#include "FilterClass.h"

namespace velmora::swf::script {

namespace {

constexpr FilterField fields[] = {
    FilterField { "color", FieldKind::Color, 0xFF0000 },
    FilterField { "alpha", FieldKind::Number, 1, 0, 1 },
    FilterField { "blurX", FieldKind::Number, 6, 0, 255 },
    FilterField { "blurY", FieldKind::Number, 6, 0, 255 },
    FilterField { "strength", FieldKind::Number, 2, 0, 255 },
    FilterField { "quality", FieldKind::Integer, 1, 0, 15 },
    FilterField { "inner", FieldKind::Boolean, 0 },
    FilterField { "knockout", FieldKind::Boolean, 0 },
};

constexpr FilterSpec spec { "GlowFilter", fields };

void install(Interpreter& in) { installFilterClass<spec>(in, std::make_index_sequence<8>()); }

std::optional<Filter> toFilter(Interpreter& in, const std::vector<Value>& f)
{
    GlowFilter g;
    g.color = fieldColor(in, f, 0, 1);
    g.blurX = fieldNumber(in, f, 2);
    g.blurY = fieldNumber(in, f, 3);
    g.strength = fieldNumber(in, f, 4);
    g.passes = static_cast<std::uint8_t>(fieldNumber(in, f, 5));
    g.inner = f[6].asBoolean();
    g.knockout = f[7].asBoolean();
    g.compositeSource = !g.knockout;
    return Filter { g };
}

std::optional<std::vector<Value>> fromFilter(Interpreter&, const Filter& filter)
{
    auto* g = std::get_if<GlowFilter>(&filter);
    if (!g)
        return std::nullopt;
    return std::vector<Value> { colorValue(g->color), g->color.a / 255.0, g->blurX, g->blurY, g->strength,
        static_cast<double>(g->passes), g->inner, g->knockout };
}

}

const FilterClass& glowFilterClass()
{
    static const FilterClass c { &spec, install, toFilter, fromFilter };
    return c;
}

}
