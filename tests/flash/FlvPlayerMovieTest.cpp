// The request texts of the FLV player movie, character for character.

#include <velmora/flash/FlvPlayerMovie.h>

#include <gtest/gtest.h>

using namespace velmora::flash;

// Whole strings are compared because the movie gets these requests as plain text, so a changed
// quote, space or attribute order must show up here.
TEST(FlvPlayerMovie, RequestTexts)
{
    EXPECT_EQ(QString::fromUtf16(kPauseVideoRequest),
        QStringLiteral("<invoke name=\"pauseVideo\" returntype=\"xml\"><arguments></arguments></invoke>"));
    EXPECT_EQ(QString::fromUtf16(kStopVideoRequest),
        QStringLiteral("<invoke name=\"stopVideo\" returntype=\"xml\"><arguments></arguments></invoke>"));
    // FormatRequest puts the integer between the number tags: 10 gives <number>10</number>.
    EXPECT_EQ(FormatRequest(kFastBackVideoRequest, 10),
        QStringLiteral("<invoke name=\"fastBackVideo\" returntype=\"xml\"><arguments><number>10</number></arguments></invoke>"));
    EXPECT_EQ(FormatRequest(kFastPlayVideoRequest, 3),
        QStringLiteral("<invoke name=\"fastPlayVideo\" returntype=\"xml\"><arguments><number>3</number></arguments></invoke>"));
    // The sum is the smallest 32-bit int, spelled this way because the literal 2147483648 does not
    // fit in an int; the sign and all ten digits must survive.
    EXPECT_EQ(FormatRequest(kSeekVideoRequest, -2147483647 - 1),
        QStringLiteral("<invoke name=\"seekVideo\" returntype=\"xml\"><arguments><number>-2147483648</number></arguments></invoke>"));
    EXPECT_EQ(QString::fromUtf16(kFlvUrlVariable), QStringLiteral("flv_url"));
    EXPECT_EQ(QString::fromUtf16(kFlvPlayerMovieName), QStringLiteral("Flash10i.dll"));
}
