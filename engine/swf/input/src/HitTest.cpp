#include <velmora/swf/input/HitTest.h>

#include <velmora/swf/text/EditField.h>

#include <velmora/swf/MorphShape.h>
#include <velmora/swf/TimelineInstance.h>

#include <algorithm>
#include <cmath>

namespace velmora::swf::input {

namespace {

// Sprites in buttons in sprites... deeper than this answer nothing.
constexpr unsigned kMaxNesting = 64;
// A curve is tested as this many straight pieces.
constexpr int kCurvePieces = 8;
// Hair lines (width 0) still catch the mouse within one pixel.
constexpr double kMinHalfStroke = 10;
// On reaching this many, hitsDrawing empties the whole cache instead of choosing entries to evict;
// what is still in use gets rebuilt on its next test.
constexpr std::size_t kMaxCachedDrawings = 1024;

// All four edges count as inside, so a rectangle of zero width or height can still be hit.
bool contains(const Rect& r, HitPoint p) { return p.x >= r.xMin && p.x <= r.xMax && p.y >= r.yMin && p.y <= r.yMax; }

// An empty optional stands for nothing so far, not for a rectangle at the origin, which would
// wrongly pull the result towards 0, 0.
Rect unite(const std::optional<Rect>& a, const Rect& b)
{
    if (!a)
        return b;
    return Rect { std::min(a->xMin, b.xMin), std::max(a->xMax, b.xMax), std::min(a->yMin, b.yMin), std::max(a->yMax, b.yMax) };
}

// Point at t (0 to 1) on a line or quadratic curve. Halfway along a curve the weights are a
// quarter of each end and half of the control point.
HitPoint along(const render::Segment& s, double t)
{
    if (!s.curved)
        return { s.from.x + (s.to.x - s.from.x) * t, s.from.y + (s.to.y - s.from.y) * t };
    double u = 1 - t;
    return { u * u * s.from.x + 2 * u * t * s.control.x + t * t * s.to.x,
        u * u * s.from.y + 2 * u * t * s.control.y + t * t * s.to.y };
}

// Calls each(a, b) for consecutive straight pieces. Every piece starts where the last one ended,
// and at t = 1 the curve formula gives the end point itself, so a closed contour stays closed, as
// winding needs.
template<typename Each>
void forEachPiece(const render::Segment& s, Each&& each)
{
    if (!s.curved) {
        each(HitPoint { double(s.from.x), double(s.from.y) }, HitPoint { double(s.to.x), double(s.to.y) });
        return;
    }
    HitPoint a { double(s.from.x), double(s.from.y) };
    for (int i = 1; i <= kCurvePieces; ++i) {
        HitPoint b = along(s, double(i) / kCurvePieces);
        each(a, b);
        a = b;
    }
}

// The winding number of the contours around p, counting crossings of the
// horizontal ray to its right.
int winding(const std::vector<render::Contour>& contours, HitPoint p)
{
    int wind = 0;
    for (const auto& contour : contours)
        for (const auto& segment : contour.segments)
            forEachPiece(segment, [&](HitPoint a, HitPoint b) {
                // One end counts as on or above the ray, the other strictly below. A corner
                // exactly on the ray is thus counted once, not twice, and horizontal pieces are
                // skipped, which keeps the division below from dividing by zero.
                if ((a.y <= p.y) == (b.y <= p.y))
                    return;
                // Where the piece crosses the ray's height. From (0, 0) to (10, 20) with p = (2,
                // 10), x is 5, to the right of p, and y grows, so wind goes up by 1.
                double x = a.x + (p.y - a.y) / (b.y - a.y) * (b.x - a.x);
                if (x > p.x)
                    wind += b.y > a.y ? 1 : -1;
            });
    return wind;
}

double distanceToSegment(HitPoint p, HitPoint a, HitPoint b)
{
    double dx = b.x - a.x, dy = b.y - a.y;
    double length2 = dx * dx + dy * dy;
    // Projects p onto the line and clamps to the ends, so beyond an end the distance is to that
    // end point. A piece of zero length uses t = 0 and measures to its single point.
    double t = length2 > 0 ? std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / length2, 0.0, 1.0) : 0.0;
    return std::hypot(p.x - (a.x + t * dx), p.y - (a.y + t * dy));
}

bool nearContours(const std::vector<render::Contour>& contours, HitPoint p, double reach)
{
    for (const auto& contour : contours)
        for (const auto& segment : contour.segments) {
            // A return inside the callback leaves just the callback, so the result is carried out
            // in this flag.
            bool hit = false;
            forEachPiece(segment, [&](HitPoint a, HitPoint b) {
                if (!hit && distanceToSegment(p, a, b) <= reach)
                    hit = true;
            });
            if (hit)
                return true;
        }
    return false;
}

Rect bitmapRect(std::uint32_t width, std::uint32_t height)
{
    // 20 twips to a pixel: a bitmap 100 pixels wide covers 0 to 2000.
    return Rect { 0, static_cast<std::int32_t>(width * 20), 0, static_cast<std::int32_t>(height * 20) };
}

}

