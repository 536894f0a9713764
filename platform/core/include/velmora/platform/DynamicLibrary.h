#pragma once
// Loading code at run time: the three calls the player makes on a control
// library (load, look up an export, release), over the dynamic linker.

#include <filesystem>
#include <string>
#include <utility>

namespace velmora::platform {

// An opaque handle of a loaded library; nullptr means none.
struct LoadedLibrary;
using LibraryHandle = LoadedLibrary*;

// Loads the library at `path` and resolves all its symbols at once, so that a
// library with a missing dependency fails here and not at its first call.
// Returns nullptr on failure (LastLibraryError() says why). A path without a
// folder part is searched for as the dynamic linker does.
LibraryHandle LoadLibrary(const std::filesystem::path& path);

// The address of the export `name`, or nullptr when the library has none.
void* GetProcAddress(LibraryHandle library, const char* name);

// Releases one load of the library. False when the handle is null or the
// dynamic linker refuses.
bool FreeLibrary(LibraryHandle library);

// The dynamic linker's message for the last failure of this thread, or empty.
std::string LastLibraryError();

// The file of the loaded library (or program) that contains `address`; empty
// when the address belongs to none. A library uses it to find itself.
std::filesystem::path ModulePathOf(const void* address);

// Looks up an export as a function pointer of type Fn.
template<typename Fn>
Fn GetProc(LibraryHandle library, const char* name)
{
    return reinterpret_cast<Fn>(GetProcAddress(library, name));
}

// Owns one load of a library and releases it when it goes out of scope.
class ScopedLibrary {
public:
    ScopedLibrary() = default;
    explicit ScopedLibrary(const std::filesystem::path& path)
        : m_handle(LoadLibrary(path))
    {
    }
    ~ScopedLibrary() { reset(); }

    ScopedLibrary(const ScopedLibrary&) = delete;
    ScopedLibrary& operator=(const ScopedLibrary&) = delete;
    ScopedLibrary(ScopedLibrary&& other) noexcept
        : m_handle(std::exchange(other.m_handle, nullptr))
    {
    }
    ScopedLibrary& operator=(ScopedLibrary&& other) noexcept
    {
        if (this != &other) {
            reset();
            m_handle = std::exchange(other.m_handle, nullptr);
        }
        return *this;
    }

    explicit operator bool() const { return m_handle != nullptr; }
    LibraryHandle get() const { return m_handle; }

    void* symbol(const char* name) const { return GetProcAddress(m_handle, name); }
    template<typename Fn>
    Fn function(const char* name) const { return GetProc<Fn>(m_handle, name); }

    // Gives up ownership; the library stays loaded.
    LibraryHandle release() { return std::exchange(m_handle, nullptr); }

    void reset()
    {
        if (m_handle)
            FreeLibrary(std::exchange(m_handle, nullptr));
    }

private:
    LibraryHandle m_handle { nullptr };
};

}
