#pragma once
// Makes the process's large allocations fail on purpose, so that a test can
// run a movie out of memory without exhausting the machine's.

#include <cstddef>

namespace velmora::test {

// While it lives, every `new` of `bytes` or more throws std::bad_alloc.
class FailingAllocations {
public:
    explicit FailingAllocations(std::size_t bytes);
    ~FailingAllocations();
    FailingAllocations(const FailingAllocations&) = delete;
    FailingAllocations& operator=(const FailingAllocations&) = delete;
};

}
