// flash.filters.DropShadowFilter(distance, angle, color, alpha, blurX, blurY, strength, quality,
// inner, knockout, hideObject); the angle in degrees.

#include "FilterClass.h"

#include <numbers>

namespace velmora::swf::script {

namespace {

constexpr FilterField fields[] = {
    FilterField { "distance", FieldKind::Number, 4, -1e15, 1e15 },
    FilterField { "angle", FieldKind::Number, 45, -1e15, 1e15 },
    FilterField { "color", FieldKind::Color, 0 },
    FilterField { "alpha", FieldKind::Number, 1, 0, 1 },
    FilterField { "blurX", FieldKind::Number, 4, 0, 255 },
    FilterField { "blurY", FieldKind::Number, 4, 0, 255 },
    FilterField { "strength", FieldKind::Number, 1, 0, 255 },
    FilterField { "quality", FieldKind::Integer, 1, 0, 15 },
    FilterField { "inner", FieldKind::Boolean, 0 },
    FilterField { "knockout", FieldKind::Boolean, 0 },
    FilterField { "hideObject", FieldKind::Boolean, 0 },
};

constexpr FilterSpec spec { "DropShadowFilter", fields };

void install(Interpreter& in) { installFilterClass<spec>(in, std::make_index_sequence<11>()); }

std::optional<Filter> toFilter(Interpreter& in, const std::vector<Value>& f)
{
    DropShadowFilter d;
    d.distance = fieldNumber(in, f, 0);
    d.angle = fieldNumber(in, f, 1) * std::numbers::pi / 180.0;
    d.color = fieldColor(in, f, 2, 3);
    d.blurX = fieldNumber(in, f, 4);
    d.blurY = fieldNumber(in, f, 5);
    d.strength = fieldNumber(in, f, 6);
    d.passes = static_cast<std::uint8_t>(fieldNumber(in, f, 7));
    d.inner = f[8].asBoolean();
    d.knockout = f[9].asBoolean();
    d.compositeSource = !f[10].asBoolean();
    return Filter { d };
}

std::optional<std::vector<Value>> fromFilter(Interpreter&, const Filter& filter)
{
    auto* d = std::get_if<DropShadowFilter>(&filter);
    if (!d)
        return std::nullopt;
    return std::vector<Value> { d->distance, d->angle / (std::numbers::pi / 180.0), colorValue(d->color), d->color.a / 255.0, d->blurX,
        d->blurY, d->strength, static_cast<double>(d->passes), d->inner, d->knockout, !d->compositeSource };
}

}

const FilterClass& dropShadowFilterClass()
{
    static const FilterClass c { &spec, install, toFilter, fromFilter };
    return c;
}

}
