// The FLV player movie's notifications: the duration sets the position bar's
// range (with the 5000 fallback), the position moves the bar unless the user
// holds it.

#include "FormFixture.h"
#include "Requests.h"

#include <gtest/gtest.h>

using namespace velmora;
using namespace velmora::test;
using ui::TFlashForm;

namespace {

// One notification from the player movie. The rows show command "1" carrying a position and "2" a
// duration, both as text.
struct Note {
    const char* command;
    const char* args;
};

const std::string kBadNumber = "box Error|Velmora|'%s' is not a valid floating point value.";

std::string BadNumber(const char* text)
{
    std::string line = kBadNumber;
    // Replaces the two characters of "%s"; an empty text leaves just the pair of quotes.
    line.replace(line.find("%s"), 2, text);
    return line;
}

}

TEST(Notifications, RangeAndPositionFromTheVideo)
{
    // `duration` is the recorded text after the notes, kept as it was sent and not as the number
    // read from it. `log` lists the entries the notes add.
    struct Row {
        const char* name;
        std::vector<Note> notes;
        int max;
        int position;
        const char* duration;
        Log log;
    };
    // The range is the duration rounded down plus one: 95.5 gives 96 and 12.7 gives 13. A duration
    // of 0 is replaced by 5000, giving 5001, while a position that arrives before a duration sets
    // 5000 itself. For -0.5 the floor is -1, so the range becomes 0; -3 would give -2 and leaves
    // the bar at 100. An unreadable duration is reported again by the next position, which is why
    // "abc" appears twice, and that position does not move the bar.
    const Row rows[] = {
        { "first position of the run uses the fallback", { { "1", "2.5" } }, 5000, 2, "5000.0", {} },
        { "half goes to the even neighbour", { { "1", "3.5" } }, 5000, 4, "5000.0", {} },
        { "duration then position", { { "1", "1" }, { "2", "95.5" }, { "1", "10" } }, 96, 10, "95.5", {} },
        { "whole durations", { { "2", "12.0" } }, 13, 0, "12.0", {} },
        { "fractions are cut", { { "2", "12.7" } }, 13, 0, "12.7", {} },
        { "zero duration", { { "2", "0" } }, 5001, 0, "5000.0", {} },
        { "negative duration is ignored", { { "2", "-3" } }, 100, 0, "-3", {} },
        { "duration just below zero", { { "2", "50" }, { "1", "20" }, { "2", "-0.5" } }, 0, 0, "-0.5", {} },
        { "above the range", { { "2", "30" }, { "1", "99999" } }, 31, 31, "30", {} },
        { "below the range", { { "2", "30" }, { "1", "-1" } }, 31, 0, "30", {} },
        { "blanks, sign and exponent", { { "2", " +1.5e2 " }, { "1", "7E0" } }, 151, 7, " +1.5e2 ", {} },
        { "other commands", { { "5", "1" }, { "7", "x" }, { "8", "" }, { "debug", "1" }, { "", "1" }, { "12", "3" } }, 100,
            0, "0", {} },
        { "bad duration stays recorded", { { "2", "abc" }, { "1", "5" }, { "2", "2,5" } }, 100, 0, "2,5",
            { BadNumber("abc"), BadNumber("abc"), BadNumber("2,5") } },
        { "bad position", { { "2", "40" }, { "1", "12" }, { "1", "1.2.3" } }, 41, 12, "40", { BadNumber("1.2.3") } },
        { "bad duration after a good one", { { "2", "40" }, { "1", "12" }, { "2", "" }, { "1", "13" } }, 41, 12, "",
            { BadNumber(""), BadNumber("") } },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        FormFixture f;
        f.Create();
        // Notifications count only in FLV mode, so a video is opened first.
        f.Open(QStringLiteral("/v/a.flv"));
        f.Take();
        for (const Note& note : row.notes)
            f.Notify(QString::fromUtf8(note.command), QString::fromUtf8(note.args));
        EXPECT_EQ(f.Form().FPosBar->Max(), row.max);
        EXPECT_EQ(f.Form().FPosBar->Position(), row.position);
        EXPECT_EQ(TFlashForm::RecordedDurationText(), QString::fromUtf8(row.duration));
        // No seek echoes back while the bar is not held.
        EXPECT_EQ(f.Take(), row.log);
    }
}

TEST(Notifications, IgnoredInSwfMode)
{
    FormFixture f;
    f.Create();
    f.Notify(QStringLiteral("2"), QStringLiteral("10"));
    // Unreadable text raises no error box here: in SWF mode the arguments are not even parsed, and
    // the log keeps its start-up size.
    f.Notify(QStringLiteral("1"), QStringLiteral("abc"));
    EXPECT_EQ(f.Form().FPosBar->Max(), 100);
    EXPECT_EQ(TFlashForm::RecordedDurationText(), QStringLiteral("0"));
    EXPECT_EQ(f.Take().size(), 7u); // the start-up only
}

TEST(Notifications, RecordedDurationOutlivesTheVideo)
{
    FormFixture f;
    f.Create();
    f.Open(QStringLiteral("/v/a.flv"));
    f.Notify(QStringLiteral("2"), QStringLiteral("60"));
    // A SWF movie in between sets its frame count as the range.
    f.Flash().totalFrames = 20;
    // The SWF movie changes the bar's range but leaves the recorded "60" alone.
    f.Open(QStringLiteral("/m/a.swf"));
    f.Open(QStringLiteral("/v/b.flv"));
    f.Notify(QStringLiteral("1"), QStringLiteral("50"));
    // The recorded duration is still "60", so the first position of the second video does not
    // bring in the 5000 fallback. The range left by the SWF movie stays, and position 50 is
    // clamped to 20.
    EXPECT_EQ(f.Form().FPosBar->Max(), 20);
    EXPECT_EQ(f.Form().FPosBar->Position(), 20);
}

TEST(Notifications, WhileTheBarIsHeld)
{
    FormFixture f;
    f.Create();
    f.Open(QStringLiteral("/v/a.flv"));
    // Gives a range of 101, so the position of 50 that follows fits.
    f.Notify(QStringLiteral("2"), QStringLiteral("100"));
    f.Notify(QStringLiteral("1"), QStringLiteral("50"));
    f.Take();
    // Sets the flag a mouse press would set, without the halting and seeking of a real drag.
    f.Form().FDragging = true;
    // Positions leave it alone, even unreadable ones.
    f.Notify(QStringLiteral("1"), QStringLiteral("60"));
    // Positions are dropped before they are parsed while the bar is held, so "junk" gives no error
    // box.
    f.Notify(QStringLiteral("1"), QStringLiteral("junk"));
    EXPECT_EQ(f.Form().FPosBar->Position(), 50);
    // A shorter duration clamps the bar, and that move seeks.
    f.Notify(QStringLiteral("2"), QStringLiteral("10"));
    // The new range is 10 + 1 = 11, which pushes the bar from 50 down to 11.
    EXPECT_EQ(f.Form().FPosBar->Position(), 11);
    // A single seek is the whole log, so the two ignored positions left no entry either.
    EXPECT_EQ(f.Take(), (Log { Seek(11) }));
}
