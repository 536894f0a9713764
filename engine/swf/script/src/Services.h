#pragma once
// Work that a movie's scripts leave for later: intervals and timeouts, files
// being loaded, and the shared objects the movie opened. The player gives it
// a turn between steps (Interpreter::runScheduled) and when the movie closes.

#include "Internal.h"

#include <map>
#include <string>
#include <vector>

namespace velmora::swf::script {

struct Timer {
    int id { 0 };
    double due { 0 };
    double interval { 0 };
    bool repeat { false };
    // Either a function, or an object and the name of its method.
    Value function;
    Object* self { nullptr };
    std::string method;
    std::vector<Value> args;
};

// What a finished load hands its data to.
enum class LoadKind : std::uint8_t {
    // XML.load, LoadVars.load: the object's onData(text or undefined).
    ObjectData,
    // loadVariables: the variables land on a clip.
    ClipVariables,
};

struct PendingLoad {
    LoadKind kind { LoadKind::ObjectData };
    Object* target { nullptr };
    std::string url;
    // The load is seen as done no sooner than the tick after it started.
    double startedAt { 0 };
};

struct Services {
    std::vector<Timer> timers;
    int nextTimerId { 1 };
    std::vector<PendingLoad> loads;
    // getLocal's objects by their file key, so that one name gives one object.
    std::map<std::string, Object*> sharedObjects;
    // ExternalInterface.addCallback: name to (this, function).
    std::map<std::string, std::pair<Value, Value>> callbacks;
    // Watchers running now (Object.watch).
    int watchDepth { 0 };

    void mark(Heap& heap) const
    {
        for (const auto& t : timers) {
            heap.mark(t.function);
            heap.mark(t.self);
            for (const auto& v : t.args)
                heap.mark(v);
        }
        for (const auto& l : loads)
            heap.mark(l.target);
        for (const auto& [key, object] : sharedObjects)
            heap.mark(object);
        for (const auto& [name, callback] : callbacks) {
            heap.mark(callback.first);
            heap.mark(callback.second);
        }
    }
};

// Each built-in that schedules work has its part of the turn.
void runTimers(Interpreter&, Services&, double nowMs);
void runLoads(Interpreter&, Services&, double nowMs);
void flushSharedObjects(Interpreter&, Services&);

}
