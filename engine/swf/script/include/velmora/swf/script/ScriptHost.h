#pragma once
// What the interpreter needs from the movie it runs in: the tree of movie
// clips (as opaque handles), their timeline operations and properties, and
// the trace and getURL sinks. The interpreter never sees a timeline.

#include <velmora/swf/Rect.h>
#include <velmora/swf/Geometry.h>
#include <velmora/swf/DisplayList.h>
#include <velmora/swf/Drawing.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velmora::swf::text {
class EditField;
}

namespace velmora::swf::script {

using FieldRef = std::shared_ptr<text::EditField>;

// A movie clip, owned by the host. The interpreter only compares and passes
// these back; the host calls Interpreter::clipRemoved before one goes away.
struct Clip;

// GetProperty / SetProperty indices, in the order the actions number them.
enum class ClipProperty : std::uint8_t {
    X,
    Y,
    XScale,
    YScale,
    CurrentFrame,
    TotalFrames,
    Alpha,
    Visible,
    Width,
    Height,
    Rotation,
    Target,
    FramesLoaded,
    Name,
    DropTarget,
    Url,
    HighQuality,
    FocusRect,
    SoundBufTime,
    Quality,
    XMouse,
    YMouse,
};
constexpr std::size_t clipPropertyCount = 22;

enum class GotoPlay : std::uint8_t { Stop, Play };

// What a load of a file that the movie names gave: its bytes, or why not.
struct LoadedFile {
    bool ok { false };
    std::vector<std::uint8_t> bytes;
    std::string error;
};

// The stage as scripts see it, in pixels.
struct StageInfo {
    double width { 550 };
    double height { 400 };
};
class InputHost;

class ScriptHost {
public:
    virtual ~ScriptHost() = default;

    virtual Clip* rootClip() = 0;
    virtual Clip* parentOf(Clip*) = 0;
    // A named child of a clip (names compare case-insensitively before SWF 7).
    virtual Clip* childByName(Clip*, std::string_view name, bool caseSensitive) = 0;

    virtual void play(Clip*) = 0;
    virtual void stop(Clip*) = 0;
    // `frame` is 0-based; beyond the last frame it clamps.
    virtual void gotoFrame(Clip*, std::size_t frame, GotoPlay) = 0;
    virtual bool gotoLabel(Clip*, const std::string& label, GotoPlay) = 0;
    virtual std::size_t currentFrame(Clip*) = 0; // 0-based
    virtual std::size_t totalFrames(Clip*) = 0;

    // Numeric properties (X, Y, scales, alpha, visible as 0/1, rotation,
    // sizes, frames). The text ones (Name, Target, Url, DropTarget) go
    // through name() and the interpreter.
    virtual double getProperty(Clip*, ClipProperty) = 0;
    virtual void setProperty(Clip*, ClipProperty, double) = 0;
    virtual std::string name(Clip*) = 0;
    // Button instances (DefineButton, DefineButton2) share the clip object
    // model here but are not movie clips to scripts: typeof gives "object".
    virtual bool isButton(Clip*) { return false; }
    // A clip's own `_focusrect` (from SWF 6): unset follows the movie's.
    virtual std::optional<bool> clipFocusRect(Clip*) { return std::nullopt; }
    virtual void setClipFocusRect(Clip*, std::optional<bool>) { }
    virtual void setName(Clip*, const std::string&) = 0;

    virtual void trace(const std::string& line) = 0;
    virtual void getURL(const std::string& url, const std::string& target, const std::string& method) = 0;

    // Event sounds that scripts start by their linkage (export) name:
    // `secondOffset` into the sound, played `loops` times.
    virtual void startSound(const std::string& /*name*/, double /*secondOffset*/, int /*loops*/) { }
    // Stops the sound of that name, or every sound when the name is empty.
    virtual void stopSounds(const std::string& /*name*/) { }

