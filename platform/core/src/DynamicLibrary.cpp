/*
 * Wraps the dynamic linker so that failure shows as null, false or an empty path. Failed linker
 * calls, except in ModulePathOf, leave their message in a string kept per thread. Success does not
 * clear that string, so it is only worth reading right after a failure.
 */
#include <velmora/platform/DynamicLibrary.h>

#include <dlfcn.h>

namespace velmora::platform {

namespace {

thread_local std::string t_lastError;

void RememberError()
{
    // dlerror hands out each message once, so it is copied here.
    const char* message = dlerror();
    t_lastError = message ? message : "";
}

}

LibraryHandle LoadLibrary(const std::filesystem::path& path)
{
    if (path.empty()) {
        t_lastError = "empty library path";
        return nullptr;
    }
    dlerror();
    // RTLD_LOCAL: a control library's symbols must not take the place of the
    // program's own or another library's.
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle)
        RememberError();
    return static_cast<LibraryHandle>(handle);
}

void* GetProcAddress(LibraryHandle library, const char* name)
{
    if (!library || !name)
        return nullptr;
    dlerror();
    void* address = dlsym(library, name);
    if (!address)
        RememberError();
    return address;
}

bool FreeLibrary(LibraryHandle library)
{
    if (!library)
        return false;
    if (dlclose(library) != 0) {
        RememberError();
        return false;
    }
    return true;
}

std::string LastLibraryError()
{
    return t_lastError;
}

std::filesystem::path ModulePathOf(const void* address)
{
    Dl_info info {};
    // Unlike dlclose, dladdr returns 0 for failure.
    if (!address || dladdr(address, &info) == 0 || !info.dli_fname)
        return {};
    std::filesystem::path path(info.dli_fname);
    std::error_code error;
    // The linker may report a relative name; if it cannot be made absolute, it is returned as it
    // is.
    auto absolute = std::filesystem::absolute(path, error);
    return error ? path : absolute;
}

}