HitPoint toLocal(const Matrix& m, HitPoint p)
{
    auto local = invert(m).apply(p.x, p.y);
    return { local.x, local.y };
}

// Under rotation or skew any corner may become an extreme, so all four are mapped. Rounding goes
// outwards, to keep the integer rectangle from cutting off part of the area, and values are
// clamped to 2e9 because converting a double beyond the int32 range is undefined.
Rect transformRect(const Matrix& m, const Rect& r)
{
    auto a = m.apply(r.xMin, r.yMin);
    auto b = m.apply(r.xMax, r.yMin);
    auto c = m.apply(r.xMin, r.yMax);
    auto d = m.apply(r.xMax, r.yMax);
    auto lo = [](double p, double q, double s, double t) { return std::floor(std::min({ p, q, s, t })); };
    auto hi = [](double p, double q, double s, double t) { return std::ceil(std::max({ p, q, s, t })); };
    auto clampInt = [](double v) { return static_cast<std::int32_t>(std::clamp(v, -2e9, 2e9)); };
    return Rect { clampInt(lo(a.x, b.x, c.x, d.x)), clampInt(hi(a.x, b.x, c.x, d.x)), clampInt(lo(a.y, b.y, c.y, d.y)),
        clampInt(hi(a.y, b.y, c.y, d.y)) };
}

// unordered_map keeps references to its elements valid through later insertions, so the result
// survives other shapes being added.
const render::ShapeGeometry& HitTester::geometry(const Shape& shape)
{
    auto it = m_shapes.find(&shape);
    if (it == m_shapes.end())
        it = m_shapes.emplace(&shape, render::buildGeometry(shape)).first;
    return it->second;
}

bool HitTester::hitsShape(const Shape& shape, HitPoint p)
{
    // The bounds include the strokes: nothing outside them can hit.
    if (!contains(shape.bounds, p))
        return false;
    return hitsGeometry(geometry(shape), p);
}

bool HitTester::hitsDrawing(const Drawing& drawing, HitPoint p)
{
    auto bounds = drawing.bounds();
    if (!bounds || !contains(*bounds, p))
        return false;
    auto it = m_drawings.find(&drawing);
    // A changed revision means the script has drawn since the outline was built, so it is rebuilt
    // in the same slot.
    if (it == m_drawings.end() || it->second.first != drawing.revision()) {
        // Drawings come and go with their clips: keep the cache bounded.
        if (it == m_drawings.end() && m_drawings.size() >= kMaxCachedDrawings)
            m_drawings.clear();
        // Looked up afresh because the clear above may have run, and because a new drawing has no
        // entry yet.
        auto& slot = m_drawings[&drawing];
        slot = { drawing.revision(), render::buildGeometry(drawing.shape()) };
        return hitsGeometry(slot.second, p);
    }
    return hitsGeometry(it->second.second, p);
}

bool HitTester::hitsGeometry(const render::ShapeGeometry& g, HitPoint p)
{
    for (const auto& group : g.groups) {
        for (const auto& fill : group.fills) {
            int wind = winding(fill.contours, p);
            // Where two contours of the same direction overlap, wind is 2: a hit under NonZero, a
            // hole under the other rule, which wants an odd count.
            if (g.rule == render::FillRule::NonZero ? wind != 0 : (wind & 1) != 0)
                return true;
        }
        for (const auto& line : group.lines) {
            // A stroke reaches half its width to either side: 60 twips wide catches points up to
            // 30 away. A line whose style index is out of range is treated as width 0 and gets the
            // minimum reach.
            double width = line.styleIndex < group.styles.lines.size() ? group.styles.lines[line.styleIndex].width : 0;
            if (nearContours(line.contours, p, std::max(width / 2, kMinHalfStroke)))
                return true;
        }
    }
    return false;
}

