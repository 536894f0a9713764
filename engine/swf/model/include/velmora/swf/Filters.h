/*
 * Describes how an object is blended and filtered, as plain values with one struct for each kind
 * of filter. The Filter variant joins the structs so that one list can mix kinds in order, and
 * consumers pick their path by the alternative held. Nothing here applies an effect. Equality
 * compares the alternative first and then its members.
 */
#pragma once
// Blend modes and the bitmap filters of PlaceObject3 and DefineButton2.

#include <velmora/swf/Geometry.h>
#include <velmora/swf/Shape.h>

#include <array>
#include <cstdint>
#include <variant>
#include <vector>

namespace velmora::swf {

// There is no enumerator for 0, so a reader has to turn it into Normal before casting the file's
// byte.
enum class BlendMode : std::uint8_t {
    Normal = 1, // 0 in the file also means Normal
    Layer = 2,
    Multiply = 3,
    Screen = 4,
    Lighten = 5,
    Darken = 6,
    Difference = 7,
    Add = 8,
    Subtract = 9,
    Invert = 10,
    Alpha = 11,
    Erase = 12,
    Overlay = 13,
    HardLight = 14,
};

struct DropShadowFilter {
    Rgba color;
    // Already converted from fixed point: a stored 0x00018000 is 1.5 here.
    double blurX { 0 }, blurY { 0 }; // 16.16
    double angle { 0 }; // radians
    double distance { 0 };
    double strength { 0 }; // 8.8
    bool inner { false }, knockout { false }, compositeSource { false };
    std::uint8_t passes { 1 };

    // Compares doubles exactly, without a tolerance, so a tiny change in angle makes two filters
    // differ.
    bool operator==(const DropShadowFilter&) const = default;
};

struct BlurFilter {
    double blurX { 0 }, blurY { 0 };
    std::uint8_t passes { 1 };

    bool operator==(const BlurFilter&) const = default;
};

struct GlowFilter {
    Rgba color;
    double blurX { 0 }, blurY { 0 };
    double strength { 0 };
    bool inner { false }, knockout { false }, compositeSource { false };
    std::uint8_t passes { 1 };

    bool operator==(const GlowFilter&) const = default;
};

struct BevelFilter {
    Rgba shadowColor;
    Rgba highlightColor;
    double blurX { 0 }, blurY { 0 };
    double angle { 0 };
    double distance { 0 };
    double strength { 0 };
    bool inner { false }, knockout { false }, compositeSource { false }, onTop { false };
    std::uint8_t passes { 1 };

    bool operator==(const BevelFilter&) const = default;
};

// Gradient glow and gradient bevel share their layout.
struct GradientFilter {
    // Both kinds are the same variant alternative, so code that finds a GradientFilter must still
    // check this; it also keeps a glow and a bevel with equal numbers unequal.
    enum class Kind : std::uint8_t { Glow, Bevel } kind { Kind::Glow };
    std::vector<GradientStop> stops;
    double blurX { 0 }, blurY { 0 };
    double angle { 0 };
    double distance { 0 };
    double strength { 0 };
    bool inner { false }, knockout { false }, compositeSource { false }, onTop { false };
    std::uint8_t passes { 1 };

    bool operator==(const GradientFilter&) const = default;
};

struct ConvolutionFilter {
    std::uint8_t matrixX { 0 }, matrixY { 0 };
    float divisor { 1 }, bias { 0 };
    // Column x of row y is at y * matrixX + x: in a 3 by 3 matrix, column 2 of row 1 is element 5.
    std::vector<float> matrix; // matrixX * matrixY values, row by row
    Rgba defaultColor;
    bool clamp { false }, preserveAlpha { false };

    bool operator==(const ConvolutionFilter&) const = default;
};

struct ColorMatrixFilter {
    // Starts as all zeros, which is not the identity, so a filter meant to leave colours alone
    // must be filled in.
    std::array<float, 20> matrix {};

    bool operator==(const ColorMatrixFilter&) const = default;
};

using Filter = std::variant<DropShadowFilter, BlurFilter, GlowFilter, BevelFilter, GradientFilter, ConvolutionFilter,
    ColorMatrixFilter>;

}
