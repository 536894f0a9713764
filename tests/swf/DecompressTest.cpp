// Compressed movies: zlib and LZMA bodies, the size cap, truncation.

#include "SwfBuilder.h"

#include <velmora/swf/Decompress.h>
#include <velmora/swf/Header.h>

#include <gtest/gtest.h>

using namespace velmora::swf;
using velmora::test::SwfBuilder;

TEST(Decompress, AllThreeSignaturesGiveTheSameMovie)
{
    SwfBuilder b(10);
    b.showFrame().showFrame().end();
    auto plain = b.fws();
    for (const auto& file : { plain, b.cws(), b.zws() }) {
        auto movie = decodeMovie(file);
        ASSERT_TRUE(movie.ok()) << movie.error().message;
        EXPECT_FALSE(movie.value().truncated);
        EXPECT_EQ(movie.value().header.frameCount, 2);
        EXPECT_EQ(movie.value().header.frameRate, 24.0);
        EXPECT_EQ(movie.value().header.frameSize.xMax, 11000);
        EXPECT_EQ(movie.value().bytes.size(), plain.size());
        // The first 8 bytes are left out because the signature differs between the three forms;
        // all that follows must equal the plain file.
        EXPECT_TRUE(std::equal(plain.begin() + 8, plain.end(), movie.value().bytes.begin() + 8));
    }
}

TEST(Decompress, ZwsLayoutHasCompressedLengthThenProperties)
{
    SwfBuilder b(13);
    b.showFrame().end();
    auto file = b.zws();
    ASSERT_EQ(std::string(file.begin(), file.begin() + 3), "ZWS");
    std::uint32_t compressedLength = file[8] | (file[9] << 8) | (file[10] << 16) | (file[11] << 24);
    // 4-byte length and 5 property bytes follow the 8-byte prefix.
    EXPECT_EQ(compressedLength, file.size() - 8 - 4 - 5);
}

TEST(Decompress, DeclaredSizeIsCappedAndHugeClaimsCostNothing)
{
    SwfBuilder b(10);
    for (int i = 0; i < 1000; ++i)
        b.showFrame();
    b.end();
    auto file = b.cws();
    LoadLimits limits;
    // The cap includes the 8-byte prefix. Prefix and movie header take 21 bytes, so 64 still leave
    // room for the header to be read and cut only the tags.
    limits.maxUncompressedSize = 64;
    auto capped = decodeMovie(file, limits);
    ASSERT_TRUE(capped.ok());
    EXPECT_EQ(capped.value().bytes.size(), 64u);
    EXPECT_TRUE(capped.value().truncated);

    // FileLength says 4 GiB; only what the stream holds is produced.
    file[4] = file[5] = file[6] = file[7] = 0xff;
    auto huge = decodeMovie(file);
    ASSERT_TRUE(huge.ok());
    EXPECT_EQ(huge.value().bytes.size(), b.fws().size());
    EXPECT_TRUE(huge.value().truncated);
    // The size alone would not show a buffer reserved from the claimed length, so the capacity is
    // checked too.
    EXPECT_LT(huge.value().bytes.capacity(), 4u << 20);
}

TEST(Decompress, TruncatedStreamsKeepWhatArrived)
{
    // Noise that does not compress, so half the file is half the movie.
    SwfBuilder b(13);
    // A fixed seed gives the same noise in every run, so the file sizes are repeatable. The shift
    // by 16 skips the low bits, which repeat after short periods in this kind of generator.
    std::uint32_t seed = 1;
    for (int i = 0; i < 50; ++i) {
        std::vector<std::uint8_t> noise(1000);
        for (auto& byte : noise)
            byte = static_cast<std::uint8_t>((seed = seed * 1103515245 + 12345) >> 16);
        b.tag(87, noise).showFrame();
    }
    b.end();
    // Taken by value: the elements of the list are const, and each copy is cut to half.
    for (auto file : { b.cws(), b.zws() }) {
        file.resize(file.size() / 2);
        auto movie = decodeMovie(file);
        ASSERT_TRUE(movie.ok()) << movie.error().message;
        EXPECT_TRUE(movie.value().truncated);
        // 50 tags of 1000 noise bytes make a movie of about 50,400 bytes, so half the file should
        // give roughly 25,000.
        EXPECT_GT(movie.value().bytes.size(), 20000u);
        EXPECT_LT(movie.value().bytes.size(), 30000u);
    }
}

TEST(Decompress, GarbageIsAnErrorNotACrash)
{
    // The inputs go wrong at different depths: no prefix, an unknown signature, packed data that
    // is junk, and a readable prefix with a bad header. In the last one 0x78 asks for four 15-bit
    // coordinates and has three bits left.
    std::vector<std::vector<std::uint8_t>> files {
        {},
        { 'F', 'W', 'S' },
        { 'X', 'W', 'S', 10, 20, 0, 0, 0 },
        { 'C', 'W', 'S', 10, 100, 0, 0, 0, 1, 2, 3, 4, 5, 6 },
        { 'Z', 'W', 'S', 13, 100, 0, 0, 0, 1, 0, 0, 0, 0xff, 0xff, 0xff, 0xff, 0xff, 1, 2 },
        { 'F', 'W', 'S', 10, 9, 0, 0, 0, 0x78 }, // RECT cut short
    };
    for (const auto& file : files)
        EXPECT_FALSE(decodeMovie(file).ok());
    EXPECT_FALSE(inflateLzma(std::vector<std::uint8_t> { 1, 2 }, 10, 10).ok());
}
