#pragma once
// The movie's ActionScript 3: its DoABC blocks go to the virtual machine in
// file order, SymbolClass links classes to characters, and the document
// class is constructed when the first frame shows. Trace output and
// uncaught errors go to the player's host.

#include <velmora/swf/Movie.h>
#include <velmora/swf/TimelineInstance.h>
#include <velmora/swf/PlayerHost.h>
#include <velmora/swf/avm2/Runtime.h>

#include <memory>

namespace velmora::swf {

class As3Scripts final : private avm2::Avm2Host {
public:
    // Null when the movie carries no ActionScript 3.
    static std::unique_ptr<As3Scripts> forMovie(const Movie&, PlaybackContext&);
    // Runs the first frame's scripts and constructs the document class.
    void start();

private:
    As3Scripts(const Movie&, PlaybackContext&);
    void trace(const std::string& line) override;
    void uncaughtError(const std::string& text) override;

    const Movie& m_movie;
    PlaybackContext& m_context;
    std::unique_ptr<avm2::Runtime> m_runtime;
    bool m_started { false };
};

}
