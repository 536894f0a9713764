/*
 * Turns a shape's records, a stream of style changes and edges drawn by a moving pen, into
 * contours grouped by the style that paints them. buildGeometry hands each edge to a GroupBuilder,
 * which files it under its fill and line styles. When new style arrays arrive or the records end,
 * the gathered edges become one StyleGroup.
 */
#include <velmora/swf/render/ShapeGeometry.h>

#include <algorithm>
#include <map>

namespace velmora::swf::render {

namespace {

// Orders points by x, then y, for use as map keys; only exactly equal coordinates count as the
// same point.
struct PointLess {
    bool operator()(const Point& a, const Point& b) const { return a.x != b.x ? a.x < b.x : a.y < b.y; }
};

// A quadratic curve walked backwards keeps its control point, so only the ends swap.
Segment reversed(const Segment& s) { return { s.to, s.control, s.from, s.curved }; }

// Collects the edges of one style group before they are chained.
struct GroupBuilder {
    // Must stay declared before the edge lists: members initialise in declaration order, and the
    // lists take their sizes from it.
    StyleArrays styles;
    std::vector<std::vector<Segment>> fillEdges;
    std::vector<std::vector<Segment>> lineEdges;

    explicit GroupBuilder(StyleArrays s)
        : styles(std::move(s))
        , fillEdges(styles.fills.size())
        , lineEdges(styles.lines.size())
    {
    }

    void addEdge(const Segment& segment, uint32_t fill0, uint32_t fill1, uint32_t line)
    {
        // Style numbers count from 1, with 0 for none, so style 3 goes to slot 2; a number past
        // the array is ignored. The fill0 copy is reversed so that a fill's edges all run the same
        // way round it and can be linked end to start.
        if (fill1 > 0 && fill1 <= fillEdges.size())
            fillEdges[fill1 - 1].push_back(segment);
        if (fill0 > 0 && fill0 <= fillEdges.size())
            fillEdges[fill0 - 1].push_back(reversed(segment));
        if (line > 0 && line <= lineEdges.size())
            lineEdges[line - 1].push_back(segment);
    }

    bool empty() const
    {
        auto none = [](const auto& lists) {
            return std::all_of(lists.begin(), lists.end(), [](const auto& l) { return l.empty(); });
        };
        return none(fillEdges) && none(lineEdges);
    }

    // Moves the edges and styles out, so the builder must be replaced before more edges are added.
    // Unused styles get no path, hence the stored index i into the full style array.
    StyleGroup finish()
    {
        StyleGroup group;
        for (std::size_t i = 0; i < fillEdges.size(); ++i) {
            if (!fillEdges[i].empty())
                group.fills.push_back({ i, joinContours(std::move(fillEdges[i])) });
        }
        for (std::size_t i = 0; i < lineEdges.size(); ++i) {
            if (lineEdges[i].empty())
                continue;
            // Lines keep the drawing order: a run continues while each edge
            // starts where the previous one ended.
            StyledPath path { i, {} };
            for (const Segment& s : lineEdges[i]) {
                if (path.contours.empty() || path.contours.back().segments.back().to != s.from)
                    path.contours.emplace_back();
                path.contours.back().segments.push_back(s);
            }
            group.lines.push_back(std::move(path));
        }
        group.styles = std::move(styles);
        return group;
    }
};

}

// Starts a contour at the first unused edge and follows matching end points until it returns to
// the start or nothing fits. Edges A-B, C-A, B-C become the loop A-B, B-C, C-A. A chain that runs
// out stays open.
std::vector<Contour> joinContours(std::vector<Segment> edges)
{
    std::vector<Contour> contours;
    // For each start point, the edges that begin there, in original order.
    std::map<Point, std::vector<std::size_t>, PointLess> starts;
    for (std::size_t i = 0; i < edges.size(); ++i)
        starts[edges[i].from].push_back(i);
    std::map<Point, std::size_t, PointLess> nextUnused;
    std::vector<bool> used(edges.size(), false);

    auto takeFrom = [&](const Point& p) -> std::ptrdiff_t {
        auto it = starts.find(p);
        if (it == starts.end())
            return -1;
        // The cursor remembers how much of this point's list is used up. A used edge stays used,
        // so it only moves forward. The caller must mark the returned edge as used.
        std::size_t& cursor = nextUnused[p];
        while (cursor < it->second.size() && used[it->second[cursor]])
            ++cursor;
        if (cursor >= it->second.size())
            return -1;
        return std::ptrdiff_t(it->second[cursor]);
    };

    for (std::size_t i = 0; i < edges.size(); ++i) {
        if (used[i])
            continue;
        used[i] = true;
        Contour contour;
        contour.segments.push_back(edges[i]);
        const Point start = edges[i].from;
        Point at = edges[i].to;
        while (!(at == start)) {
            std::ptrdiff_t next = takeFrom(at);
            if (next < 0)
                break;
            used[std::size_t(next)] = true;
            contour.segments.push_back(edges[std::size_t(next)]);
            at = edges[std::size_t(next)].to;
        }
        contours.push_back(std::move(contour));
    }
    return contours;
}

ShapeGeometry buildGeometry(const std::vector<ShapeRecord>& records, const StyleArrays& initialStyles, FillRule rule)
{
    ShapeGeometry geometry;
    geometry.rule = rule;
    GroupBuilder builder(initialStyles);
    Point pen;
    uint32_t fill0 = 0, fill1 = 0, line = 0;
    for (const ShapeRecord& record : records) {
        if (const auto* change = std::get_if<StyleChangeRecord>(&record)) {
            if (change->newStyles) {
                if (!builder.empty())
                    geometry.groups.push_back(builder.finish());
                builder = GroupBuilder(*change->newStyles);
                // New style arrays reset the current styles unless the same
                // record selects new ones.
                fill0 = fill1 = line = 0;
            }
            if (change->fillStyle0)
                fill0 = *change->fillStyle0;
            if (change->fillStyle1)
                fill1 = *change->fillStyle1;
            if (change->lineStyle)
                line = *change->lineStyle;
            if (change->moveTo)
                pen = *change->moveTo;
            continue;
        }
        // Past the limit, edges are dropped and the pen stays where it is, but style changes are
        // still read.
        if (geometry.segmentCount >= kMaxSegmentsPerShape)
            continue;
        Segment segment;
        segment.from = pen;
        if (const auto* straight = std::get_if<StraightEdgeRecord>(&record)) {
            segment.to = straight->to;
        } else {
            const auto& curve = std::get<CurvedEdgeRecord>(record);
            segment.control = curve.control;
            segment.to = curve.anchor;
            segment.curved = true;
        }
        pen = segment.to;
        ++geometry.segmentCount;
        builder.addEdge(segment, fill0, fill1, line);
    }
    if (!builder.empty())
        geometry.groups.push_back(builder.finish());
    return geometry;
}

ShapeGeometry buildGeometry(const Shape& shape)
{
    return buildGeometry(shape.records, shape.styles, shape.usesFillWindingRule ? FillRule::NonZero : FillRule::EvenOdd);
}

}
