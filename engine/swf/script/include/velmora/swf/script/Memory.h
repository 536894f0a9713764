#pragma once
// The byte budget of a movie's script heap. Strings, objects, their property
// tables and element lists charge what they allocate to the meter that was
// current on this thread when they were made, and give it back when they are
// freed, whenever that is. A charge that would pass the budget throws
// std::bad_alloc, which ends the script's run as a real allocation failure
// would; the movie goes on.
//
// Counting objects and string lengths is not enough: one `new Array(4194304)`
// holds more than a hundred megabytes, and a million one-character strings
// from split("") cost far more than a million bytes.

#include <cstddef>
#include <memory>
#include <new>
#include <type_traits>

namespace velmora::swf::script {

class MemoryMeter {
public:
    explicit MemoryMeter(std::size_t budget)
        : m_budget(budget)
    {
    }

    void charge(std::size_t bytes)
    {
        if (bytes > m_budget || m_live > m_budget - bytes)
            throw std::bad_alloc();
        m_live += bytes;
    }
    void release(std::size_t bytes) { m_live -= bytes < m_live ? bytes : m_live; }
    std::size_t live() const { return m_live; }
    std::size_t budget() const { return m_budget; }

    // The meter that allocations on this thread charge (null: none).
    static const std::shared_ptr<MemoryMeter>& current();

    // Makes `meter` current on this thread until the scope ends.
    class Scope {
    public:
        explicit Scope(const std::shared_ptr<MemoryMeter>& meter);
        ~Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        std::shared_ptr<MemoryMeter> m_previous;
    };

private:
    std::size_t m_live { 0 };
    std::size_t m_budget;
};

// A standard allocator that charges the current meter. Containers keep the
// meter they charged, so memory freed later (by the collector, after the
// run) goes back to the right one.
template<typename T>
class MeteredAllocator {
public:
    using value_type = T;
    using propagate_on_container_copy_assignment = std::true_type;
    using propagate_on_container_move_assignment = std::true_type;
    using propagate_on_container_swap = std::true_type;
    using is_always_equal = std::false_type;

    MeteredAllocator()
        : m_meter(MemoryMeter::current())
    {
    }
    explicit MeteredAllocator(std::shared_ptr<MemoryMeter> meter)
        : m_meter(std::move(meter))
    {
    }
    template<typename U>
    MeteredAllocator(const MeteredAllocator<U>& other)
        : m_meter(other.meter())
    {
    }

    T* allocate(std::size_t n)
    {
        if (n > static_cast<std::size_t>(-1) / sizeof(T))
            throw std::bad_alloc();
        if (m_meter)
            m_meter->charge(n * sizeof(T));
        try {
            return std::allocator<T>().allocate(n);
        } catch (...) {
            if (m_meter)
                m_meter->release(n * sizeof(T));
            throw;
        }
    }
    void deallocate(T* p, std::size_t n)
    {
        std::allocator<T>().deallocate(p, n);
        if (m_meter)
            m_meter->release(n * sizeof(T));
    }
    // A copy charges whoever makes it.
    MeteredAllocator select_on_container_copy_construction() const { return MeteredAllocator(); }

    const std::shared_ptr<MemoryMeter>& meter() const { return m_meter; }
    template<typename U>
    bool operator==(const MeteredAllocator<U>& other) const
    {
        return m_meter == other.meter();
    }

private:
    std::shared_ptr<MemoryMeter> m_meter;
};

}
