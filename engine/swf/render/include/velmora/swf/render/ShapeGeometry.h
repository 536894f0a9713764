#pragma once
// Turns a shape's edge records into paths that cairo can fill.
//
// The file describes each edge with the fill style on its left (fillStyle0)
// and on its right (fillStyle1), walking along the edge. Filling each style's
// region therefore needs every edge that borders it, oriented consistently:
// edges where the style is fillStyle1 are taken as they are, edges where it is
// fillStyle0 are reversed, and the edges of each style are then chained into
// closed contours. Lines are kept per line style as runs of connected edges.
// Each time the records bring new style arrays a new group begins; groups
// draw in order, and inside a group all fills draw before all lines.

#include <velmora/swf/Shape.h>

#include <cstddef>
#include <vector>

namespace velmora::swf::render {

// A straight or quadratic edge in shape coordinates (twips).
struct Segment {
    Point from;
    Point control; // only for curves
    Point to;
    bool curved { false };
};

struct Contour {
    std::vector<Segment> segments;
    bool closed() const { return !segments.empty() && segments.front().from == segments.back().to; }
};

struct StyledPath {
    std::size_t styleIndex { 0 }; // 0-based into the group's fills or lines
    std::vector<Contour> contours;
};

struct StyleGroup {
    StyleArrays styles;
    std::vector<StyledPath> fills; // in style order
    std::vector<StyledPath> lines; // in style order
};

enum class FillRule { EvenOdd, NonZero };

struct ShapeGeometry {
    std::vector<StyleGroup> groups;
    FillRule rule { FillRule::EvenOdd };
    std::size_t segmentCount { 0 };
};

// Edges beyond this many are dropped: a bound on the work that one hostile
// shape can ask of the rasteriser.
constexpr std::size_t kMaxSegmentsPerShape = 500000;

ShapeGeometry buildGeometry(const std::vector<ShapeRecord>& records, const StyleArrays& initialStyles, FillRule rule);
ShapeGeometry buildGeometry(const Shape& shape);

// Chains oriented edges into contours, each closed where the edges allow.
std::vector<Contour> joinContours(std::vector<Segment> edges);

}
