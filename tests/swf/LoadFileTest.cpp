// Loading a movie from a file: only regular files are read, and nothing
// under a movie's name can hold the loader up.

#include "SwfBuilder.h"

#include <velmora/swf/Player.h>

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

using namespace velmora;

TEST(LoadFile, OnlyRegularFilesAreReadAndNothingWaits)
{
    std::string folder = ::testing::TempDir() + "velmora-load-XXXXXX";
    // mkdtemp replaces the six X in place, so from here on the string holds the real folder name.
    ASSERT_NE(::mkdtemp(folder.data()), nullptr);
    std::string fifo = folder + "/movie.swf";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // Nobody writes to the fifo, so an ordinary blocking open would wait without end, and
    // /dev/zero never runs out of bytes.
    for (const std::string& path : { fifo, folder, std::string("/dev/zero") }) {
        SCOPED_TRACE(path);
        auto loaded = swf::Player::loadFile(path);
        ASSERT_FALSE(loaded.ok());
        EXPECT_NE(loaded.error().message.find("not a regular file"), std::string::npos);
    }
    ::unlink(fifo.c_str());

    std::string good = folder + "/good.swf";
    auto bytes = test::SwfBuilder(8).showFrame().end().fws();
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before it is loaded.
    std::ofstream(good, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    EXPECT_TRUE(swf::Player::loadFile(good).ok());
    // The last argument limits the size: one byte less than the file has, and the same movie is
    // refused.
    EXPECT_FALSE(swf::Player::loadFile(good, nullptr, bytes.size() - 1).ok());
    ::unlink(good.c_str());
    ::rmdir(folder.c_str());
}
