#pragma once
// Runs cases in child processes, a few at a time, each with a wall-clock
// deadline and an address-space limit. A case that crashes, runs out of
// memory or overruns its deadline fails; the runner itself carries on.

#include "Case.h"

#include <functional>

namespace velmora::conformance {

struct SandboxLimits {
    int jobs { 2 };
    int timeoutSeconds { 30 };
    std::size_t memoryBytes { std::size_t(2) << 30 };
};

// Calls `report` for each case in list order as soon as its outcome (and
// those of all cases before it) are known.
void runSandboxed(const std::vector<const Case*>& cases, const RunSettings& settings, const SandboxLimits& limits,
    const std::function<void(std::size_t index, const Outcome&)>& report);

}
