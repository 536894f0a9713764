#pragma once
// A shape that a script draws at run time (the movie clip drawing methods),
// kept as the same records a DefineShape holds, so that it is drawn, bounded
// and hit like any shape.
//
// Every fill or line style change starts a new set of styles: what is drawn
// later lies above what was drawn before, and inside one set the fill lies
// below its outline.

#include <velmora/swf/Shape.h>

#include <cstddef>
#include <cstdint>
#include <optional>

namespace velmora::swf {

class Drawing {
public:
    Drawing();

    const Shape& shape() const { return m_shape; }
    // Changes with every edit, and is never the same for two drawings: a
    // renderer may cache what it built from a drawing by this number.
    std::uint64_t revision() const { return m_revision; }
    bool empty() const { return m_shape.records.empty(); }
    // Bounds of the edges, widened by half of each line's width; an empty
    // drawing has none.
    std::optional<Rect> bounds() const { return m_bounds; }

    // A new fill from the pen's position; a fill still open is closed first.
    void beginFill(const FillStyle&);
    // Closes the open fill with a straight edge back to where it began.
    void endFill();
    // A line style for the edges that follow; none stops outlining.
    void lineStyle(std::optional<LineStyle>);
    // Paints the current line style's stroke with a fill (gradient lines).
    void lineFill(const FillStyle&);
    void moveTo(double x, double y); // twips
    void lineTo(double x, double y);
    void curveTo(double controlX, double controlY, double x, double y);
    void clear();

    // A drawing that holds too many edges ignores further ones.
    static constexpr std::size_t maxRecords = 200000;

private:
    void newStyles();
    void closeSubpath();
    void include(Point, double halfWidth);
    Point clamp(double x, double y) const;
    void touch();

    Shape m_shape;
    std::optional<Rect> m_bounds;
    std::optional<FillStyle> m_fill;
    std::optional<LineStyle> m_line;
    Point m_pen;
    Point m_fillStart;
    // The open fill has edges that may need closing.
    bool m_fillOpen { false };
    std::uint64_t m_revision { 0 };
};

}
