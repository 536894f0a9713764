#pragma once
// Which drawn things lie under a point. Shapes (and what scripts drew into a
// clip) answer by their fills (with the shape's fill rule) and strokes, text
// and bitmaps by their rectangles,
// buttons by their hit state, sprites by whatever they hold. Invisible
// objects and masks themselves are never hit; an object under a mask is hit
// only where its mask is.
//
// Points are given in the coordinates of the list or object's parent, in
// twips; the tester maps them through each object's matrix. Outlines are
// built once per shape and kept for the life of the tester.

#include <velmora/swf/DisplayList.h>
#include <velmora/swf/Drawing.h>
#include <velmora/swf/Movie.h>
#include <velmora/swf/render/ShapeGeometry.h>

#include <optional>
#include <unordered_map>

namespace velmora::swf {
class TimelineInstance;
}

namespace velmora::swf::input {

struct HitPoint {
    double x { 0 };
    double y { 0 };
};

// Bounds: the rectangles of what is drawn. Shape: the drawn pixels.
enum class HitArea : std::uint8_t { Bounds, Shape };
// The mouse finds only what shows; a script's hitTest also what is hidden
// (_visible false).
enum class Hidden : std::uint8_t { Skipped, Included };

class HitTester {
public:
    explicit HitTester(const Movie& movie)
        : m_movie(movie)
    {
    }

    // Whether hidden objects count, until changed again.
    void setHidden(Hidden hidden) { m_hidden = hidden; }

    // Anything of this list at the point (in the list's own coordinates).
    bool hitsList(const DisplayList&, HitPoint, HitArea = HitArea::Shape, unsigned nesting = 0);
    // The object at the point (in its parent's coordinates).
    bool hitsObject(const DisplayObject&, HitPoint, HitArea = HitArea::Shape, unsigned nesting = 0);
    // A button's hit state at the point (in the button's own coordinates).
    bool hitsButtonArea(const Button&, HitPoint, unsigned nesting = 0);
    // A script's drawing at the point (in the drawing's own coordinates).
    bool hitsDrawing(const Drawing&, HitPoint local);

    // The rectangle (twips, in the parent's coordinates) that an object
    // covers, or nothing when it draws nothing.
    std::optional<Rect> boundsOf(const DisplayObject&, unsigned nesting = 0);
    std::optional<Rect> boundsOfList(const DisplayList&, unsigned nesting = 0);

private:
    bool hitsCharacter(CharacterId, const DisplayObject*, HitPoint local, HitArea, unsigned nesting);
    bool hitsShape(const Shape&, HitPoint local);
    bool hitsTimeline(const TimelineInstance&, HitPoint local, HitArea, unsigned nesting);
    bool hitsGeometry(const render::ShapeGeometry&, HitPoint local);
    const render::ShapeGeometry& geometry(const Shape&);
    std::optional<Rect> characterBounds(CharacterId, const DisplayObject*, unsigned nesting);
    const DisplayList& firstFrameOf(const Sprite&);

    const Movie& m_movie;
    Hidden m_hidden { Hidden::Skipped };
    std::unordered_map<const Shape*, render::ShapeGeometry> m_shapes;
    std::unordered_map<const Sprite*, DisplayList> m_staticSprites;
    // What scripts drew, by drawing and the revision it was built from.
    std::unordered_map<const Drawing*, std::pair<std::uint64_t, render::ShapeGeometry>> m_drawings;
};

// The point in an object's own coordinates.
HitPoint toLocal(const Matrix&, HitPoint);
// A rectangle through a matrix: the bounds of its four corners.
Rect transformRect(const Matrix&, const Rect&);

}
