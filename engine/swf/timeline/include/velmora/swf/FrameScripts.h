#pragma once
// Where a playing timeline tells the script engine about itself: which frame
// it has just entered (its display list is built and the sprites it placed
// are started) and when it goes away. The engine decides when the frame's
// actions run; a timeline never runs script by itself.

#include <cstddef>

namespace velmora::swf {

class TimelineInstance;

class FrameScripts {
public:
    virtual ~FrameScripts() = default;
    virtual void frameEntered(TimelineInstance&, std::size_t frame) = 0;
    virtual void timelineDestroyed(TimelineInstance&) = 0;
    // A clip is being removed: true keeps it on stage, below every other
    // depth, until its unload handlers have run (the engine then calls
    // TimelineInstance::destroyUnloaded on its parent).
    virtual bool holdForUnload(TimelineInstance&) { return false; }
    // Whether the clip has unload handlers at all (asks, queues nothing).
    virtual bool hasUnloadHandler(TimelineInstance&) { return false; }
};

}
