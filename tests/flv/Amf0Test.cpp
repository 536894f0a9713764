/*
 * Parses hand-made AMF0 bytes and checks the values, the errors and the metadata drawn from them.
 * Single values go through readAll to readAmf0; whole script bodies go through readScriptCall, and
 * the resulting call is then given to isMetadataCall and metadataFromCall. The large body from
 * richMetadata serves twice, once complete and once cut at each possible length. The remaining
 * tests feed in malformed values, an object without its end marker and durations that make no
 * sense.
 */
#include <gtest/gtest.h>

#include "FlvBuilder.h"

#include <velmora/flv/Amf0.h>
#include <velmora/flv/FlvMetadata.h>

using namespace velmora::flv;
using velmora::testing::amfNumber;
using velmora::testing::amfString;

namespace {

// Reads one value from the start of the bytes. The offset that readAmf0 advances is dropped, so
// bytes left over after the value go unnoticed here.
velmora::Result<AmfValue> readAll(const std::vector<std::uint8_t>& bytes)
{
    std::size_t offset = 0;
    return readAmf0(bytes, offset);
}

// onMetaData as writers make it: an ECMA array with a nested keyframes
// object of two strict arrays, a date, a boolean and a long string.
std::vector<std::uint8_t> richMetadata()
{
    // 2 is the AMF0 string marker. It is written separately because amfString adds only the length
    // and the characters, which lets the same helper write property names, as these carry no
    // marker.
    std::vector<std::uint8_t> body = { 2 };
    amfString(body, "onMetaData");
    // Marker 8 opens an ECMA array and is followed by a four-byte count, here the nine properties
    // from duration to keyframes.
    body.insert(body.end(), { 8, 0, 0, 0, 9 });
    amfString(body, "duration");
    amfNumber(body, 12.5);
    amfString(body, "width");
    amfNumber(body, 320);
    amfString(body, "height");
    amfNumber(body, 240);
    amfString(body, "videocodecid");
    amfNumber(body, 7);
    amfString(body, "stereo");
    body.insert(body.end(), { 1, 1 });
    amfString(body, "creationdate");
    // A date is marker 11, an eight-byte double and a signed two-byte time zone; 0xFFC4 is 65476,
    // and less 65536 that gives -60.
    body.insert(body.end(), { 11 });
    for (int i = 0; i < 8; ++i)
        body.push_back(0);
    body.insert(body.end(), { 0xFF, 0xC4 }); // -60 minutes
    amfString(body, "comment");
    // Marker 12 is a long string, whose length takes four bytes instead of two.
    body.insert(body.end(), { 12, 0, 0, 0, 3, 'a', 'b', 'c' });
    amfString(body, "nothing");
    body.push_back(5);
    amfString(body, "keyframes");
    body.push_back(3);
    amfString(body, "filepositions");
    // Marker 10 opens a strict array: a four-byte count, then that many values without names and
    // without an end marker.
    body.insert(body.end(), { 10, 0, 0, 0, 2 });
    amfNumber(body, 500);
    amfNumber(body, 100);
    amfString(body, "times");
    body.insert(body.end(), { 10, 0, 0, 0, 2 });
    // Times run backwards on purpose: 4 s belongs to position 500 and 0 s to position 100, so
    // sorting the times alone would pair them wrongly.
    amfNumber(body, 4);
    amfNumber(body, 0);
    // An object ends with an empty name, two zero length bytes, followed by marker 9.
    body.insert(body.end(), { 0, 0, 9 }); // end of keyframes
    body.insert(body.end(), { 0, 0, 9 }); // end of the array
    return body;
}

}

TEST(Amf0Test, ReadsEveryTypeOfRealMetadata)
{
    auto call = readScriptCall(richMetadata());
    ASSERT_TRUE(call.ok()) << call.error().message;
    EXPECT_EQ(call.value().name, "onMetaData");
    ASSERT_EQ(call.value().arguments.size(), 1u);
    const AmfValue& object = call.value().arguments[0];
    EXPECT_EQ(object.type, AmfType::EcmaArray);
    ASSERT_NE(object.find("creationdate"), nullptr);
    EXPECT_EQ(object.find("creationdate")->timezoneMinutes, -60);
    EXPECT_EQ(object.find("comment")->text, "abc");
    EXPECT_EQ(object.find("nothing")->type, AmfType::Null);
    // A boolean is kept in the number field, true as 1.
    EXPECT_EQ(object.find("stereo")->number, 1);

    ASSERT_TRUE(isMetadataCall(call.value()));
    FlvMetadata metadata = metadataFromCall(call.value());
    EXPECT_TRUE(metadata.present);
    EXPECT_DOUBLE_EQ(metadata.duration, 12.5);
    EXPECT_DOUBLE_EQ(metadata.width, 320);
    EXPECT_DOUBLE_EQ(metadata.height, 240);
    EXPECT_EQ(metadata.videoCodecId, 7);
    // The body has no audiocodecid property, and -1 stands for a codec that was not given.
    EXPECT_EQ(metadata.audioCodecId, -1);
    // Sorted by time, each time with its own position.
    ASSERT_EQ(metadata.keyframes.size(), 2u);
    EXPECT_EQ(metadata.keyframes[0].seconds, 0);
    EXPECT_EQ(metadata.keyframes[0].filePosition, 100u);
    EXPECT_EQ(metadata.keyframes[1].seconds, 4);
    EXPECT_EQ(metadata.keyframes[1].filePosition, 500u);
}