// Stands in for a sprite that has no running timeline, such as one inside a button record.
// Placements of the first frame are applied to an empty list; a sprite without frames yields, and
// caches, an empty one.
const DisplayList& HitTester::firstFrameOf(const Sprite& sprite)
{
    auto it = m_staticSprites.find(&sprite);
    if (it != m_staticSprites.end())
        return it->second;
    DisplayList list;
    if (!sprite.timeline.frames.empty())
        for (const auto& tag : sprite.timeline.frames[0].tags)
            if (auto* place = std::get_if<PlaceObject>(&tag))
                applyPlace(list, *place, 0, &m_movie);
    return m_staticSprites.emplace(&sprite, std::move(list)).first->second;
}

bool HitTester::hitsCharacter(CharacterId id, const DisplayObject* object, HitPoint p, HitArea area, unsigned nesting)
{
    const Character* c = m_movie.character(id);
    if (nesting > kMaxNesting || (!c && !(object && (object->sprite || object->field || object->bitmap.pixels))))
        return false;
    if (area == HitArea::Bounds) {
        auto bounds = object ? boundsOf(*object, nesting) : characterBounds(id, nullptr, nesting);
        if (!bounds)
            return false;
        // boundsOf is in the parent's coordinates; map the point back out.
        HitPoint outer = p;
        if (object) {
            auto q = object->matrix.apply(p.x, p.y);
            outer = { q.x, q.y };
        }
        return contains(*bounds, outer);
    }
    if (object && object->field)
        return contains(object->field->bounds(), p);
    // Pixels that a script shows hit over their whole rectangle.
    if (object && object->bitmap.pixels)
        return contains(bitmapRect(object->bitmap.pixels->width, object->bitmap.pixels->height), p);
    if (object && object->sprite && !m_movie.get<Button>(id))
        return hitsTimeline(*object->sprite, p, area, nesting + 1);
    if (!c)
        return false;
    if (auto* shape = std::get_if<Shape>(c))
        return hitsShape(*shape, p);
    if (auto* morph = std::get_if<MorphShape>(c)) {
        Shape now = interpolate(*morph, object ? object->ratio : 0);
        return contains(now.bounds, p) && hitsShape(now, p);
    }
    if (auto* text = std::get_if<StaticText>(c))
        return contains(text->bounds, p);
    if (auto* edit = std::get_if<EditText>(c))
        return contains(edit->bounds, p);
    if (auto* bitmap = std::get_if<LosslessBitmap>(c))
        return contains(bitmapRect(bitmap->width, bitmap->height), p);
    if (auto* video = std::get_if<VideoStream>(c))
        return contains(bitmapRect(video->width, video->height), p);
    if (auto* button = std::get_if<Button>(c))
        return hitsButtonArea(*button, p, nesting + 1);
    if (auto* sprite = std::get_if<Sprite>(c)) {
        return hitsList(firstFrameOf(*sprite), p, area, nesting + 1);
    }
    return false;
}

bool HitTester::hitsTimeline(const TimelineInstance& t, HitPoint p, HitArea area, unsigned nesting)
{
    // The clip's own drawing is tried before its children; as any hit is enough, the order affects
    // cost, not the answer.
    if (const Drawing* drawing = t.drawing()) {
        if (area == HitArea::Bounds) {
            if (auto bounds = drawing->bounds(); bounds && contains(*bounds, p))
                return true;
        } else if (hitsDrawing(*drawing, p)) {
            return true;
        }
    }
    return hitsList(t.displayList(), p, area, nesting);
}

bool HitTester::hitsObject(const DisplayObject& object, HitPoint p, HitArea area, unsigned nesting)
{
    if (!object.visible && m_hidden == Hidden::Skipped)
        return false;
    HitPoint local = toLocal(object.matrix, p);
    // A scroll rectangle shows only its part, moved to the origin.
    if (const auto& r = object.scrollRect) {
        if (!contains(Rect { 0, r->width(), 0, r->height() }, local))
            return false;
        local = { local.x + r->xMin, local.y + r->yMin };
    }
    // Text fields answer by their rectangle, which scripts may change.
    if (object.field)
        return contains(object.field->bounds(), local);
    if (object.sprite && !m_movie.get<Button>(object.characterId) && area == HitArea::Shape)
        return hitsTimeline(*object.sprite, local, area, nesting + 1);
    return hitsCharacter(object.characterId, &object, local, area, nesting);
}

