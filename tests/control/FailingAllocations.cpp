/*
 * Replaces the process's global new and delete so that requests from a chosen size up fail. A
 * FailingAllocations object sets the threshold, allocate() compares each request with it, and the
 * destructor sets it back to 0. The threshold is a single value shared by all threads, so one
 * object should live at a time.
 */
#include "FailingAllocations.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

// 0: every allocation goes to malloc.
std::atomic<std::size_t> g_failFrom { 0 };

void* allocate(std::size_t bytes)
{
    const std::size_t limit = g_failFrom.load(std::memory_order_relaxed);
    if (limit != 0 && bytes >= limit)
        throw std::bad_alloc();
    // new must not return null even for zero bytes, while malloc(0) may, so at least one byte is
    // asked for.
    if (void* p = std::malloc(bytes != 0 ? bytes : 1))
        return p;
    throw std::bad_alloc();
}

}

namespace velmora::test {

FailingAllocations::FailingAllocations(std::size_t bytes) { g_failFrom = bytes; }

FailingAllocations::~FailingAllocations() { g_failFrom = 0; }

}

// The replaceable global allocation functions (the control library, loaded
// into this process, allocates through them too).
void* operator new(std::size_t bytes) { return allocate(bytes); }
void* operator new[](std::size_t bytes) { return allocate(bytes); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void* operator new(std::size_t bytes, const std::nothrow_t&) noexcept
{
    // An exception leaving a noexcept function would end the process; this form reports failure as
    // null.
    try {
        return allocate(bytes);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
void* operator new[](std::size_t bytes, const std::nothrow_t& tag) noexcept { return operator new(bytes, tag); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
