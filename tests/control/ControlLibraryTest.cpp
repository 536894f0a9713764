// The control library as the player meets it: loaded from the bin folder,
// registered, created by class id, then driven through the contract.

#include "ControlHarness.h"

#include <velmora/platform/ClassRegistry.h>

#include <gtest/gtest.h>

#include <filesystem>

using namespace velmora;
using namespace velmora::test;
using com::FlashProperty;

namespace {

// Makes a null-terminated copy, since a string_view promises no terminator and getClassObject
// takes C strings. The temporary lasts until the end of the full expression, so its c_str() holds
// for the call.
std::string idString(std::string_view id) { return std::string(id); }

TEST(ControlLibrary, ExportsTheFourFunctions)
{
    auto& lib = ControlLibrary::get();
    ASSERT_NE(lib.handle, nullptr);
    EXPECT_NE(lib.getClassObject, nullptr);
    EXPECT_NE(lib.registerServer, nullptr);
    EXPECT_NE(lib.unregisterServer, nullptr);
    EXPECT_NE(lib.canUnloadNow, nullptr);
}

TEST(ControlLibrary, RegistersCreatesAndUnregisters)
{
    auto& lib = ControlLibrary::get();
    ASSERT_NE(lib.registerServer, nullptr);
    void* out = nullptr;
    // Holds only while the store has no entry for the class, so this must come before the first
    // registerServer().
    EXPECT_EQ(platform::CreateInstance(com::kClsidShockwaveFlash, com::kIidShockwaveFlash, &out), com::kClassNotRegistered);

    ASSERT_EQ(lib.registerServer(), com::kOk);
    auto registered = platform::LookupClassLibrary(com::kClsidShockwaveFlash);
    ASSERT_TRUE(registered.has_value());
    // Paths compare by their text, so the registered path must already have its links and dot
    // parts resolved to equal canonical().
    EXPECT_EQ(*registered, std::filesystem::canonical(controlLibraryPath()));

    ASSERT_EQ(platform::CreateInstance(com::kClsidShockwaveFlash, com::kIidShockwaveFlash, &out), com::kOk);
    ASSERT_NE(out, nullptr);
    auto* control = static_cast<com::IShockwaveFlash*>(out);
    EXPECT_NE(control->Window(), nullptr);
    // The live control keeps the library in use. Release() must then free it at once, because the
    // event loop does not run before the next check.
    EXPECT_EQ(lib.canUnloadNow(), com::kFalse);
    control->Release();
    EXPECT_EQ(lib.canUnloadNow(), com::kOk);

    EXPECT_EQ(lib.unregisterServer(), com::kOk);
    EXPECT_FALSE(platform::LookupClassLibrary(com::kClsidShockwaveFlash).has_value());
    // Registering must work again after an unregister, and the store is left with the class in it.
    EXPECT_EQ(lib.registerServer(), com::kOk);
}

TEST(ControlLibrary, FactoryAndControlAnswerOnlyTheirInterfaces)
{
    auto& lib = ControlLibrary::get();
    ASSERT_NE(lib.getClassObject, nullptr);
    // Starts non-null so that the check below proves the failed call wrote null.
    void* out = reinterpret_cast<void*>(1);
    EXPECT_EQ(lib.getClassObject("{00000000-0000-0000-0000-000000000001}", idString(com::kIidClassFactory).c_str(), &out),
        com::kClassNotAvailable);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(lib.getClassObject(idString(com::kClsidShockwaveFlash).c_str(), idString(com::kIidClassFactory).c_str(), nullptr), com::kPointer);

    // Class ids compare without regard to case.
    ASSERT_EQ(lib.getClassObject("{d27cdb6e-ae6d-11cf-96b8-444553540000}", idString(com::kIidUnknown).c_str(), &out), com::kOk);
    // The pointer was asked for as IUnknown, so it is cast to that first and then down. Going
    // straight from void* would skip any pointer adjustment.
    auto* factory = static_cast<com::IClassFactory*>(static_cast<com::IUnknown*>(out));
    void* control = reinterpret_cast<void*>(1);
    EXPECT_EQ(factory->CreateInstance(com::kIidShockwaveFlashEvents, &control), com::kNoInterface);
    EXPECT_EQ(control, nullptr);
    factory->Release();

    ControlInstance instance;
    ASSERT_NE(instance.get(), nullptr);
    void* unknown = nullptr;
    ASSERT_EQ(instance->QueryInterface(com::kIidUnknown, &unknown), com::kOk);
    // Release() returns the references left: QueryInterface raised the count from 1 to 2, so 1
    // remains, the one that the ControlInstance gives back.
    EXPECT_EQ(static_cast<com::IUnknown*>(unknown)->Release(), 1u);
    void* none = reinterpret_cast<void*>(1);
    EXPECT_EQ(instance->QueryInterface(com::kIidClassFactory, &none), com::kNoInterface);
    EXPECT_EQ(none, nullptr);
}

}
