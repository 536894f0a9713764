#pragma once
// Geometry and colour records shared by shapes, placements and text.
// Coordinates are in twips (1/20 pixel).

#include <velmora/swf/Rect.h>

#include <cstdint>

namespace velmora::swf {

using CharacterId = std::uint16_t;
using Depth = std::uint16_t;

struct Rgba {
    std::uint8_t r { 0 };
    std::uint8_t g { 0 };
    std::uint8_t b { 0 };
    std::uint8_t a { 255 };
    bool operator==(const Rgba&) const = default;
};

struct Point {
    std::int32_t x { 0 };
    std::int32_t y { 0 };
    bool operator==(const Point&) const = default;
};

// The MATRIX record. Scale and skew are 16.16 fixed point in the file and
// kept as doubles here; the translation is in twips.
//   x' = x * scaleX + y * rotateSkew1 + translateX
//   y' = x * rotateSkew0 + y * scaleY + translateY
struct Matrix {
    double scaleX { 1 };
    double rotateSkew0 { 0 };
    double rotateSkew1 { 0 };
    double scaleY { 1 };
    double translateX { 0 };
    double translateY { 0 };

    bool operator==(const Matrix&) const = default;

    struct Transformed {
        double x;
        double y;
    };
    Transformed apply(double x, double y) const
    {
        return { x * scaleX + y * rotateSkew1 + translateX, x * rotateSkew0 + y * scaleY + translateY };
    }
};

// Returns parent * child: the child's coordinates mapped through the child
// matrix first, then the parent's.
Matrix concatenate(const Matrix& parent, const Matrix& child);
// The inverse, or the identity when the matrix is singular.
Matrix invert(const Matrix&);

// The CXFORMWITHALPHA record: each channel becomes
// clamp(channel * mult + add), with mult 1.0 = 256/256 in the file and add in
// 0..255 units.
struct ColorTransform {
    double redMult { 1 };
    double greenMult { 1 };
    double blueMult { 1 };
    double alphaMult { 1 };
    double redAdd { 0 };
    double greenAdd { 0 };
    double blueAdd { 0 };
    double alphaAdd { 0 };

    bool operator==(const ColorTransform&) const = default;
    bool isIdentity() const { return *this == ColorTransform {}; }
    Rgba apply(Rgba) const;
};

// parent applied after child.
ColorTransform concatenate(const ColorTransform& parent, const ColorTransform& child);

}
