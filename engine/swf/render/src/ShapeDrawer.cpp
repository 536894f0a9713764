#include <velmora/swf/render/ShapeDrawer.h>

#include <algorithm>
#include <cmath>

namespace velmora::swf::render {

namespace {

cairo_line_cap_t capFor(CapStyle cap)
{
    switch (cap) {
    case CapStyle::None: return CAIRO_LINE_CAP_BUTT;
    case CapStyle::Square: return CAIRO_LINE_CAP_SQUARE;
    case CapStyle::Round: break;
    }
    return CAIRO_LINE_CAP_ROUND;
}

cairo_line_join_t joinFor(JoinStyle join)
{
    switch (join) {
    case JoinStyle::Bevel: return CAIRO_LINE_JOIN_BEVEL;
    case JoinStyle::Miter: return CAIRO_LINE_JOIN_MITER;
    case JoinStyle::Round: break;
    }
    return CAIRO_LINE_JOIN_ROUND;
}

void drawFill(const StyledPath& path, const StyleGroup& group, const cairo_matrix_t& deviceFromShape,
    const ColorTransform& transform, FillRule rule, DrawContext& context)
{
    cairo_t* cr = context.cr;
    if (path.styleIndex >= group.styles.fills.size())
        return;
    CairoPattern pattern;
    if (context.mode == DrawMode::Normal) {
        pattern = makeFillPattern(group.styles.fills[path.styleIndex], transform, *context.bitmaps, context.quality);
        if (!pattern)
            return;
    }
    cairo_set_matrix(cr, &deviceFromShape);
    cairo_new_path(cr);
    for (const Contour& contour : path.contours)
        appendContour(cr, contour, true);
    cairo_set_fill_rule(cr, rule == FillRule::NonZero ? CAIRO_FILL_RULE_WINDING : CAIRO_FILL_RULE_EVEN_ODD);
    if (pattern)
        cairo_set_source(cr, pattern.get());
    else
        cairo_set_source_rgba(cr, 0, 0, 0, 1);
    cairo_fill(cr);
}

void drawLine(const StyledPath& path, const StyleGroup& group, const cairo_matrix_t& deviceFromShape,
    const ColorTransform& transform, DrawContext& context)
{
    cairo_t* cr = context.cr;
    if (path.styleIndex >= group.styles.lines.size())
        return;
    const LineStyle& style = group.styles.lines[path.styleIndex];
    cairo_set_matrix(cr, &deviceFromShape);
    // The source is locked to the user space in force when it is set, so a
    // gradient or bitmap line keeps the shape's coordinates.
    CairoPattern pattern;
    if (context.mode == DrawMode::Mask)
        cairo_set_source_rgba(cr, 0, 0, 0, 1);
    else if (style.fill) {
        pattern = makeFillPattern(*style.fill, transform, *context.bitmaps, context.quality);
        if (!pattern)
            return;
        cairo_set_source(cr, pattern.get());
    } else {
        setSourceColor(cr, transformColor(style.color, transform));
    }
    cairo_new_path(cr);
    for (const Contour& contour : path.contours)
        appendContour(cr, contour, contour.closed() && !style.noClose);

    // The path is kept in device space; stroke it there with a round pen of
    // the device width. Widths scale with the shape unless the style says
    // otherwise, and never fall below one pixel (hairlines).
    // A stroke that keeps its width under horizontal scaling (noHScale)
    // still follows the vertical scale, and the other way round.
    const cairo_matrix_t& m = deviceFromShape;
    double horizontal = std::hypot(m.xx, m.yx), vertical = std::hypot(m.xy, m.yy);
    double scale = std::sqrt(std::fabs(m.xx * m.yy - m.xy * m.yx));
    if (style.noHScale && style.noVScale)
        scale = context.stageScale;
    else if (style.noHScale)
        scale = std::min(scale, vertical);
    else if (style.noVScale)
        scale = std::min(scale, horizontal);
    double width = style.width * scale;
    width = std::max(width, 1.0);
    cairo_identity_matrix(cr);
    cairo_set_line_width(cr, width);
    cairo_set_line_cap(cr, capFor(style.startCap));
    cairo_set_line_join(cr, joinFor(style.join));
    cairo_set_miter_limit(cr, std::max(1.0, style.miterLimit));
    cairo_stroke(cr);
}

}

bool isInvertible(const cairo_matrix_t& m)
{
    double det = m.xx * m.yy - m.xy * m.yx;
    return std::isfinite(det) && std::fabs(det) > 1e-12 && std::isfinite(m.x0) && std::isfinite(m.y0);
}

void appendContour(cairo_t* cr, const Contour& contour, bool close)
{
    if (contour.segments.empty())
        return;
    const Point& start = contour.segments.front().from;
    cairo_move_to(cr, start.x, start.y);
    for (const Segment& s : contour.segments) {
        if (!s.curved) {
            cairo_line_to(cr, s.to.x, s.to.y);
            continue;
        }
        // Quadratic to cubic: control points two thirds of the way from
        // each end to the quadratic control point.
        double x0 = s.from.x, y0 = s.from.y;
        double c1x = x0 + 2.0 / 3.0 * (s.control.x - x0), c1y = y0 + 2.0 / 3.0 * (s.control.y - y0);
        double c2x = s.to.x + 2.0 / 3.0 * (s.control.x - s.to.x), c2y = s.to.y + 2.0 / 3.0 * (s.control.y - s.to.y);
        cairo_curve_to(cr, c1x, c1y, c2x, c2y, s.to.x, s.to.y);
    }
    if (close)
        cairo_close_path(cr);
}

void drawGeometry(const ShapeGeometry& geometry, const cairo_matrix_t& deviceFromShape, const ColorTransform& transform,
    DrawContext& context)
{
    if (!isInvertible(deviceFromShape))
        return;
    cairo_t* cr = context.cr;
    CairoStateGuard guard(cr);
    cairo_set_antialias(cr, context.quality == Quality::High ? CAIRO_ANTIALIAS_GRAY : CAIRO_ANTIALIAS_NONE);
    for (const StyleGroup& group : geometry.groups) {
        for (const StyledPath& fill : group.fills)
            drawFill(fill, group, deviceFromShape, transform, geometry.rule, context);
        for (const StyledPath& line : group.lines)
            drawLine(line, group, deviceFromShape, transform, context);
    }
}

}
