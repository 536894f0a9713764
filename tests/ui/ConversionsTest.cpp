// Numbers as text with a full stop whatever the locale, rounding, and the
// extension rule of the Open command.

#include <velmora/ui/Conversions.h>

#include <QLocale>

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <limits>

using namespace velmora::ui;

// Each row gives a text and the number it must read as; an empty optional means the text must be
// refused. The edges matter most: spaces around a number are skipped but a tab is not, and
// "1e-400" underflows to an accepted 0 while "1e400" overflows and is refused.
TEST(Conversions, ReadsDecimalTextOnly)
{
    struct Row {
        const char* text;
        std::optional<double> value;
    };
    const Row rows[] = {
        { "0", 0.0 }, { "12", 12.0 }, { "-0.5", -0.5 }, { "+3.25", 3.25 }, { "  7  ", 7.0 }, { "1.5e2", 150.0 },
        { "1E-1", 0.1 }, { "5.", 5.0 }, { ".5", 0.5 }, { "1e-400", 0.0 },
        { "", std::nullopt }, { " ", std::nullopt }, { ".", std::nullopt }, { "2,5", std::nullopt },
        { "1.2.3", std::nullopt }, { "abc", std::nullopt }, { "1e", std::nullopt }, { "e5", std::nullopt },
        { "0x10", std::nullopt }, { "inf", std::nullopt }, { "nan", std::nullopt }, { "1e400", std::nullopt },
        { "\t1", std::nullopt }, { "１", std::nullopt }, { "--1", std::nullopt },
    };
    // A locale with a decimal comma changes nothing.
    const char* old = std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
    // The C library and Qt keep separate locale settings, so both are switched to German before
    // the rows run.
    QLocale::setDefault(QLocale(QLocale::German));
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        auto value = TextToFloat(QString::fromUtf8(row.text));
        // Presence is compared first because the comparison below dereferences both optionals.
        ASSERT_EQ(value.has_value(), row.value.has_value());
        if (value) {
            EXPECT_DOUBLE_EQ(*value, *row.value);
        }
    }
    QLocale::setDefault(QLocale::c());
    // `old` holds what setlocale returned: null if the system lacks the German locale, in which
    // case the C setting never changed and needs no restoring.
    if (old)
        std::setlocale(LC_NUMERIC, "C");

    try {
        StrToFloat(QStringLiteral("x1"));
        ADD_FAILURE();
    } catch (const EConvertError& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("'x1' is not a valid floating point value"));
    }
}

TEST(Conversions, RoundingAndFloorStayInThe32BitRange)
{
    // Ties go to the even neighbour, so 2.5 falls to 2 while 3.5 rises to 4; 2.51 is no tie and
    // becomes 3.
    EXPECT_EQ(RoundHalfEven(2.5), 2);
    EXPECT_EQ(RoundHalfEven(3.5), 4);
    EXPECT_EQ(RoundHalfEven(-2.5), -2);
    EXPECT_EQ(RoundHalfEven(2.51), 3);
    // 1e12 does not fit in an int, so the result is clamped to the nearest limit.
    EXPECT_EQ(RoundHalfEven(1e12), std::numeric_limits<int>::max());
    EXPECT_EQ(RoundHalfEven(-1e12), std::numeric_limits<int>::min());
    EXPECT_EQ(FloorToInt(12.7), 12);
    // Floor goes toward minus infinity; cutting the fraction would give 0 here.
    EXPECT_EQ(FloorToInt(-0.5), -1);
    EXPECT_EQ(FloorToInt(1e300), std::numeric_limits<int>::max());
}

TEST(Conversions, ExtensionOfAFileName)
{
    struct Row {
        const char* name;
        const char* extension;
    };
    // The extension runs from the last dot after the last slash, dot included: the dot in
    // "clips.flv/movie" belongs to the folder and gives nothing, while "movie." gives ".".
    const Row rows[] = {
        { "/v/CLIP.FLV", ".FLV" }, { "/m/movie.swf.bak", ".bak" }, { "/m/movie", "" }, { "/v/clips.flv/movie", "" },
        { "/m/.swf", ".swf" }, { "movie.", "." }, { "", "" },
    };
    for (const Row& row : rows)
        EXPECT_EQ(ExtractFileExt(QString::fromUtf8(row.name)), QString::fromUtf8(row.extension)) << row.name;
    // Only A to Z change; Ä keeps its case.
    EXPECT_EQ(LowerAscii(QStringLiteral("Clip.Flv.ÄSWF")), QStringLiteral("clip.flv.Äswf"));
}
