// The four functions the library exports, the only symbols it makes visible.

#include "ClassFactory.h"

#include <velmora/contract/ClassFactory.h>
#include <velmora/contract/ShockwaveFlash.h>
#include <velmora/platform/ClassRegistry.h>

#include <dlfcn.h>

#include <filesystem>
#include <system_error>

#define VELMORA_EXPORT extern "C" __attribute__((visibility("default")))

using namespace velmora;

namespace {

// The file this code was loaded from, made absolute with links resolved, so
// the entry keeps naming the library whatever the caller's working folder.
std::optional<std::filesystem::path> ownLibraryPath()
{
    Dl_info info {};
    if (dladdr(reinterpret_cast<void*>(&ownLibraryPath), &info) == 0 || !info.dli_fname)
        return std::nullopt;
    std::error_code error;
    auto path = std::filesystem::canonical(info.dli_fname, error);
    if (error)
        return std::nullopt;
    return path;
}

}

VELMORA_EXPORT com::HResult DllGetClassObject(const char* clsid, const char* iid, void** out)
{
    if (!out)
        return com::kPointer;
    *out = nullptr;
    if (!clsid || !iid)
        return com::kInvalidArg;
    if (!com::SameGuid(clsid, com::kClsidShockwaveFlash))
        return com::kClassNotAvailable;
    auto* factory = control::ClassFactory::create();
    auto result = factory->QueryInterface(iid, out);
    factory->Release();
    return result;
}

VELMORA_EXPORT com::HResult DllRegisterServer()
{
    auto path = ownLibraryPath();
    if (!path)
        return com::kRegistrationFailed;
    auto result = platform::RegisterClassLibrary(com::kClsidShockwaveFlash, *path);
    return result == com::kOk ? com::kOk : com::kRegistrationFailed;
}

VELMORA_EXPORT com::HResult DllUnregisterServer()
{
    auto result = platform::UnregisterClassLibrary(com::kClsidShockwaveFlash);
    return com::Succeeded(result) ? com::kOk : result;
}

VELMORA_EXPORT com::HResult DllCanUnloadNow()
{
    return control::ModuleState::inUse() ? com::kFalse : com::kOk;
}
