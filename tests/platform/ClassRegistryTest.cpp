/*
 * Exercises the per-user store that maps a class id to a library file, and the creation of objects
 * through it. The fixture points XDG_DATA_HOME at a temporary folder, so registrations made by the
 * tests or by the loaded libraries land there. Tests either register through the API or write the
 * entry file directly, then look the class up and create it. The failure codes tell apart a class
 * with no usable entry, a file that will not load, a library without the class and an object
 * without the interface.
 */
#include "TempDir.h"
#include "TestClassLibrary.h"

#include <velmora/contract/ClassFactory.h>
#include <velmora/platform/ClassRegistry.h>
#include <velmora/platform/DynamicLibrary.h>

#include <gtest/gtest.h>

using namespace velmora;
using namespace velmora::platform;
using velmora::test::ScopedEnv;
using velmora::test::TempDir;

namespace {

constexpr const char* kOtherClsid = "{00000000-1111-2222-3333-444444444444}";

class ClassRegistry : public ::testing::Test {
protected:
    TempDir m_data;
    // Must follow m_data, whose path it reads. Destruction runs in reverse, so the variable is
    // restored before the folder is removed.
    ScopedEnv m_env { "XDG_DATA_HOME", m_data.path().c_str() };

    // The entry's name is the class id in upper case without its braces. Tests use this path to
    // plant damaged entries behind the API's back.
    std::filesystem::path entryFile() const
    {
        return m_data.path() / "velmora" / "classes" / "5A1E0C2B-7D44-4E1B-9C3A-0F6B2D8E1A77.library";
    }
};

// Calls the library's self-registration as the player does, and releases it.
com::HResult RegisterThroughLibrary(const char* library)
{
    // Stays loaded until this function returns, so the entry point is called while its code is
    // still mapped; the result is a plain value that outlives the library.
    ScopedLibrary loaded(library);
    if (!loaded)
        return com::kFail;
    auto registerServer = loaded.function<com::DllRegisterServerFn>(com::kDllRegisterServer);
    return registerServer ? registerServer() : com::kNotImplemented;
}

}

TEST_F(ClassRegistry, StoreFollowsXdgDataHomeAndFallsBackToHome)
{
    EXPECT_EQ(RegistrationStoreDir(), m_data.path() / "velmora" / "classes");

    ScopedEnv home("HOME", "/home/someone");
    // Unset, empty and relative values all count as no setting, and the store then falls back to
    // .local/share under HOME.
    for (const char* unusable : { static_cast<const char*>(nullptr), "", "relative/data" }) {
        // Overrides the fixture's value for one turn of the loop and puts it back at the end of
        // that turn.
        ScopedEnv data("XDG_DATA_HOME", unusable);
        EXPECT_EQ(RegistrationStoreDir(), std::filesystem::path("/home/someone/.local/share/velmora/classes"))
            << (unusable ? unusable : "(unset)");
    }
}

TEST_F(ClassRegistry, RegisterLookupAndUnregister)
{
    std::filesystem::path library = TEST_CLASSLIB_REGISTERS;
    EXPECT_FALSE(LookupClassLibrary(test::kTestClsid));

    ASSERT_EQ(RegisterClassLibrary(test::kTestClsid, library), com::kOk);
    EXPECT_EQ(LookupClassLibrary(test::kTestClsid), library);
    // Ids differ only in case: one class.
    EXPECT_EQ(LookupClassLibrary("{5a1e0c2b-7d44-4e1b-9c3a-0f6b2d8e1a77}"), library);
    EXPECT_FALSE(LookupClassLibrary(kOtherClsid));

    // Registering again replaces the entry and leaves no temporary file.
    std::filesystem::path other = TEST_CLASSLIB_DECLINES;
    ASSERT_EQ(RegisterClassLibrary(test::kTestClsid, other), com::kOk);
    EXPECT_EQ(LookupClassLibrary(test::kTestClsid), other);
    // A default-constructed directory_iterator is the end, so the distance is the number of
    // entries in the folder: just the one replaced entry.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(RegistrationStoreDir()), {}), 1);

    EXPECT_EQ(UnregisterClassLibrary(test::kTestClsid), com::kOk);
    EXPECT_FALSE(LookupClassLibrary(test::kTestClsid));
    // Removing an absent entry is not an error: it gives kFalse, whereas a malformed id gives
    // kInvalidArg.
    EXPECT_EQ(UnregisterClassLibrary(test::kTestClsid), com::kFalse);
}

TEST_F(ClassRegistry, RefusesBadIdsAndPathsWithoutWritingAnything)
{
    std::filesystem::path library = TEST_CLASSLIB_REGISTERS;
    struct Case {
        const char* clsid;
        std::filesystem::path library;
    };
    // Each row breaks one rule: the first four have a bad id with a good library, the rest a good
    // id with a bad path. The disguised path is 38 characters long, the same as a braced id, so a
    // length check alone would let it through.
    const Case cases[] = {
        { "5A1E0C2B-7D44-4E1B-9C3A-0F6B2D8E1A77", library }, // no braces
        { "{5A1E0C2B-7D44-4E1B-9C3A-0F6B2D8E1A7}", library }, // one digit short
        { "{5A1E0C2B-7D44-4E1B-9C3A-0F6B2D8E1AZZ}", library }, // not hex
        { "{../../../../../../tmp/evil-000000000}", library }, // a path in disguise
        { test::kTestClsid, "relative/lib.so" },
        { test::kTestClsid, m_data.path() }, // a folder
        { test::kTestClsid, m_data.path() / "missing.so" },
        { test::kTestClsid, "" },
    };
    for (const auto& c : cases) {
        EXPECT_EQ(RegisterClassLibrary(c.clsid, c.library), com::kInvalidArg) << c.clsid << " " << c.library;
        EXPECT_FALSE(LookupClassLibrary(c.clsid));
    }
    // Not even the folder may exist, which means that arguments have to be checked before the
    // store is created.
    EXPECT_FALSE(std::filesystem::exists(RegistrationStoreDir()));
    EXPECT_EQ(UnregisterClassLibrary("not a guid"), com::kInvalidArg);
}

