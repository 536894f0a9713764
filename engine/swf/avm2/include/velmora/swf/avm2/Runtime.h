#pragma once
// The ActionScript 3 virtual machine as the player sees it: ABC blocks go
// in (DoABC), classes get linked to library symbols (SymbolClass), the
// document class is constructed, and trace output goes to the host. Script
// errors that nothing catches are reported to the host; the movie goes on.

#include <velmora/base/Result.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>
#include <span>
#include <string>

namespace velmora::swf {
struct PlaybackContext;
struct Movie;
class TimelineInstance;
namespace input {
class InputDispatcher;
}
}

namespace velmora::swf::avm2 {

class Vm;

// The stage that the display classes play on: the shared display list
// (its context and main timeline), the movie and the input dispatcher whose
// hit tester and key state they use. Without one (language tests) display
// objects still work, off any stage.
struct Avm2Stage {
    PlaybackContext* context { nullptr };
    TimelineInstance* root { nullptr };
    const Movie* movie { nullptr };
    input::InputDispatcher* input { nullptr };
    // The movie's file (its address for LoaderInfo.url) and its size as
    // stored; empty and 0 when it came from memory.
    std::string path;
    std::size_t fileBytes { 0 };
};

enum class PointerAction : std::uint8_t { Move, Down, Up, Wheel };
enum class KeyAction : std::uint8_t { Down, Up };

// What the virtual machine needs from the player.
class Avm2Host {
public:
    virtual ~Avm2Host() = default;
    virtual void trace(const std::string& line) = 0;
    // An error that no script caught, as the reference player prints it.
    virtual void uncaughtError(const std::string& /*text*/) { }
    // flash.system.fscommand(command, args).
    virtual void fsCommand(const std::string& /*command*/, const std::string& /*args*/) { }
    // Milliseconds since the movie started (getTimer).
    virtual double clockMs() { return 0; }
    // A shared object's stored bytes (nullopt: none, or none can be kept),
    // and storing new ones (false when that failed). Names are checked by
    // the host, which also decides where the files live.
    virtual std::optional<std::vector<std::uint8_t>> readSharedObject(const std::string& /*name*/) { return std::nullopt; }
    virtual bool writeSharedObject(const std::string& /*name*/, const std::vector<std::uint8_t>& /*bytes*/) { return false; }
    virtual bool sharedObjectNameValid(const std::string& name) { return !name.empty(); }
    // A file that the movie names by address (Loader.load): read only from
    // the movie's own folder and below; nullopt for anything else (a
    // network address, a path outside the folder, a missing file).
    virtual std::optional<std::vector<std::uint8_t>> loadFile(const std::string& /*url*/) { return std::nullopt; }
};

struct Avm2Limits {
    // Bytes of heap the movie's scripts may hold; allocation beyond fails.
    std::size_t maxHeapBytes { 512u * 1024 * 1024 };
    // Nested calls before StackOverflowError.
    std::uint32_t maxCallDepth { 400 };
    // A run of scripts (one event, one frame) longer than this stops with
    // ScriptTimeoutError.
    double maxRunSeconds { 15 };
};

class Runtime {
public:
    static std::unique_ptr<Runtime> create(Avm2Host&, const Avm2Limits& = {});
    ~Runtime();
    Runtime(const Runtime&) = delete;
    Runtime& operator=(const Runtime&) = delete;

    // A DoABC block: parsed, its scripts registered, and (unless the
    // block asks for lazy initialisation) its last script run.
    Result<void> loadAbc(std::span<const std::uint8_t> abc, bool lazyInit, const std::string& name = {});
    // SymbolClass: the class named `className` belongs to character `id`
    // (0: the main timeline's document class).
    void linkSymbol(std::uint16_t id, const std::string& className);
    // DefineBinaryData: what a ByteArray class linked to `id` starts with.
    void addBinaryData(std::uint16_t id, std::vector<std::uint8_t> bytes);
    // Constructs the document class, if the movie has one. With a stage
    // attached first, the document is the main timeline.
    void constructDocumentClass();
    void attachStage(const Avm2Stage&);

    // The frame's life: timers that are due, then the timelines advance
    // (the player's part), then constructFrame(): enterFrame to every
    // display object that listens (their playheads have moved already),
    // the objects the timelines placed are constructed, frameConstructed,
    // the frame scripts of the clips that entered a new frame, exitFrame.
    // The first frame has no enterFrame: its objects are made after it.
    enum class FrameKind : std::uint8_t { First, Next };
    void runTimers();
    // Notes where every playhead stands before the timelines move: what
    // the timelines remove is announced with the frame it left.
    void rememberFrames();
    void constructFrame(FrameKind);
    // The user's input, once the dispatcher has taken it (the mouse where
    // it says, keys as it numbers them).
    void pointer(PointerAction, int wheelDelta = 0);
    void key(KeyAction, unsigned keyCode, char32_t character, std::uint8_t modifiers);
    // Writes the shared objects that hold data (as the movie closes).
    void flushSharedObjects();
    // Frees what scripts no longer reach.
    void collectGarbage();
    std::size_t heapBytes() const;
    std::size_t liveObjects() const;
    // Instructions run since the start (for measuring).
    std::uint64_t instructionCount() const;

    Vm& vm() { return *m_vm; }

private:
    explicit Runtime(std::unique_ptr<Vm>);
    std::unique_ptr<Vm> m_vm;
};

}
