#pragma once
// The display list: what is on stage at each depth, drawn in increasing depth
// order. Sprite instances carry their own timeline and display list.

#include <velmora/swf/Filters.h>
#include <velmora/swf/PixelBitmap.h>
#include <velmora/swf/Timeline.h>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace velmora::swf {

namespace text {
class EditField;
}

class TimelineInstance;
struct Movie;

// Depths as the display list orders them: the file's depths (0 to 65535)
// as they are, and the depths scripts name (where the file's depth 16384 is
// 0) moved up by that much, so that both kinds sort together. Scripts reach
// far beyond the file's range, and below it for clips on their way out.
using ListDepth = std::int32_t;
constexpr ListDepth scriptDepthOffset = 16384;
// Scripts name depths from -16384 (the file's depth 0) up to this one.
constexpr std::int64_t maxScriptDepth = 2130690045;

// The list depth of a depth a script names; false when out of range.
inline bool toListDepth(std::int32_t depth, ListDepth& out)
{
    if (depth < -scriptDepthOffset || depth > maxScriptDepth)
        return false;
    out = static_cast<ListDepth>(static_cast<std::int64_t>(depth) + scriptDepthOffset);
    return true;
}

struct DisplayObject {
    ListDepth depth { 0 };
    CharacterId characterId { 0 };
    Matrix matrix;
    ColorTransform colorTransform;
    std::uint16_t ratio { 0 }; // morph blend or video frame
    std::string name;
    Depth clipDepth { 0 }; // non-zero: a mask for depths up to this one
    BlendMode blendMode { BlendMode::Normal };
    std::vector<Filter> filters;
    bool cacheAsBitmap { false };
    bool visible { true };
    std::optional<Rgba> backgroundColor;
    // Made, duplicated or moved to another depth by a script: the timeline's
    // own tags and jumps leave it where it is.
    bool scripted { false };
    // Removed, waiting for its unload handlers to run before it goes.
    bool unloading { false };
    // A script engine that makes objects for what timelines place has seen
    // this one (and made its object, or had no need to).
    bool announced { false };
    // A script's mask: the object shows only where this clip covers, for
    // as long as the clip lives.
    std::weak_ptr<TimelineInstance> mask;
    // Serves as a script's mask for another object, and is not drawn itself.
    bool isMask { false };
    // A script's scroll rectangle (twips, in the object's coordinates): only
    // that part shows, moved to the object's origin.
    std::optional<Rect> scrollRect;
    // `_focusrect` of this object as a script set it: whether the focus
    // rectangle shows around it; unset follows the movie's setting.
    std::optional<bool> focusRect;
    // Objects that the timeline placed on this depth while it was taken
    // (without the move flag): they show beneath this one, as they are
    // placed, and nothing else reaches them.
    std::vector<DisplayObject> underneath;

    // Unique for the life of the player; stays the same while the object is
    // moved or its properties change, so a renderer may cache by it. A
    // character replacement gives a new one.
    std::uint64_t instanceId { 0 };
    // The N of the name "instanceN" that an unnamed object shows to
    // scripts. Only objects that scripts can reach (sprites, buttons, text
    // fields) take a number, in the order they are made; 0: none yet.
    std::uint64_t nameNumber { 0 };
    // The frame of the parent timeline where this character was placed: with
    // the depth and character it identifies the object across a goto.
    std::uint32_t placedAtFrame { 0 };
    // The object's own timeline: a sprite's frames, or a button's up state
    // (Button::upState). Null for other characters and beyond the nesting
    // limits. A renderer draws its display list under this object.
    std::shared_ptr<TimelineInstance> sprite;
    // A text field's state (DefineEditText or one a script made): its text,
    // settings and caret. Null for other characters.
    std::shared_ptr<text::EditField> field;
    // Pixels that a script shows here (a Bitmap's BitmapData), drawn from
    // the object's origin, one pixel to 20 twips. Empty for other objects.
    ShownBitmap bitmap;
};

using DisplayList = std::map<ListDepth, DisplayObject>;

// Applies one PlaceObject to a list (placement rules only: no sprite timelines
// are made here). Returns the object that was placed or changed, if any.
// With `dictionary`, a move that names another character changes the picture
// of a shape, morph, text or bitmap in place, but a sprite or button stays
// what it is and none turns into one: only the tag's other fields apply.
DisplayObject* applyPlace(DisplayList&, const PlaceObject&, std::uint32_t frame, const Movie* dictionary = nullptr);
void applyRemove(DisplayList&, const RemoveObject&);

}
