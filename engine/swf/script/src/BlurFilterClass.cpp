// flash.filters.BlurFilter(blurX, blurY, quality): a box blur, run quality times.

#include "FilterClass.h"

namespace velmora::swf::script {

namespace {

constexpr FilterField fields[] = {
    FilterField { "blurX", FieldKind::Number, 4, 0, 255 },
    FilterField { "blurY", FieldKind::Number, 4, 0, 255 },
    FilterField { "quality", FieldKind::Integer, 1, 0, 15 },
};

constexpr FilterSpec spec { "BlurFilter", fields };

void install(Interpreter& in) { installFilterClass<spec>(in, std::make_index_sequence<3>()); }

std::optional<Filter> toFilter(Interpreter& in, const std::vector<Value>& f)
{
    BlurFilter b;
    b.blurX = fieldNumber(in, f, 0);
    b.blurY = fieldNumber(in, f, 1);
    b.passes = static_cast<std::uint8_t>(fieldNumber(in, f, 2));
    return Filter { b };
}

std::optional<std::vector<Value>> fromFilter(Interpreter&, const Filter& filter)
{
    auto* b = std::get_if<BlurFilter>(&filter);
    if (!b)
        return std::nullopt;
    return std::vector<Value> { b->blurX, b->blurY, static_cast<double>(b->passes) };
}

}

const FilterClass& blurFilterClass()
{
    static const FilterClass c { &spec, install, toFilter, fromFilter };
    return c;
}

}
