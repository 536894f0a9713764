// A class library as the player meets one: it creates its class through a class
// factory and, depending on the variant, registers itself (returns 0), declines
// (returns 1, the success code that is not S_OK) or has no registration entry.

#include "TestClassLibrary.h"

#include <velmora/contract/ClassFactory.h>
#include <velmora/platform/ClassRegistry.h>
#include <velmora/platform/DynamicLibrary.h>

#include <atomic>

using namespace velmora;

namespace {

// A heap object that counts its references and deletes itself at zero. It starts with one
// reference, owned by its creator, and the private destructor keeps other code from deleting it.
class Answer final : public test::IAnswer {
public:
    com::HResult QueryInterface(std::string_view iid, void** out) override
    {
        if (!out)
            return com::kPointer;
        *out = nullptr;
        if (!com::SameGuid(iid, com::kIidUnknown) && !com::SameGuid(iid, test::kIidAnswer))
            return com::kNoInterface;
        AddRef();
        *out = static_cast<test::IAnswer*>(this);
        return com::kOk;
    }
    std::uint32_t AddRef() override { return ++m_references; }
    std::uint32_t Release() override
    {
        // Kept in a local, because the member is gone after delete.
        std::uint32_t left = --m_references;
        if (left == 0)
            delete this;
        return left;
    }
    int answer() override { return 42; }

private:
    ~Answer() = default;
    std::atomic<std::uint32_t> m_references { 1 };
};

// Lives as one static object for as long as the library is loaded, so its reference counts are
// constants and Release deletes nothing.
class Factory final : public com::IClassFactory {
public:
    com::HResult QueryInterface(std::string_view iid, void** out) override
    {
        if (!out)
            return com::kPointer;
        *out = nullptr;
        if (!com::SameGuid(iid, com::kIidUnknown) && !com::SameGuid(iid, com::kIidClassFactory))
            return com::kNoInterface;
        *out = static_cast<com::IClassFactory*>(this);
        return com::kOk;
    }
    std::uint32_t AddRef() override { return 2; }
    std::uint32_t Release() override { return 1; }
    com::HResult CreateInstance(std::string_view iid, void** out) override
    {
        // The new object holds one reference. On success QueryInterface adds a second and Release
        // drops the first, leaving one for the caller; on refusal Release reaches zero and deletes
        // the object.
        auto* object = new Answer;
        com::HResult result = object->QueryInterface(iid, out);
        object->Release();
        return result;
    }
};

Factory g_factory;

}

// C linkage keeps the name unmangled for lookup by string, and default visibility exports it.
extern "C" __attribute__((visibility("default"))) com::HResult DllGetClassObject(const char* clsid, const char* iid, void** out)
{
    if (!out || !clsid || !iid)
        return com::kPointer;
    *out = nullptr;
    if (!com::SameGuid(clsid, test::kTestClsid))
        return com::kClassNotAvailable;
    return g_factory.QueryInterface(iid, out);
}

#if defined(TEST_CLASSLIB_REGISTERS)
extern "C" __attribute__((visibility("default"))) com::HResult DllRegisterServer()
{
    // Looks up the file that contains this very function, so the registered path is wherever the
    // library was loaded from.
    auto self = platform::ModulePathOf(reinterpret_cast<const void*>(&DllRegisterServer));
    return platform::RegisterClassLibrary(test::kTestClsid, self) == com::kOk ? com::kOk : com::kRegistrationFailed;
}
#elif defined(TEST_CLASSLIB_DECLINES)
// Present but writes no entry, so callers see kFalse; a build without either macro has no such
// symbol at all.
extern "C" __attribute__((visibility("default"))) com::HResult DllRegisterServer()
{
    return com::kFalse;
}
#endif
