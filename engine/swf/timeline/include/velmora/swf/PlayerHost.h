#pragma once
// What the player reports to the outside while it plays: sounds to start and
// stop, stream sound data, video frames. Every method has an empty default,
// so a host implements only what it handles. Calls come from inside
// Player::load/advance/gotoFrame/stop, on the caller's thread.

#include <velmora/swf/Movie.h>

#include <cstdint>
#include <string>

namespace velmora::swf {

// Identifies the timeline a stream sound belongs to: 0 for the root, the
// sprite instance's DisplayObject::instanceId otherwise.
using StreamId = std::uint64_t;

class PlayerHost {
public:
    virtual ~PlayerHost() = default;

    // The movie is parsed and about to show its first frame; it stays alive
    // until stopAllSounds() at unload. (The sound reads stream blocks ahead of
    // the frame shown, from the movie's timelines.)
    virtual void movieLoaded(const Movie&) { }

    // StartSound/StartSound2 in a frame being entered. `sound` is null when
    // the tag names no DefineSound of this movie (StartSound2 by class name).
    virtual void startSound(const StartSound&, const Sound*) { }
    // A timeline with a stream sound has started (or restarted after a jump).
    virtual void soundStreamHead(StreamId, const SoundStreamHead&) { }
    // The stream data of a frame being entered (frame is 0-based).
    virtual void soundStreamBlock(StreamId, const SoundStreamHead&, const SoundStreamBlock&, std::uint32_t /*frame*/) { }
    // The timeline stopped playing; its stream sound should stop.
    virtual void soundStreamStop(StreamId) { }
    // Everything stops (the movie is unloaded).
    virtual void stopAllSounds() { }
    // A VideoFrame tag in a frame being entered delivered this frame.
    virtual void videoFrame(CharacterId, const VideoStream&, std::uint16_t /*frameNumber*/) { }
    // A script's trace() line.
    virtual void trace(const std::string& /*line*/) { }
    // A script was stopped before its end (it ran too long, recursed too
    // deep or ran out of memory); the movie plays on. Not trace output.
    virtual void scriptError(const std::string& /*message*/) { }
    // A script's fscommand (getURL of an "FSCommand:" address).
    virtual void fsCommand(const std::string& /*command*/, const std::string& /*args*/) { }
    // A script's getURL of an http, https or mailto address while the user's
    // click or key is being handled: the address to open in the browser.
    // Other addresses, and any outside a user's action, never get here.
    virtual void openUrl(const std::string& /*url*/, const std::string& /*target*/) { }
};

}
