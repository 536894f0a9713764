#pragma once
// What the interpreter needs from the movie it runs in: the tree of movie
// clips (as opaque handles), their timeline operations and properties, and
// the trace and getURL sinks. The interpreter never sees a timeline.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace velmora::swf::script {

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
    virtual void setName(Clip*, const std::string&) = 0;

    virtual void trace(const std::string& line) = 0;
    virtual void getURL(const std::string& url, const std::string& target, const std::string& method) = 0;

    // Event sounds that scripts start by their linkage (export) name:
    // `secondOffset` into the sound, played `loops` times.
    virtual void startSound(const std::string& /*name*/, double /*secondOffset*/, int /*loops*/) { }
    // Stops the sound of that name, or every sound when the name is empty.
    virtual void stopSounds(const std::string& /*name*/) { }

    // The user's input (keys, mouse, drag, focus); null where there is none.
    virtual InputHost* input() { return nullptr; }
};

}
