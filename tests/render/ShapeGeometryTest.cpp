// Edge lists to fill contours: each style's region must come out as closed
// contours whatever side of the edges the style was on, and lines keep their
// runs.

#include <velmora/swf/render/ShapeGeometry.h>

#include <gtest/gtest.h>

using namespace velmora::swf;
using namespace velmora::swf::render;

namespace {

StyleChangeRecord change(std::optional<Point> move, std::optional<uint32_t> f0, std::optional<uint32_t> f1,
    std::optional<uint32_t> line = std::nullopt)
{
    StyleChangeRecord r;
    r.moveTo = move;
    r.fillStyle0 = f0;
    r.fillStyle1 = f1;
    r.lineStyle = line;
    return r;
}

StyleArrays styles(std::size_t fills, std::size_t lines)
{
    StyleArrays s;
    s.fills.resize(fills);
    s.lines.resize(lines);
    return s;
}

bool chained(const Contour& c)
{
    for (std::size_t i = 1; i < c.segments.size(); ++i) {
        if (!(c.segments[i - 1].to == c.segments[i].from))
            return false;
    }
    return true;
}

}

TEST(ShapeGeometry, SharedEdgeClosesBothNeighbouringFills)
{
    // Two squares side by side sharing the edge x=10: fill 1 on the left
    // square, fill 2 on the right; the shared edge is drawn once with fill 1
    // on one side and fill 2 on the other. Edges are listed out of order.
    std::vector<ShapeRecord> records {
        change(Point { 10, 0 }, 2u, 1u), StraightEdgeRecord { { 10, 10 } }, // shared, walking down
        change(Point { 0, 0 }, 0u, 1u), StraightEdgeRecord { { 10, 0 } }, // top of left (fill on the right side)
        change(Point { 10, 10 }, 0u, 1u), StraightEdgeRecord { { 0, 10 } }, StraightEdgeRecord { { 0, 0 } },
        // The right square walked the other way round, so its fill is on
        // the left of its edges.
        change(Point { 10, 10 }, 2u, 0u), CurvedEdgeRecord { { 15, 15 }, { 20, 10 } }, StraightEdgeRecord { { 20, 0 } },
        StraightEdgeRecord { { 10, 0 } },
    };
    ShapeGeometry g = buildGeometry(records, styles(2, 0), FillRule::EvenOdd);
    ASSERT_EQ(g.groups.size(), 1u);
    ASSERT_EQ(g.groups[0].fills.size(), 2u);
    for (const StyledPath& fill : g.groups[0].fills) {
        ASSERT_EQ(fill.contours.size(), 1u) << "style " << fill.styleIndex;
        EXPECT_TRUE(fill.contours[0].closed());
        EXPECT_TRUE(chained(fill.contours[0]));
        EXPECT_EQ(fill.contours[0].segments.size(), 4u);
    }
    // The curve joins the right square reversed: control point kept.
    bool sawCurve = false;
    for (const Segment& s : g.groups[0].fills[1].contours[0].segments) {
        if (s.curved) {
            sawCurve = true;
            EXPECT_EQ(s.control, (Point { 15, 15 }));
            EXPECT_EQ(s.from, (Point { 20, 10 }));
            EXPECT_EQ(s.to, (Point { 10, 10 }));
        }
    }
    EXPECT_TRUE(sawCurve);
}

TEST(ShapeGeometry, NewStylesStartAGroupAndLinesKeepTheirRuns)
{
    StyleChangeRecord restyle = change(Point { 0, 0 }, std::nullopt, std::nullopt, 1u);
    restyle.newStyles = std::make_shared<const StyleArrays>(styles(0, 1));
    std::vector<ShapeRecord> records {
        change(Point { 0, 0 }, std::nullopt, std::nullopt, 1u),
        StraightEdgeRecord { { 5, 0 } },
        StraightEdgeRecord { { 5, 5 } },
        change(Point { 9, 9 }, std::nullopt, std::nullopt, std::nullopt), // moves: a new run
        StraightEdgeRecord { { 9, 0 } },
        restyle,
        StraightEdgeRecord { { 1, 1 } },
        // Indices beyond the arrays are ignored, not trusted.
        change(std::nullopt, 7u, 9u, 4u),
        StraightEdgeRecord { { 2, 2 } },
    };
    ShapeGeometry g = buildGeometry(records, styles(0, 1), FillRule::NonZero);
    ASSERT_EQ(g.groups.size(), 2u);
    ASSERT_EQ(g.groups[0].lines.size(), 1u);
    EXPECT_EQ(g.groups[0].lines[0].contours.size(), 2u);
    EXPECT_EQ(g.groups[0].lines[0].contours[0].segments.size(), 2u);
    ASSERT_EQ(g.groups[1].lines.size(), 1u);
    EXPECT_EQ(g.groups[1].lines[0].contours[0].segments.size(), 1u);
    EXPECT_TRUE(g.groups[1].fills.empty());
}

TEST(ShapeGeometry, OpenOutlineStaysOpenAndNothingIsLost)
{
    std::vector<Segment> edges { { { 0, 0 }, {}, { 5, 0 } }, { { 5, 0 }, {}, { 5, 5 } }, { { 7, 7 }, {}, { 8, 8 } } };
    std::vector<Contour> contours = joinContours(edges);
    ASSERT_EQ(contours.size(), 2u);
    EXPECT_FALSE(contours[0].closed());
    EXPECT_EQ(contours[0].segments.size() + contours[1].segments.size(), 3u);
}
