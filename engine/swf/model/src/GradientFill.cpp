/*
 * Translates gradient options given as text into the kind, type code and gradient fields of a
 * fill. Unrecognised names fall back to padding and to a radial gradient.
 */
#include <velmora/swf/GradientFill.h>

#include <algorithm>
#include <cmath>

namespace velmora::swf {

std::uint8_t gradientRatio(double ratio)
{
    // std::clamp would let NaN through to the integer cast, so it is mapped to 0 first. Fractions
    // are cut off: 127.9 becomes 127.
    return static_cast<std::uint8_t>(std::isnan(ratio) ? 0 : std::clamp(ratio, 0.0, 255.0));
}

void setGradientKind(FillStyle& fill, std::string_view type, std::string_view spreadMethod,
    std::string_view interpolationMethod, double focalPointRatio)
{
    fill.gradient.spread = spreadMethod == "reflect" ? SpreadMode::Reflect
        : spreadMethod == "repeat"                   ? SpreadMode::Repeat
                                                     : SpreadMode::Pad;
    // Any other name leaves the interpolation already in the fill.
    if (interpolationMethod == "linearRGB")
        fill.gradient.interpolation = InterpolationMode::LinearRgb;
    if (type == "linear") {
        fill.kind = FillKind::LinearGradient;
        fill.typeCode = 0x10;
    } else if (std::isfinite(focalPointRatio) && focalPointRatio != 0) {
        fill.kind = FillKind::FocalRadialGradient;
        fill.typeCode = 0x13;
        fill.gradient.focalPoint = std::clamp(focalPointRatio, -1.0, 1.0);
    } else {
        fill.kind = FillKind::RadialGradient;
        fill.typeCode = 0x12;
    }
}

}
