#include <velmora/swf/Drawing.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <memory>

namespace velmora::swf {

namespace {

std::uint64_t nextRevision()
{
    static std::atomic<std::uint64_t> counter { 0 };
    return ++counter;
}

// Coordinates beyond this many twips are held at the edge: the edge records
// keep 32-bit points and the rasteriser works in doubles.
constexpr double maxCoordinate = 1 << 28;

}

Drawing::Drawing()
    : m_revision(nextRevision())
{
}

void Drawing::touch() { m_revision = nextRevision(); }

Point Drawing::clamp(double x, double y) const
{
    auto one = [](double v) {
        if (!std::isfinite(v))
            return 0;
        return static_cast<std::int32_t>(std::lround(std::clamp(v, -maxCoordinate, maxCoordinate)));
    };
    return Point { one(x), one(y) };
}

void Drawing::include(Point p, double halfWidth)
{
    auto w = static_cast<std::int32_t>(std::ceil(halfWidth));
    Rect r { p.x - w, p.x + w, p.y - w, p.y + w };
    if (!m_bounds)
        m_bounds = r;
    m_bounds->xMin = std::min(m_bounds->xMin, r.xMin);
    m_bounds->xMax = std::max(m_bounds->xMax, r.xMax);
    m_bounds->yMin = std::min(m_bounds->yMin, r.yMin);
    m_bounds->yMax = std::max(m_bounds->yMax, r.yMax);
    m_shape.bounds = *m_bounds;
    m_shape.edgeBounds = *m_bounds;
}

// One fill and one line per set: the edges that follow use index 1 of each
// (0 where there is none).
void Drawing::newStyles()
{
    if (m_shape.records.size() >= maxRecords)
        return;
    auto styles = std::make_shared<StyleArrays>();
    if (m_fill)
        styles->fills.push_back(*m_fill);
    if (m_line)
        styles->lines.push_back(*m_line);
    StyleChangeRecord change;
    change.newStyles = styles;
    change.fillStyle0 = 0;
    change.fillStyle1 = m_fill ? 1 : 0;
    change.lineStyle = m_line ? 1 : 0;
    change.moveTo = m_pen;
    m_shape.records.push_back(std::move(change));
    touch();
}

void Drawing::beginFill(const FillStyle& fill)
{
    endFill();
    m_fill = fill;
    m_fillStart = m_pen;
    newStyles();
}

// A fill's outline closes with a straight edge back to where it began; that
// edge is not outlined.
void Drawing::closeSubpath()
{
    if (m_fill && m_fillOpen && !(m_pen == m_fillStart) && m_shape.records.size() + 3 <= maxRecords) {
        if (m_line) {
            StyleChangeRecord off;
            off.lineStyle = 0;
            m_shape.records.push_back(std::move(off));
        }
        m_shape.records.push_back(StraightEdgeRecord { m_fillStart });
        if (m_line) {
            StyleChangeRecord on;
            on.lineStyle = 1;
            m_shape.records.push_back(std::move(on));
        }
        m_pen = m_fillStart;
        touch();
    }
    m_fillOpen = false;
}

void Drawing::endFill()
{
    closeSubpath();
    if (m_fill) {
        m_fill.reset();
        newStyles();
    }
}

void Drawing::lineStyle(std::optional<LineStyle> line)
{
    m_line = std::move(line);
    newStyles();
}

void Drawing::lineFill(const FillStyle& fill)
{
    if (!m_line)
        return;
    m_line->fill = fill;
    newStyles();
}

// Inside a fill the pen starts another outline of the same fill (where two
// overlap, they leave a hole).
void Drawing::moveTo(double x, double y)
{
    closeSubpath();
    m_pen = clamp(x, y);
    m_fillStart = m_pen;
    if (m_shape.records.size() >= maxRecords)
        return;
    StyleChangeRecord move;
    move.moveTo = m_pen;
    m_shape.records.push_back(std::move(move));
    touch();
}

void Drawing::lineTo(double x, double y)
{
    Point to = clamp(x, y);
    if (m_shape.records.size() >= maxRecords)
        return;
    if (m_shape.records.empty())
        newStyles();
    double half = m_line ? m_line->width / 2.0 : 0;
    include(m_pen, half);
    include(to, half);
    m_shape.records.push_back(StraightEdgeRecord { to });
    m_pen = to;
    m_fillOpen = m_fill.has_value();
    touch();
}

void Drawing::curveTo(double controlX, double controlY, double x, double y)
{
    Point control = clamp(controlX, controlY);
    Point to = clamp(x, y);
    if (m_shape.records.size() >= maxRecords)
        return;
    if (m_shape.records.empty())
        newStyles();
    double half = m_line ? m_line->width / 2.0 : 0;
    include(m_pen, half);
    include(to, half);
    // The curve stays inside the hull of its points; its extreme along each
    // axis is where the derivative is zero.
    auto extreme = [](double a, double c, double b) -> std::optional<double> {
        double d = a - 2 * c + b;
        if (d == 0)
            return std::nullopt;
        double t = (a - c) / d;
        if (t <= 0 || t >= 1)
            return std::nullopt;
        return (1 - t) * (1 - t) * a + 2 * (1 - t) * t * c + t * t * b;
    };
    if (auto ex = extreme(m_pen.x, control.x, to.x))
        include(Point { static_cast<std::int32_t>(std::lround(*ex)), to.y }, half);
    if (auto ey = extreme(m_pen.y, control.y, to.y))
        include(Point { to.x, static_cast<std::int32_t>(std::lround(*ey)) }, half);
    m_shape.records.push_back(CurvedEdgeRecord { control, to });
    m_pen = to;
    m_fillOpen = m_fill.has_value();
    touch();
}

void Drawing::clear()
{
    m_shape = Shape {};
    m_bounds.reset();
    m_fill.reset();
    m_line.reset();
    m_pen = Point {};
    m_fillStart = Point {};
    m_fillOpen = false;
    touch();
}

}