// No values are checked: the test fails only if a cut body makes the parser crash or throw. Each
// prefix is its own vector, so a read past the cut also leaves the vector's contents.
TEST(Amf0Test, EveryTruncationIsAnErrorOrAShorterResult)
{
    auto full = richMetadata();
    for (std::size_t length = 0; length < full.size(); ++length) {
        std::vector<std::uint8_t> cut(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(length));
        auto call = readScriptCall(cut);
        if (call.ok())
            (void)metadataFromCall(call.value());
    }
}

TEST(Amf0Test, HostileValuesAreRefused)
{
    struct Case {
        const char* what;
        std::vector<std::uint8_t> bytes;
    };
    std::vector<std::uint8_t> deep;
    // Each round opens an array of one item inside the one before, 10000 levels in 50000 bytes. A
    // reader that recursed without a limit would need as many stack frames.
    for (int i = 0; i < 10000; ++i)
        deep.insert(deep.end(), { 10, 0, 0, 0, 1 }); // arrays in arrays
    // Claimed sizes far exceed the data: the short string claims 65535 bytes and has one, and the
    // strict array claims 4294967295 items and has one. The date has nine of its ten bytes after
    // the marker, so it fails inside the time zone.
    std::vector<Case> cases = {
        { "empty", {} },
        { "unknown type", { 13 } },
        { "movie clip is reserved", { 4 } },
        { "string longer than data", { 2, 0xFF, 0xFF, 'a' } },
        { "long string longer than data", { 12, 0x7F, 0xFF, 0xFF, 0xFF, 'a' } },
        { "strict array claiming four billion items", { 10, 0xFF, 0xFF, 0xFF, 0xFF, 5 } },
        { "number cut short", { 0, 1, 2, 3 } },
        { "date cut short", { 11, 0, 0, 0, 0, 0, 0, 0, 0, 0 } },
        { "nesting bomb", deep },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.what);
        EXPECT_FALSE(readAll(testCase.bytes).ok());
    }
}

TEST(Amf0Test, ObjectWithoutEndMarkerEndsWithTheData)
{
    // Marker 3 opens a plain object, which has no count. The bytes stop after the one property,
    // and what was read so far must still be returned.
    std::vector<std::uint8_t> bytes = { 3 };
    amfString(bytes, "a");
    amfNumber(bytes, 1);
    auto value = readAll(bytes);
    ASSERT_TRUE(value.ok());
    ASSERT_NE(value.value().find("a"), nullptr);
    EXPECT_EQ(value.value().find("a")->number, 1);
}

TEST(Amf0Test, MetadataValuesAreSanitised)
{
    struct Case {
        double duration;
        double expected;
    };
    // Zero replaces a duration that is negative, absurdly large or not finite, while 61.25 passes
    // unchanged. A NaN that slipped through would fail too, because it equals nothing.
    for (auto [duration, expected] : std::vector<Case> { { 0, 0 }, { -5, 0 }, { 1e300, 0 },
             { std::numeric_limits<double>::quiet_NaN(), 0 }, { std::numeric_limits<double>::infinity(), 0 },
             { 61.25, 61.25 } }) {
        auto call = readScriptCall(velmora::testing::metadataBody(duration));
        ASSERT_TRUE(call.ok());
        EXPECT_EQ(metadataFromCall(call.value()).duration, expected) << duration;
    }
    // The name is matched without regard to case; other calls are not metadata.
    std::vector<std::uint8_t> body = { 2 };
    amfString(body, "onCuePoint");
    // The body holds a name and no arguments, which readScriptCall must accept for value() to be
    // usable here.
    EXPECT_FALSE(isMetadataCall(readScriptCall(body).value()));
    body = { 2 };
    amfString(body, "onmetadata");
    EXPECT_TRUE(isMetadataCall(readScriptCall(body).value()));
}
