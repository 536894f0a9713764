#include <velmora/swf/Bounds.h>
#include <velmora/swf/MorphShape.h>
#include <velmora/swf/TimelineInstance.h>

#include <algorithm>
#include <cmath>

namespace velmora::swf {

namespace {

// Clips inside clips deeper than this add nothing (the timelines have their
// own nesting limit; this keeps a walk bounded whatever made the tree).
constexpr int maxDepth = 64;

std::int32_t clampToInt(double v)
{
    // Halves round up, so 2.5 gives 3 and -2.5 gives -2. The clamp must precede the cast, as
    // converting a double outside the int32 range is undefined.
    if (!std::isfinite(v))
        return 0;
    return static_cast<std::int32_t>(std::clamp(std::floor(v + 0.5), -2147483648.0, 2147483647.0));
}

void add(std::optional<Rect>& into, const std::optional<Rect>& r)
{
    if (!r)
        return;
    into = into ? unite(*into, *r) : *r;
}

std::optional<Rect> characterBounds(const DisplayObject& object, const Movie& movie, const Matrix& m, int depth);

std::optional<Rect> listBounds(const TimelineInstance& t, const Movie& movie, const Matrix& m, int depth)
{
    std::optional<Rect> out;
    if (depth > maxDepth)
        return out;
    if (const Drawing* drawing = t.drawing())
        if (auto b = drawing->bounds())
            out = transformRect(*b, m);
    // The object's own matrix applies first, then the path above it. The visible flag is not
    // consulted, so a hidden object still counts.
    for (const auto& [d, object] : t.displayList()) {
        (void)d;
        add(out, characterBounds(object, movie, concatenate(m, object.matrix), depth + 1));
    }
    return out;
}

Rect lerp(const Rect& a, const Rect& b, double t)
{
    // At ratio 32768, t is just over 0.5, so edges at 0 and 200 give 100.
    auto one = [t](std::int32_t x, std::int32_t y) { return clampToInt(x + (y - x) * t); };
    return Rect { one(a.xMin, b.xMin), one(a.xMax, b.xMax), one(a.yMin, b.yMin), one(a.yMax, b.yMax) };
}

std::optional<Rect> characterBounds(const DisplayObject& object, const Movie& movie, const Matrix& m, int depth)
{
    if (const auto& r = object.scrollRect)
        return transformRect(Rect { 0, r->width(), 0, r->height() }, m);
    if (const auto& shown = object.bitmap.pixels; shown && shown->width > 0 && shown->height > 0)
        return transformRect(Rect { 0, std::int32_t(shown->width * 20), 0, std::int32_t(shown->height * 20) }, m);
    const Character* c = movie.character(object.characterId);
    if (object.sprite && !(c && std::holds_alternative<Button>(*c)))
        return listBounds(*object.sprite, movie, m, depth);
    if (!c)
        return std::nullopt;
    if (auto* shape = std::get_if<Shape>(c))
        return transformRect(shape->bounds, m);
    if (auto* morph = std::get_if<MorphShape>(c))
        return transformRect(lerp(morph->startBounds, morph->endBounds, object.ratio / 65535.0), m);
    if (auto* text = std::get_if<StaticText>(c))
        return transformRect(text->bounds, m);
    if (auto* field = std::get_if<EditText>(c))
        return transformRect(field->bounds, m);
    if (auto* video = std::get_if<VideoStream>(c))
        return transformRect(Rect { 0, video->width * 20, 0, video->height * 20 }, m);
    if (auto* button = std::get_if<Button>(c)) {
        std::optional<Rect> out;
        if (depth > maxDepth)
            return out;
        for (const ButtonRecord& record : button->records) {
            if (!record.stateUp)
                continue;
            DisplayObject inner;
            inner.characterId = record.characterId;
            add(out, characterBounds(inner, movie, concatenate(m, record.matrix), depth + 1));
        }
        return out;
    }
    return std::nullopt;
}

}

Rect transformRect(const Rect& r, const Matrix& m)
{
    double xs[4], ys[4];
    auto corner = [&](int i, double x, double y) {
        auto p = m.apply(x, y);
        xs[i] = p.x;
        ys[i] = p.y;
    };
    // A rotation or skew can make any corner the outermost one. A quarter turn sending (x, y) to
    // (-y, x) maps 0..100 by 0..50 to -50..0 by 0..100.
    corner(0, r.xMin, r.yMin);
    corner(1, r.xMax, r.yMin);
    corner(2, r.xMin, r.yMax);
    corner(3, r.xMax, r.yMax);
    return Rect { clampToInt(*std::min_element(xs, xs + 4)), clampToInt(*std::max_element(xs, xs + 4)),
        clampToInt(*std::min_element(ys, ys + 4)), clampToInt(*std::max_element(ys, ys + 4)) };
}

Rect unite(const Rect& a, const Rect& b)
{
    return Rect { std::min(a.xMin, b.xMin), std::max(a.xMax, b.xMax), std::min(a.yMin, b.yMin),
        std::max(a.yMax, b.yMax) };
}

std::optional<Rect> timelineBounds(const TimelineInstance& t, const Movie& movie, const Matrix& m)
{
    return listBounds(t, movie, m, 0);
}

std::optional<Rect> objectBounds(const DisplayObject& object, const Movie& movie, const Matrix& parent)
{
    return characterBounds(object, movie, concatenate(parent, object.matrix), 0);
}

}
