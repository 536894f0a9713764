#pragma once
// The display list: what is on stage at each depth, drawn in increasing depth
// order. Sprite instances carry their own timeline and display list.

#include <velmora/swf/Filters.h>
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

struct DisplayObject {
    Depth depth { 0 };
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

    // Unique for the life of the player; stays the same while the object is
    // moved or its properties change, so a renderer may cache by it. A
    // character replacement gives a new one.
    std::uint64_t instanceId { 0 };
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
};

using DisplayList = std::map<Depth, DisplayObject>;

// Scripts number depths from -16384 for the timeline's depth 0; objects
// they make (createTextField) are marked as placed at this frame.
constexpr Depth kScriptDepthBase = 16384;
constexpr std::uint32_t kPlacedByScript = 0xffffffff;

// Applies one PlaceObject to a list (placement rules only: no sprite timelines
// are made here). Returns the object that was placed or changed, if any.
// With `dictionary`, a move that names another character changes the picture
// of a shape, morph, text or bitmap in place, but a sprite or button stays
// what it is and none turns into one: only the tag's other fields apply.
DisplayObject* applyPlace(DisplayList&, const PlaceObject&, std::uint32_t frame, const Movie* dictionary = nullptr);
void applyRemove(DisplayList&, const RemoveObject&);

}
