#pragma once
// The movie's ActionScript 3: its DoABC blocks go to the virtual machine in
// file order, SymbolClass links classes to characters, and the document
// class is constructed when the first frame shows, as the main timeline.
// Each tick, display objects hear enterFrame before the timelines advance
// and frame scripts run after; the user's mouse and keys come through the
// shared input dispatcher. Trace output and uncaught errors go to the
// player's host; shared objects live where the ActionScript 1/2 ones do.

#include <velmora/swf/Movie.h>
#include <velmora/swf/Player.h>
#include <velmora/swf/PlayerHost.h>
#include <velmora/swf/TimelineInstance.h>
#include <velmora/swf/avm2/Runtime.h>
#include <velmora/swf/input/InputDispatcher.h>
#include <velmora/swf/input/InputScripts.h>
#include <velmora/swf/script/MovieScripts.h>

#include <memory>

namespace velmora::swf {

class As3Scripts final : private avm2::Avm2Host, public input::InputScripts {
public:
    // Null when the movie carries no ActionScript 3.
    static std::unique_ptr<As3Scripts> forMovie(const Movie&, PlaybackContext&, TimelineInstance& root,
        input::InputDispatcher&, script::MovieScripts&, const MovieEnvironment&);
    // Runs the first frame's scripts and constructs the document class.
    void start();
    // Around the timelines' step of a tick.
    void beforeAdvance();
    void afterAdvance();
    // The movie is closing: shared objects are written.
    void closing();
    avm2::Runtime& runtime() { return *m_runtime; }

private:
    As3Scripts(const Movie&, PlaybackContext&, TimelineInstance& root, input::InputDispatcher&, script::MovieScripts&,
        const MovieEnvironment&);
    void trace(const std::string& line) override;
    void uncaughtError(const std::string& text) override;
    void fsCommand(const std::string& command, const std::string& args) override;
    double clockMs() override;
    std::optional<std::vector<std::uint8_t>> readSharedObject(const std::string& name) override;
    bool writeSharedObject(const std::string& name, const std::vector<std::uint8_t>& bytes) override;
    bool sharedObjectNameValid(const std::string& name) override;
    std::optional<std::vector<std::uint8_t>> loadFile(const std::string& url) override;

    // input::InputScripts: display objects hear the mouse and keys as
    // events; nothing in an ActionScript 3 movie is a clip-button.
    bool clipIsButton(TimelineInstance&) override { return false; }
    void pointerTransition(TimelineInstance&, TimelineInstance&, input::PointerTransition) override { }
    void buttonKeyPress(TimelineInstance&, TimelineInstance&, unsigned) override { }
    void mouseBroadcast(input::MouseBroadcast, int wheelDelta) override;
    void keyBroadcast(input::KeyBroadcast, const input::KeyEvent&) override;
    void runPending() override { }

    const Movie& m_movie;
    PlaybackContext& m_context;
    TimelineInstance& m_root;
    input::InputDispatcher& m_input;
    script::MovieScripts& m_scripts;
    std::unique_ptr<avm2::Runtime> m_runtime;
    bool m_started { false };
};

}
