// flash.filters.BevelFilter(distance, angle, highlightColor, highlightAlpha, shadowColor,
// shadowAlpha, blurX, blurY, strength, quality, type, knockout); type is inner, outer or full.

#include "FilterClass.h"

#include <numbers>

namespace velmora::swf::script {

namespace {

constexpr FilterField fields[] = {
    FilterField { "distance", FieldKind::Number, 4, -1e15, 1e15 },
    FilterField { "angle", FieldKind::Number, 45, -1e15, 1e15 },
    FilterField { "highlightColor", FieldKind::Color, 0xFFFFFF },
    FilterField { "highlightAlpha", FieldKind::Number, 1, 0, 1 },
    FilterField { "shadowColor", FieldKind::Color, 0 },
    FilterField { "shadowAlpha", FieldKind::Number, 1, 0, 1 },
    FilterField { "blurX", FieldKind::Number, 4, 0, 255 },
    FilterField { "blurY", FieldKind::Number, 4, 0, 255 },
    FilterField { "strength", FieldKind::Number, 1, 0, 255 },
    FilterField { "quality", FieldKind::Integer, 1, 0, 15 },
    FilterField { "type", FieldKind::Text, 0, 0, 0, "inner|outer|full" },
    FilterField { "knockout", FieldKind::Boolean, 0 },
};

constexpr FilterSpec spec { "BevelFilter", fields };

void install(Interpreter& in) { installFilterClass<spec>(in, std::make_index_sequence<12>()); }

std::optional<Filter> toFilter(Interpreter& in, const std::vector<Value>& f)
{
    BevelFilter b;
    b.distance = fieldNumber(in, f, 0);
    b.angle = fieldNumber(in, f, 1) * std::numbers::pi / 180.0;
    b.highlightColor = fieldColor(in, f, 2, 3);
    b.shadowColor = fieldColor(in, f, 4, 5);
    b.blurX = fieldNumber(in, f, 6);
    b.blurY = fieldNumber(in, f, 7);
    b.strength = fieldNumber(in, f, 8);
    b.passes = static_cast<std::uint8_t>(fieldNumber(in, f, 9));
    std::string type = in.toString(f[10]);
    b.inner = type == "inner";
    b.onTop = type == "full";
    b.knockout = f[11].asBoolean();
    b.compositeSource = !b.knockout;
    return Filter { b };
}

std::optional<std::vector<Value>> fromFilter(Interpreter&, const Filter& filter)
{
    auto* b = std::get_if<BevelFilter>(&filter);
    if (!b)
        return std::nullopt;
    const char* type = b->onTop ? "full" : b->inner ? "inner" : "outer";
    return std::vector<Value> { b->distance, b->angle / (std::numbers::pi / 180.0), colorValue(b->highlightColor), b->highlightColor.a / 255.0,
        colorValue(b->shadowColor), b->shadowColor.a / 255.0, b->blurX, b->blurY, b->strength, static_cast<double>(b->passes),
        type, b->knockout };
}

}

const FilterClass& bevelFilterClass()
{
    static const FilterClass c { &spec, install, toFilter, fromFilter };
    return c;
}

}