// Hit-state records are tested by shape, whatever the button currently shows, and a button without
// such records can never be hit.
bool HitTester::hitsButtonArea(const Button& button, HitPoint p, unsigned nesting)
{
    for (const auto& record : button.records) {
        if (!record.stateHitTest)
            continue;
        if (hitsCharacter(record.characterId, nullptr, toLocal(record.matrix, p), HitArea::Shape, nesting + 1))
            return true;
    }
    return false;
}

bool HitTester::hitsList(const DisplayList& list, HitPoint p, HitArea area, unsigned nesting)
{
    if (nesting > kMaxNesting)
        return false;
    // Masks in force, as (mask, last depth it covers).
    std::vector<std::pair<const DisplayObject*, Depth>> masks;
    for (const auto& [depth, object] : list) {
        // Relies on the list giving depths in ascending order: a mask whose range ended below this
        // depth cannot cover any later object either.
        while (!masks.empty() && masks.back().second < depth)
            masks.pop_back();
        // A mask is recorded and never tested as content, so a point on the mask alone is no hit.
        if (object.clipDepth > 0) {
            masks.emplace_back(&object, object.clipDepth);
            continue;
        }
        bool masked = false;
        // The range is checked again because popping stops at the first live mask. With masks
        // covering up to 10 and then up to 20, at depth 15 the first is still stored but must not
        // count. Masks are tested by shape even in Bounds mode, and through hitsCharacter, so a
        // mask's own visible flag plays no part.
        for (const auto& [mask, last] : masks)
            if (last >= depth && !hitsCharacter(mask->characterId, mask, toLocal(mask->matrix, p), HitArea::Shape, nesting))
                masked = true;
        if (!masked && hitsObject(object, p, area, nesting))
            return true;
    }
    return false;
}

std::optional<Rect> HitTester::characterBounds(CharacterId id, const DisplayObject* object, unsigned nesting)
{
    const Character* c = m_movie.character(id);
    if (nesting > kMaxNesting)
        return std::nullopt;
    if (object && object->field)
        return object->field->bounds();
    if (object && object->bitmap.pixels)
        return bitmapRect(object->bitmap.pixels->width, object->bitmap.pixels->height);
    if (object && object->sprite && !m_movie.get<Button>(id)) {
        auto all = boundsOfList(object->sprite->displayList(), nesting + 1);
        if (const Drawing* drawing = object->sprite->drawing())
            if (auto drawn = drawing->bounds())
                all = unite(all, *drawn);
        return all;
    }
    if (!c)
        return std::nullopt;
    if (auto* shape = std::get_if<Shape>(c))
        return shape->bounds;
    if (auto* morph = std::get_if<MorphShape>(c))
        return interpolate(*morph, object ? object->ratio : 0).bounds;
    if (auto* text = std::get_if<StaticText>(c))
        return text->bounds;
    if (auto* edit = std::get_if<EditText>(c))
        return edit->bounds;
    if (auto* bitmap = std::get_if<LosslessBitmap>(c))
        return bitmapRect(bitmap->width, bitmap->height);
    if (auto* video = std::get_if<VideoStream>(c))
        return bitmapRect(video->width, video->height);
    if (auto* sprite = std::get_if<Sprite>(c))
        return boundsOfList(firstFrameOf(*sprite), nesting + 1);
    if (auto* button = std::get_if<Button>(c)) {
        std::optional<Rect> all;
        for (const auto& record : button->records)
            if (record.stateUp)
                if (auto inner = characterBounds(record.characterId, nullptr, nesting + 1))
                    all = unite(all, transformRect(record.matrix, *inner));
        return all;
    }
    return std::nullopt;
}

std::optional<Rect> HitTester::boundsOf(const DisplayObject& object, unsigned nesting)
{
    auto inner = characterBounds(object.characterId, &object, nesting);
    if (!inner)
        return std::nullopt;
    return transformRect(object.matrix, *inner);
}

// Neither visibility nor masking is looked at: hidden objects and masks widen the rectangle too. A
// list whose objects have no bounds gives nothing.
std::optional<Rect> HitTester::boundsOfList(const DisplayList& list, unsigned nesting)
{
    std::optional<Rect> all;
    for (const auto& [depth, object] : list)
        if (auto r = boundsOf(object, nesting))
            all = unite(all, *r);
    return all;
}

}
