#pragma once
// The parts of a drawing API gradient (beginGradientFill,
// lineGradientStyle) that both script engines read the same way, whatever
// their value types: the ratio of a stop, and the fill's kind, spread and
// interpolation from the type, spreadMethod, interpolationMethod and
// focalPointRatio arguments.

#include <velmora/swf/Shape.h>

#include <cstdint>
#include <string_view>

namespace velmora::swf {

// A stop's ratio, 0 to 255; NaN reads as 0.
std::uint8_t gradientRatio(double ratio);

// "linear" makes a linear gradient; anything else a radial one, focal when
// focalPointRatio is finite and not 0 (clamped to -1..1). "reflect" and
// "repeat" spread so, anything else pads; "linearRGB" interpolates in
// linear RGB.
void setGradientKind(FillStyle&, std::string_view type, std::string_view spreadMethod,
    std::string_view interpolationMethod, double focalPointRatio);

}
