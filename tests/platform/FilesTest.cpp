/*
 * Checks which paths count as existing files, using real files, folders and links in a temporary
 * folder, and where the running program is found.
 */
#include "TempDir.h"

#include <velmora/platform/Files.h>

#include <gtest/gtest.h>

using namespace velmora::platform;

TEST(Files, FileExistsOnlyForRegularFiles)
{
    velmora::test::TempDir dir;
    auto file = dir.write("Flash10i.ocx", "x");
    auto folder = dir.path() / "Flash10i.dll";
    std::filesystem::create_directory(folder);
    std::filesystem::create_symlink(file, dir.path() / "link-to-file");
    std::filesystem::create_symlink(folder, dir.path() / "link-to-folder");
    std::filesystem::create_symlink(dir.path() / "gone", dir.path() / "dangling");

    struct Case {
        std::filesystem::path path;
        bool exists;
    };
    // Links are judged by their target. A path below a file and an empty path must give false, and
    // /dev/null exists but is a device, not a regular file.
    const Case cases[] = {
        { file, true },
        { dir.path() / "link-to-file", true },
        { folder, false },
        { dir.path() / "link-to-folder", false },
        { dir.path() / "dangling", false },
        { dir.path() / "missing", false },
        { file / "below-a-file", false },
        { "", false },
        { "/dev/null", false },
    };
    for (const auto& c : cases)
        EXPECT_EQ(FileExists(c.path), c.exists) << c.path;
}

TEST(Files, ProgramFolderIsTheFolderOfTheRunningProgram)
{
    // canonical() resolves links in the build path, so ProgramFolder has to return a resolved path
    // as well.
    EXPECT_EQ(ProgramFolder(), std::filesystem::canonical(TEST_BINARY_DIR));
}
