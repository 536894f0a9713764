// flash.filters.ColorMatrixFilter(matrix): 20 numbers, four rows of a 4x5 matrix over
// red, green, blue, alpha and a constant.

#include "FilterClass.h"

namespace velmora::swf::script {

namespace {

constexpr FilterField fields[] = {
    FilterField { "matrix", FieldKind::Any },
};

constexpr FilterSpec spec { "ColorMatrixFilter", fields };

void install(Interpreter& in) { installFilterClass<spec>(in, std::make_index_sequence<1>()); }

std::optional<Filter> toFilter(Interpreter& in, const std::vector<Value>& f)
{
    ColorMatrixFilter m;
    m.matrix = { 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0 };
    if (Object* a = f[0].asObject(); a && a->kind() == ObjectKind::Array) {
        ValueList items = a->elements;
        for (std::size_t i = 0; i < m.matrix.size(); ++i)
            m.matrix[i] = i < items.size() ? static_cast<float>(in.toNumber(items[i])) : 0.0f;
    }
    return Filter { m };
}

std::optional<std::vector<Value>> fromFilter(Interpreter& in, const Filter& filter)
{
    auto* m = std::get_if<ColorMatrixFilter>(&filter);
    if (!m)
        return std::nullopt;
    ValueList items;
    for (float v : m->matrix)
        items.push_back(static_cast<double>(v));
    return std::vector<Value> { Value(in.newArray(std::move(items))) };
}

}

const FilterClass& colorMatrixFilterClass()
{
    static const FilterClass c { &spec, install, toFilter, fromFilter };
    return c;
}

}