TEST_F(ClassRegistry, DamagedEntriesCountAsNotRegistered)
{
    std::string library = TEST_CLASSLIB_REGISTERS;
    // A valid entry is one absolute path to an existing regular file, closed by a line end; each
    // text here departs from that. The explicit length in the garbage entry keeps its leading zero
    // byte, which would otherwise end the string at once.
    const std::string entries[] = {
        "",
        library, // no line end: a half-written entry
        library + "\n" + library + "\n",
        "relative/lib.so\n",
        (m_data.path() / "missing.so").string() + "\n",
        m_data.path().string() + "\n",
        std::string("\0\x01\x02garbage\xff\n", 13),
        std::string(8000, '/') + "\n",
    };
    for (const auto& text : entries) {
        std::filesystem::create_directories(entryFile().parent_path());
        std::ofstream(entryFile(), std::ios::binary | std::ios::trunc) << text;
        EXPECT_FALSE(LookupClassLibrary(test::kTestClsid)) << text.substr(0, 60);
        // Starts as a non-null dummy, so the null check below proves that a failed creation clears
        // the output.
        void* object = reinterpret_cast<void*>(1);
        EXPECT_EQ(CreateInstance(test::kTestClsid, test::kIidAnswer, &object), com::kClassNotRegistered);
        EXPECT_EQ(object, nullptr);
    }
    // A folder where the entry should be.
    std::filesystem::remove(entryFile());
    std::filesystem::create_directories(entryFile());
    EXPECT_FALSE(LookupClassLibrary(test::kTestClsid));
}

TEST_F(ClassRegistry, SelfRegistrationDecidesWhetherTheClassCanBeCreated)
{
    void* object = nullptr;
    EXPECT_EQ(CreateInstance(test::kTestClsid, test::kIidAnswer, &object), com::kClassNotRegistered);

    // Returning 1 or having no entry point registers nothing.
    EXPECT_EQ(RegisterThroughLibrary(TEST_CLASSLIB_DECLINES), com::kFalse);
    EXPECT_EQ(RegisterThroughLibrary(TEST_CLASSLIB_UNREGISTRABLE), com::kNotImplemented);
    EXPECT_EQ(CreateInstance(test::kTestClsid, test::kIidAnswer, &object), com::kClassNotRegistered);

    EXPECT_EQ(RegisterThroughLibrary(TEST_CLASSLIB_REGISTERS), com::kOk);
    // The library registered the path it was loaded from, so the lookup must lead back to that
    // same file.
    EXPECT_EQ(LookupClassLibrary(test::kTestClsid), std::filesystem::path(TEST_CLASSLIB_REGISTERS));

    ASSERT_EQ(CreateInstance(test::kTestClsid, test::kIidAnswer, &object), com::kOk);
    ASSERT_NE(object, nullptr);
    auto* answer = static_cast<test::IAnswer*>(object);
    EXPECT_EQ(answer->answer(), 42);
    // Zero means the caller held the only reference: neither the factory nor CreateInstance kept
    // one.
    EXPECT_EQ(answer->Release(), 0u);

    // The factory's refusal comes through as it is.
    object = reinterpret_cast<void*>(1);
    // The id is well formed but the object does not implement it, so this reaches the object's
    // QueryInterface and its kNoInterface comes back.
    EXPECT_EQ(CreateInstance(test::kTestClsid, "{12345678-1234-1234-1234-123456789ABC}", &object), com::kNoInterface);
    EXPECT_EQ(object, nullptr);
    EXPECT_EQ(CreateInstance(test::kTestClsid, test::kIidAnswer, nullptr), com::kPointer);
}

TEST_F(ClassRegistry, RegisteredFileThatIsNoLibraryFailsToCreate)
{
    auto notALibrary = m_data.write("fake.ocx", "this is not a shared object");
    // Registration accepts any existing regular file by absolute path; whether it loads shows only
    // at creation, which then gives kFail and not kClassNotRegistered.
    ASSERT_EQ(RegisterClassLibrary(test::kTestClsid, notALibrary), com::kOk);
    void* object = reinterpret_cast<void*>(1);
    EXPECT_EQ(CreateInstance(test::kTestClsid, test::kIidAnswer, &object), com::kFail);
    EXPECT_EQ(object, nullptr);

    // A real library registered for a class it does not implement.
    ASSERT_EQ(RegisterClassLibrary(kOtherClsid, TEST_CLASSLIB_REGISTERS), com::kOk);
    // The entry is found and the library loads, but its DllGetClassObject knows only kTestClsid,
    // and its kClassNotAvailable is passed on.
    EXPECT_EQ(CreateInstance(kOtherClsid, test::kIidAnswer, &object), com::kClassNotAvailable);
    EXPECT_EQ(object, nullptr);
}
