#pragma once
// Counts what keeps the library in use: live objects and factory locks.
// DllCanUnloadNow answers from these.

#include <atomic>
#include <cstdint>

namespace velmora::control {

class ModuleState {
public:
    static void objectCreated() { s_objects.fetch_add(1); }
    static void objectDestroyed() { s_objects.fetch_sub(1); }
    static bool inUse() { return s_objects.load() > 0; }

private:
    static inline std::atomic<std::int64_t> s_objects { 0 };
};

// Embed in every object the library hands out.
class ModuleObject {
public:
    ModuleObject() { ModuleState::objectCreated(); }
    ModuleObject(const ModuleObject&) = delete;
    ModuleObject& operator=(const ModuleObject&) = delete;
    ~ModuleObject() { ModuleState::objectDestroyed(); }
};

}
