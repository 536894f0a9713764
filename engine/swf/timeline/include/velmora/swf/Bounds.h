#pragma once
// How far the contents of a display object reach: the rectangle that holds
// every shape, text, video and drawing under it, through the matrices on the
// way. Used for a clip's size, its bounds in another clip's coordinates and
// hit tests against bounds.

#include <velmora/swf/DisplayList.h>
#include <velmora/swf/Movie.h>

#include <optional>

namespace velmora::swf {

class TimelineInstance;

// The rectangle holding `r` once mapped through `m`.
Rect transformRect(const Rect& r, const Matrix& m);
Rect unite(const Rect& a, const Rect& b);

// The contents of a clip (its drawing and everything on its display list),
// mapped through `m`; none when it holds nothing.
std::optional<Rect> timelineBounds(const TimelineInstance&, const Movie&, const Matrix& m);
// One object of a display list (its own matrix included), mapped through
// `parent`.
std::optional<Rect> objectBounds(const DisplayObject&, const Movie&, const Matrix& parent);

}
