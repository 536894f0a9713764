#pragma once
// The control tags of a timeline, grouped into frames. The root movie and
// every sprite have one.

#include <velmora/swf/Filters.h>
#include <velmora/swf/Sound.h>

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace velmora::swf {

// PlaceObject, PlaceObject2 and PlaceObject3 in one form.
struct PlaceObject {
    std::uint8_t version { 2 }; // 1, 2 or 3
    Depth depth { 0 };
    // PlaceFlagMove: modify the object at this depth instead of adding one.
    // With a characterId as well, the object's character is replaced.
    bool move { false };
    std::optional<CharacterId> characterId;
    std::optional<Matrix> matrix;
    std::optional<ColorTransform> colorTransform;
    std::optional<std::uint16_t> ratio;
    std::optional<std::string> name;
    std::optional<Depth> clipDepth;
    std::optional<std::vector<Filter>> filters;
    std::optional<BlendMode> blendMode;
    std::optional<bool> cacheAsBitmap;
    std::optional<std::string> className;
    std::optional<bool> visible;
    std::optional<Rgba> backgroundColor;
    // CLIPACTIONS, kept unparsed.
    std::vector<std::uint8_t> clipActions;
};

// RemoveObject (version 1 names the character too) and RemoveObject2.
struct RemoveObject {
    Depth depth { 0 };
    std::optional<CharacterId> characterId;
};

// DoAction / DoInitAction: ActionScript bytes, kept but not run.
struct ActionBlock {
    bool init { false };
    CharacterId spriteId { 0 }; // DoInitAction only
    std::vector<std::uint8_t> actions;
};

struct VideoFrameTag {
    CharacterId streamId { 0 };
    std::uint16_t frameNumber { 0 };
};

struct SetBackgroundColor {
    Rgba color;
};

using ControlTag = std::variant<PlaceObject, RemoveObject, StartSound, SoundStreamBlock, VideoFrameTag, ActionBlock,
    SetBackgroundColor>;

struct Frame {
    std::vector<ControlTag> tags; // in file order
    std::vector<std::string> labels; // FrameLabel names (usually 0 or 1)
};

struct Timeline {
    // Frame count as declared by the header or the DefineSprite tag.
    std::uint16_t declaredFrameCount { 0 };
    // Frames completed by a ShowFrame. Never longer than the tags allowed.
    std::vector<Frame> frames;
    std::optional<SoundStreamHead> soundStreamHead;

    // The frame a label names (exact match first, then case-insensitive), or nothing.
    std::optional<std::size_t> findLabel(const std::string& label) const;
};

}
