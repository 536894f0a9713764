#pragma once
// Class registration and creation by class id. Each registered class is one
// small entry file in a per-user store outside the program folder, naming the
// library that implements the class; creating an instance loads that library
// and asks its class factory, as the component model does on other systems.

#include <velmora/contract/Com.h>

#include <filesystem>
#include <optional>
#include <string_view>

namespace velmora::platform {

// $XDG_DATA_HOME/velmora/classes, or ~/.local/share/velmora/classes when
// XDG_DATA_HOME is unset, empty or relative. The folder need not exist yet.
std::filesystem::path RegistrationStoreDir();

// Records that `library` implements the class `clsid` (canonical text with
// braces; case is ignored). `library` must be an absolute path to a regular
// file. The entry is replaced atomically: a reader sees the old or the new one.
// kOk on success, kInvalidArg for a bad id or path, kRegistrationFailed when
// the store cannot be written.
com::HResult RegisterClassLibrary(std::string_view clsid, const std::filesystem::path& library);

// Removes the entry of `clsid`. kOk when removed, kFalse when there was none,
// kInvalidArg for a bad id, kRegistrationFailed when it cannot be removed.
com::HResult UnregisterClassLibrary(std::string_view clsid);

// The library registered for `clsid`, when the entry is well-formed and still
// names an absolute path to an existing regular file. Anything else, a damaged
// entry included, counts as not registered.
std::optional<std::filesystem::path> LookupClassLibrary(std::string_view clsid);

// Creates an instance of `clsid` and returns its interface `iid` in *out.
// kClassNotRegistered while the class is not registered; kFail when the
// library cannot be loaded or has no DllGetClassObject; otherwise what the
// class factory returns. *out is null on failure. The library stays loaded for
// the rest of the run, as the instance's code lives in it.
com::HResult CreateInstance(std::string_view clsid, std::string_view iid, void** out);

// True when `clsid` has the canonical form {XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}.
bool IsWellFormedGuid(std::string_view clsid);

}
