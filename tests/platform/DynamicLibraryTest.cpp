/*
 * Loads the small test class libraries through both the plain handle functions and the owning
 * ScopedLibrary. Failures must come back as null, false or an empty path, with an error text after
 * a failed load or symbol lookup.
 */
#include "TempDir.h"

#include <velmora/contract/ClassFactory.h>
#include <velmora/platform/DynamicLibrary.h>

#include <gtest/gtest.h>

using namespace velmora;
using namespace velmora::platform;

TEST(DynamicLibrary, LoadsLooksUpAndFrees)
{
    LibraryHandle library = LoadLibrary(TEST_CLASSLIB_REGISTERS);
    ASSERT_NE(library, nullptr) << LastLibraryError();
    void* entry = GetProcAddress(library, com::kDllGetClassObject);
    EXPECT_NE(entry, nullptr);
    // Maps an address inside the library back to its file, which is how the registering test
    // library finds its own path.
    EXPECT_EQ(ModulePathOf(entry), std::filesystem::path(TEST_CLASSLIB_REGISTERS));
    EXPECT_EQ(GetProcAddress(library, "NoSuchExport"), nullptr);
    EXPECT_FALSE(LastLibraryError().empty());
    EXPECT_TRUE(FreeLibrary(library));
}

TEST(DynamicLibrary, FailuresGiveNullAndFalse)
{
    velmora::test::TempDir dir;
    auto notALibrary = dir.write("fake.ocx", "MZ this is not a shared object");
    // An empty path, a missing file, a file with the wrong contents and a folder must all fail
    // alike.
    for (const auto& path : { std::filesystem::path(), dir.path() / "missing.so", notALibrary, dir.path() }) {
        EXPECT_EQ(LoadLibrary(path), nullptr) << path;
        EXPECT_FALSE(LastLibraryError().empty());
    }
    EXPECT_EQ(GetProcAddress(nullptr, "DllRegisterServer"), nullptr);
    EXPECT_FALSE(FreeLibrary(nullptr));
    EXPECT_TRUE(ModulePathOf(nullptr).empty());
}

TEST(DynamicLibrary, ScopedLibraryReleasesOnceAndMoves)
{
    // This variant's entry point only returns kFalse. The registering one would write to the real
    // user's store, as this test does not redirect XDG_DATA_HOME.
    ScopedLibrary first(TEST_CLASSLIB_DECLINES);
    ASSERT_TRUE(first);
    auto registerServer = first.function<com::DllRegisterServerFn>(com::kDllRegisterServer);
    ASSERT_NE(registerServer, nullptr);
    EXPECT_EQ(registerServer(), com::kFalse);

    // A move empties its source, so a single owner is left to free the library.
    ScopedLibrary second(std::move(first));
    EXPECT_FALSE(first);
    EXPECT_TRUE(second);
    ScopedLibrary third;
    third = std::move(second);
    EXPECT_NE(third.symbol(com::kDllGetClassObject), nullptr);
    third.reset();
    EXPECT_FALSE(third);

    EXPECT_FALSE(ScopedLibrary(std::filesystem::path("/nonexistent/lib.so")));
}
