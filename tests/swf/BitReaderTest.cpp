/*
 * Checks the bit-level and byte-level reads that SWF records are made of, then two users of them,
 * readRect and TagStream. The tests lay out bytes by hand and read them front to back with one
 * reader, so an expectation depends on the position that the reads before it left behind. Running
 * out of data shows up as a result whose ok() is false, or as no tag at all from TagStream.
 */
#include <velmora/swf/BitReader.h>
#include <velmora/swf/Records.h>
#include <velmora/swf/TagStream.h>

#include <gtest/gtest.h>

#include <vector>

using namespace velmora::swf;

TEST(BitReader, BitFieldsReadMostSignificantBitFirstAndSignExtend)
{
    // 1011 0010 1111 0000
    std::vector<std::uint8_t> data { 0xb2, 0xf0 };
    BitReader r(data);
    EXPECT_EQ(r.ub(1).value(), 1u);
    // A field of no bits gives 0 and moves nothing: the sb(3) after it still starts at the second
    // bit.
    EXPECT_EQ(r.ub(0).value(), 0u);
    EXPECT_EQ(r.sb(3).value(), 3); // 011
    EXPECT_EQ(r.sb(4).value(), 2); // 0010
    // 11110 is 30 unsigned; with its top bit set it becomes 30 - 32 = -2.
    EXPECT_EQ(r.sb(5).value(), -2); // 11110
    EXPECT_EQ(r.ub(3).value(), 0u);
    // 1 + 0 + 3 + 4 + 5 + 3 = 16 bits are used up, so even a single bit more must fail.
    EXPECT_FALSE(r.ub(1).ok()) << "read past the end";
}

TEST(BitReader, FullWidthFieldsAndFixedPoint)
{
    std::vector<std::uint8_t> data { 0xff, 0xff, 0xff, 0xff, 0x80, 0x00, 0x00, 0x00, 0x00, 0x00 };
    BitReader r(data);
    EXPECT_EQ(r.ub(32).value(), 0xffffffffu);
    EXPECT_EQ(r.sb(32).value(), INT32_MIN);
    EXPECT_FALSE(r.ub(33).ok());
    // FB: 16.16 signed, here 19 bits: 0 0000 0000 0000 0000 .. -> 0.0
    std::vector<std::uint8_t> half { 0x40, 0x00, 0x00 }; // 0100 0000 ... as an 18-bit FB = 0x10000 = 1.0
    BitReader h(half);
    EXPECT_DOUBLE_EQ(h.fb(18).value(), 1.0);
}

TEST(BitReader, AlignedReadsDropPartialBytesAndCheckBounds)
{
    std::vector<std::uint8_t> data { 0x80, 0x34, 0x12, 0x00, 0x01, 'h', 'i', 0, 'x' };
    BitReader r(data);
    EXPECT_TRUE(r.flag().value());
    EXPECT_EQ(r.u16().value(), 0x1234) << "the rest of the first byte is skipped";
    // Low byte first as well: 0x00 is the fraction and 0x01 the whole part, 0x0100 / 256 = 1.0.
    EXPECT_DOUBLE_EQ(r.fixed8().value(), 1.0);
    EXPECT_EQ(r.string().value(), "hi");
    // Neither this failed read nor the u16 after it may move the position, or u8() would no longer
    // find the 'x'.
    EXPECT_FALSE(r.string().ok()) << "no terminating NUL";
    EXPECT_FALSE(r.u16().ok());
    EXPECT_EQ(r.u8().value(), 'x');
    EXPECT_TRUE(r.atEnd());
    EXPECT_FALSE(r.u8().ok());
    EXPECT_FALSE(r.bytes(1).ok());
}

TEST(BitReader, EncodedU32)
{
    struct Case {
        std::vector<std::uint8_t> bytes;
        std::uint32_t value;
        std::size_t used;
    };
    for (const auto& c : std::vector<Case> {
             { { 0x05 }, 5, 1 },
             { { 0x80, 0x01 }, 128, 2 },
             { { 0xff, 0xff, 0xff, 0xff, 0x0f }, 0xffffffffu, 5 },
             // A sixth continuation byte is not read: the value stops at 5 bytes.
             { { 0x81, 0x80, 0x80, 0x80, 0x80, 0x7f }, 1, 5 },
         }) {
        BitReader r(c.bytes);
        EXPECT_EQ(r.encodedU32().value(), c.value);
        EXPECT_EQ(r.position(), c.used);
    }
    // Both bytes have the continuation bit set, and the data ends where a third is due.
    std::vector<std::uint8_t> cut { 0x80, 0x80 };
    BitReader r(cut);
    EXPECT_FALSE(r.encodedU32().ok());
}

TEST(BitReader, RectWithZeroAndWideFields)
{
    std::vector<std::uint8_t> zero { 0x00 };
    BitReader z(zero);
    EXPECT_EQ(readRect(z).value(), Rect {});
    // nbits = 15: 550x400 px stage in twips.
    std::vector<std::uint8_t> stage { 0x78, 0x00, 0x05, 0x5f, 0x00, 0x00, 0x0f, 0xa0, 0x00 };
    BitReader s(stage);
    auto rect = readRect(s).value();
    EXPECT_EQ(rect.xMax, 11000);
    EXPECT_EQ(rect.yMax, 8000);
    // The width of 15 calls for 60 more bits, and only 11 follow.
    std::vector<std::uint8_t> cut { 0x78, 0x00 };
    BitReader c(cut);
    EXPECT_FALSE(readRect(c).ok());
}

TEST(TagStream, ShortAndLongHeadersAndClampedLengths)
{
    // A header is a little-endian word with the code above the low six bits: 0x0243 is 9 << 6 | 3.
    // Low bits of 0x3f say that a 32-bit length follows.
    std::vector<std::uint8_t> data {
        0x40, 0x00, // ShowFrame, length 0
        0x43, 0x02, 0xaa, 0xbb, 0xcc, // code 9, length 3
        0xbf, 0x00, 0x02, 0x00, 0x00, 0x00, 0x11, 0x22, // code 2, long length 2
        0xbf, 0x00, 0xff, 0xff, 0xff, 0x7f, 0x33, // long length far past the end
    };
    TagStream stream(data);
    auto a = stream.next();
    ASSERT_TRUE(a);
    EXPECT_EQ(a->code, 1);
    EXPECT_EQ(a->body.size(), 0u);
    auto b = stream.next();
    EXPECT_EQ(b->code, 9);
    EXPECT_EQ(b->body.size(), 3u);
    auto c = stream.next();
    EXPECT_EQ(c->code, 2);
    EXPECT_EQ(c->headerSize, 6);
    EXPECT_EQ(c->body.size(), 2u);
    auto d = stream.next();
    ASSERT_TRUE(d);
    EXPECT_TRUE(d->truncated());
    EXPECT_EQ(d->body.size(), 1u);
    EXPECT_FALSE(stream.next());
    // A header cut in the middle of its long length gives no tag.
    std::vector<std::uint8_t> cut { 0xbf, 0x00, 0x02 };
    EXPECT_FALSE(TagStream(cut).next());
}
