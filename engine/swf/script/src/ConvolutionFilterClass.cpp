// flash.filters.ConvolutionFilter(matrixX, matrixY, matrix, divisor, bias, preserveAlpha, clamp,
// color, alpha).

#include "FilterClass.h"

namespace velmora::swf::script {

namespace {

constexpr FilterField fields[] = {
    FilterField { "matrixX", FieldKind::Integer, 0, 0, 15 },
    FilterField { "matrixY", FieldKind::Integer, 0, 0, 15 },
    FilterField { "matrix", FieldKind::Any },
    FilterField { "divisor", FieldKind::Number, 1, -1e15, 1e15 },
    FilterField { "bias", FieldKind::Number, 0, -1e15, 1e15 },
    FilterField { "preserveAlpha", FieldKind::Boolean, 1 },
    FilterField { "clamp", FieldKind::Boolean, 1 },
    FilterField { "color", FieldKind::Color, 0 },
    FilterField { "alpha", FieldKind::Number, 0, 0, 1 },
};

constexpr FilterSpec spec { "ConvolutionFilter", fields };

void install(Interpreter& in) { installFilterClass<spec>(in, std::make_index_sequence<9>()); }

}

const FilterClass& convolutionFilterClass()
{
    static const FilterClass c { &spec, install, nullptr, nullptr };
    return c;
}

}
