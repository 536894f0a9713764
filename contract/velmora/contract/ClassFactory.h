#pragma once
// What a control library exports so that a class can be registered and created
// by its id. The loader looks these names up with the dynamic linker:
//
//   extern "C" HResult DllGetClassObject(const char* clsid, const char* iid, void** out);
//   extern "C" HResult DllRegisterServer();
//   extern "C" HResult DllUnregisterServer();
//   extern "C" HResult DllCanUnloadNow();
//
// DllRegisterServer returns kOk only when the library's classes are written
// into the per-user registration store.

#include <velmora/contract/Com.h>

namespace velmora::com {

class IClassFactory : public IUnknown {
public:
    // Creates an instance and returns the interface `iid` of it.
    virtual HResult CreateInstance(std::string_view iid, void** out) = 0;

protected:
    ~IClassFactory() = default;
};

using DllGetClassObjectFn = HResult (*)(const char* clsid, const char* iid, void** out);
using DllRegisterServerFn = HResult (*)();
using DllUnregisterServerFn = HResult (*)();
using DllCanUnloadNowFn = HResult (*)();

inline constexpr const char* kDllGetClassObject = "DllGetClassObject";
inline constexpr const char* kDllRegisterServer = "DllRegisterServer";
inline constexpr const char* kDllUnregisterServer = "DllUnregisterServer";
inline constexpr const char* kDllCanUnloadNow = "DllCanUnloadNow";

}