    // Text fields. A field on a clip's display list by instance name.
    virtual FieldRef fieldByName(Clip*, std::string_view /*name*/, bool /*caseSensitive*/) { return nullptr; }
    // createTextField: a new empty field at `depth` of the clip, replacing
    // what was there. `bounds` in twips.
    virtual FieldRef createTextField(Clip*, const std::string& /*name*/, std::int32_t /*depth*/, const Rect& /*bounds*/)
    {
        return nullptr;
    }
    virtual void removeTextField(text::EditField*) { }
    // The clip whose display list holds the field; null once it is off stage.
    virtual Clip* fieldParent(text::EditField*) { return nullptr; }
    // The display properties of a field (as for clips) and its name and depth.
    virtual double getFieldProperty(text::EditField*, ClipProperty) { return 0; }
    virtual void setFieldProperty(text::EditField*, ClipProperty, double) { }
    virtual std::string fieldName(text::EditField*) { return {}; }
    virtual void setFieldName(text::EditField*, const std::string&) { }
    virtual std::int32_t fieldDepth(text::EditField*) { return 0; }
    // A script changed the field's text or its variable name: the bound
    // variable follows now.
    virtual void fieldTextChanged(text::EditField*) { }
    // Movie time in milliseconds, which intervals and timeouts follow.
    virtual double clockMs() { return 0; }
    // Reads a file that the movie names by URL. Only files in the movie's own
    // folder and below are read; anything else fails.
    virtual LoadedFile loadFile(const std::string& /*url*/) { return { false, {}, "no files" }; }
    // fscommand(command, args), for the host program.
    virtual void fsCommand(const std::string& /*command*/, const std::string& /*args*/) { }
    // The folder where this movie's shared objects are kept; empty when they
    // live only as long as the movie.
    virtual std::string sharedObjectFolder() { return {}; }
    // A clip's colour transform.
    virtual ColorTransform colorTransform(Clip*) { return {}; }
    virtual void setColorTransform(Clip*, const ColorTransform&) { }
    // A clip's placement matrix (translation in twips).
    virtual Matrix clipMatrix(Clip*) { return {}; }
    virtual void setClipMatrix(Clip*, const Matrix&) { }
    virtual StageInfo stage() { return {}; }
    // ---- Clips that scripts make, move and remove. Depths are counted as
    // scripts count them: the file's depth less 16384.
    //
    // A new clip of the character exported under `linkage`, or an empty
    // one, or a copy of `clip` beside it (same parent), replacing whatever
    // is at `depth`. Null when there is no such character or a limit is
    // reached.
    virtual Clip* attachClip(Clip* /*parent*/, const std::string& /*linkage*/, const std::string& /*name*/,
        std::int32_t /*depth*/)
    {
        return nullptr;
    }
    virtual Clip* createEmptyClip(Clip* /*parent*/, const std::string& /*name*/, std::int32_t /*depth*/)
    {
        return nullptr;
    }
    virtual Clip* duplicateClip(Clip*, const std::string& /*name*/, std::int32_t /*depth*/) { return nullptr; }
    // Removes a clip (with its unload handlers run first, if it has any).
    virtual void removeClip(Clip*) { }
    // Empties a clip: its children, its drawing and its frames go.
    virtual void unloadClip(Clip*) { }
    virtual std::optional<std::int32_t> depthOf(Clip*) { return std::nullopt; }
    // Moves the clip to `depth` in its parent, swapping with what is there.
    virtual bool swapDepths(Clip*, std::int32_t /*depth*/) { return false; }
    // One above the highest depth in use, at least 0.
    virtual std::int32_t nextHighestDepth(Clip*) { return 0; }
    virtual Clip* clipAtDepth(Clip*, std::int32_t /*depth*/) { return nullptr; }
    // True when something other than a clip is at that depth.
    virtual bool occupied(Clip*, std::int32_t /*depth*/) { return false; }
    // The linkage name of the clip's character, if ExportAssets gave one.
    virtual std::string linkageOf(Clip*) { return std::string(); }

    // ---- Geometry, in twips. The clip's own coordinates to the stage's.
    virtual Matrix toStage(Clip*) { return Matrix {}; }
    // The clip's contents bounded in its own coordinates; none when empty.
    virtual std::optional<Rect> localBounds(Clip*) { return std::nullopt; }
    // How the clip is placed in its parent (matrix, colour transform, blend
    // mode, filters, ...); null for the root and for clips that have gone.
    virtual DisplayObject* placement(Clip*) { return nullptr; }
    // The shape scripts draw into (made on first use).
    virtual Drawing* drawing(Clip*) { return nullptr; }
    // `mask` (or nothing) masks the clip from now on.
    virtual void setMask(Clip*, Clip* /*mask*/) { }
    // The user's input (keys, mouse, drag, focus); null where there is none.
    virtual InputHost* input() { return nullptr; }
};

}
