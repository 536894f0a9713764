#pragma once
// LoaderInfo as the display classes share it: the main timeline's and the
// stage's describe the movie being played; a Loader's describes what that
// Loader has loaded (or is loading), and carries the steps of the load
// still to come.

#include "Display.h"

#include <optional>
#include <string>
#include <vector>

namespace velmora::swf::avm2 {

struct ByteArrayObject;

// What a loaded SWF declares in its header.
struct LoadedMovieHeader {
    double version { 0 };
    double frameRate { 0 };
    double width { 0 };
    double height { 0 };
    bool actionScript3 { true };
};

// Where a Loader's load stands: each step runs on a later frame, as loads
// finish after the script that started them.
enum class LoadStep : std::uint8_t { None, Fetch, Finish };

struct LoaderInfoObject final : DispatcherObject {
    DisplayNode* content { nullptr };
    // The Loader this belongs to; null for the main timeline's and the stage's.
    DisplayNode* loader { nullptr };
    // The stage's own reads no content type.
    bool ofStage { false };
    Object* parameters { nullptr };
    Object* sharedEvents { nullptr };
    // Where errors that no script caught in the loaded content are told.
    Object* uncaughtErrorEvents { nullptr };
    // A Loader's: the address being loaded (null until the load is known
    // by one), its bytes and what they turned out to be.
    String* url { nullptr };
    double bytesLoaded { 0 };
    double bytesTotal { 0 };
    String* contentType { nullptr };
    std::optional<LoadedMovieHeader> movie;
    // Bitmap content: its size in pixels.
    double imageWidth { 0 }, imageHeight { 0 };
    LoadStep step { LoadStep::None };
    // The load's address (to be fetched) and its bytes (to be made content).
    std::string pendingAddress;
    std::vector<std::uint8_t> pendingBytes;
    // Counts loads, so that a step of one that unload() or a new load
    // replaced does nothing.
    std::uint32_t generation { 0 };
    void trace(Vm& vm) override
    {
        DispatcherObject::trace(vm);
        vm.mark(reinterpret_cast<Cell*>(content));
        vm.mark(reinterpret_cast<Cell*>(loader));
        vm.mark(reinterpret_cast<Cell*>(parameters));
        vm.mark(reinterpret_cast<Cell*>(sharedEvents));
        vm.mark(reinterpret_cast<Cell*>(uncaughtErrorEvents));
        vm.mark(reinterpret_cast<Cell*>(url));
        vm.mark(reinterpret_cast<Cell*>(contentType));
    }
    std::size_t size() const override { return sizeof(LoaderInfoObject) + pendingBytes.capacity(); }
};

// A fresh LoaderInfo for a new Loader.
LoaderInfoObject* newLoaderInfo(Vm&, DisplayNode* loader);
// The steps of loads that are due (once a frame, with the timers).
void runLoads(Vm&);
void installLoaderClass(Vm&);
void installUrlRequestClass(Vm&);
void installLoaderContextClass(Vm&);
void installAvm1MovieClass(Vm&);

}
