// Position tracking and scrubbing: the timer's tick in SWF mode, pressing,
// dragging and releasing the position bar in both modes, and ticks that find
// the player changed under them.

#include "FormFixture.h"
#include "Requests.h"

#include <velmora/ui/Application.h>

#include <QCoreApplication>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

using namespace velmora;
using namespace velmora::test;
using ui::TFlashForm;

namespace {

const Log kReset { "Movie=1.sww", "Play", "Stop", "GotoFrame(-1)", "Stop", "BGColor=", "BackgroundColor=0" };

QRect HandleRect(QSlider* slider)
{
    QStyleOptionSlider option;
    option.initFrom(slider);
    option.orientation = slider->orientation();
    option.minimum = slider->minimum();
    option.maximum = slider->maximum();
    option.sliderPosition = slider->sliderPosition();
    option.sliderValue = slider->value();
    option.singleStep = slider->singleStep();
    option.pageStep = slider->pageStep();
    option.upsideDown = false;
    return slider->style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, slider);
}

// The point on the bar's groove that stands for `value`, at the handle's
// height.
QPoint PointOf(QSlider* slider, int value)
{
    const QRect handle = HandleRect(slider);
    const int span = slider->width() - handle.width();
    const int x = QStyle::sliderPositionFromValue(slider->minimum(), slider->maximum(), value, span) + handle.width() / 2;
    return QPoint(x, handle.center().y());
}

void Tick(FormFixture& f)
{
    ui::Guarded([&] { f.Form().TimerTimer(f.Form().Timer); });
}

struct Scrub : FormFixture {
    // A window showing a SWF movie of 100 frames, or an FLV video 100 long,
    // with the timer stopped so that only the test ticks.
    explicit Scrub(bool swf)
    {
        Create();
        Form().show();
        if (swf) {
            Flash().totalFrames = 100;
            Open(QStringLiteral("/m/a.swf"));
        } else {
            Open(QStringLiteral("/v/a.flv"));
            Notify(QStringLiteral("2"), QStringLiteral("99"));
        }
        Form().Timer->stop();
        Take();
    }
};

}

TEST(PositionTimer, TickFollowsTheFrameInSwfMode)
{
    FormFixture f;
    f.Create();
    f.Flash().totalFrames = 100;
    f.Open(QStringLiteral("/m/a.swf"));
    f.Form().Timer->stop();
    f.Flash().playing = true;
    f.Flash().frameNum = 5;
    f.Take();
    Tick(f);
    // The bar moves; the change event finds the movie playing.
    EXPECT_EQ(f.Take(), (Log { "FrameNum?", "Playing?" }));
    EXPECT_EQ(f.Form().FPosBar->Position(), 5);
    // At the same frame: no change event.
    Tick(f);
    EXPECT_EQ(f.Take(), (Log { "FrameNum?" }));
    // A movie that halted by itself: the change event goes to that frame.
    f.Flash().playing = false;
    f.Flash().frameNum = 6;
    Tick(f);
    EXPECT_EQ(f.Take(), (Log { "FrameNum?", "Playing?", "GotoFrame(6)" }));
}

TEST(PositionTimer, TickInFlvModeOrIdle)
{
    FormFixture f;
    f.Create();
    f.Take();
    Tick(f); // idle: the empty control is stopped
    EXPECT_EQ(f.Take(), (Log { "Stop" }));
    f.Open(QStringLiteral("/v/a.flv"));
    f.Take();
    Tick(f);
    EXPECT_EQ(f.Take(), Log {});
}

TEST(PositionTimer, TickThatFindsThePlayerChangedByNestedWork)
{
    struct Row {
        const char* name;
        const char* chosen;
        Log tail; // what the tick itself does after the nested Open
    };
    const Row rows[] = {
        { "refused file: the tick stops the control", "/m/readme.txt", { "Stop" } },
        { "flv opened: the tick still moves the bar", "/v/a.flv", { "FrameNum?" } },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        FormFixture f;
        f.Create();
        f.Flash().totalFrames = 100;
        f.Open(QStringLiteral("/m/a.swf"));
        f.Form().Timer->stop();
        f.Flash().frameNum = 30;
        f.Take();
        // The Open command runs inside the tick's first dispatch.
        f.dialog->answers.push_back(QString::fromUtf8(row.chosen));
        QTimer::singleShot(0, &f.Form(), [&] { f.Run(&TFlashForm::OpenToolButtonClick); });
        Tick(f);
        Log log = f.Take();
        ASSERT_GE(log.size(), row.tail.size());
        EXPECT_EQ(Log(log.end() - static_cast<long>(row.tail.size()), log.end()), row.tail);
        EXPECT_EQ(log.front(), "dialog");
    }
}

TEST(Scrubbing, DragInSwfModeHaltsSeeksAndPlaysOn)
{
    Scrub f(true);
    auto* bar = f.Form().FPosBar;
    f.Flash().playing = true;
    f.Flash().during["StopPlay"] = [&] { f.Flash().playing = false; };
    const QPoint handle = HandleRect(bar).center();
    QTest::mousePress(bar, Qt::LeftButton, {}, handle);
    EXPECT_TRUE(f.Form().FDragging);
    EXPECT_EQ(f.Take(), (Log { "Playing?", "Movie?", "Playing?", "StopPlay" }));
    QTest::mouseMove(bar, PointOf(bar, 40));
    const int position = bar->Position();
    EXPECT_GT(position, 30);
    const std::string go = "GotoFrame(" + std::to_string(position) + ")";
    EXPECT_EQ(f.Take(), (Log { "Playing?", go }));
    EXPECT_FALSE(f.Form().FDragging); // the first seek ends the drag flag
    QTest::mouseRelease(bar, Qt::LeftButton, {}, PointOf(bar, 40));
    // The thumb's final place and the end, then the release plays on.
    EXPECT_EQ(f.Take(), (Log { "Playing?", go, "Playing?", go, "Playing?", "Movie?", "Playing?", "Play" }));
}

TEST(Scrubbing, PressAndReleaseWithoutMovingRestartsAHaltedMovie)
{
    Scrub f(true);
    auto* bar = f.Form().FPosBar;
    const QPoint handle = HandleRect(bar).center();
    QTest::mousePress(bar, Qt::LeftButton, {}, handle);
    QTest::mouseRelease(bar, Qt::LeftButton, {}, handle);
    EXPECT_EQ(f.Take(),
        (Log { "Playing?", "Playing?", "GotoFrame(0)", "Playing?", "GotoFrame(0)", "Playing?", "Movie?", "Playing?",
            "Play" }));
}

TEST(Scrubbing, ClickBesideTheThumbWhileASwfMoviePlays)
{
    Scrub f(true);
    auto* bar = f.Form().FPosBar;
    f.Flash().playing = true;
    f.Flash().during["StopPlay"] = [&] { f.Flash().playing = false; };
    const QPoint beside = PointOf(bar, 60);
    QTest::mousePress(bar, Qt::LeftButton, {}, beside);
    QTest::mouseRelease(bar, Qt::LeftButton, {}, beside);
    // Halt, one page toward the click, go there, the end, play on.
    EXPECT_EQ(bar->Position(), 1);
    EXPECT_EQ(f.Take(),
        (Log { "Playing?", "Movie?", "Playing?", "StopPlay", "Playing?", "GotoFrame(1)", "Playing?", "GotoFrame(1)",
            "Playing?", "Movie?", "Playing?", "Play" }));
}

TEST(Scrubbing, DragInFlvModeSeeksOnEveryChangeUntilTheRelease)
{
    Scrub f(false);
    auto* bar = f.Form().FPosBar;
    const QPoint handle = HandleRect(bar).center();
    QTest::mousePress(bar, Qt::LeftButton, {}, handle);
    EXPECT_EQ(f.Take(), Log {});
    QTest::mouseMove(bar, PointOf(bar, 20));
    const int first = bar->Position();
    QTest::mouseMove(bar, PointOf(bar, 45));
    const int second = bar->Position();
    ASSERT_NE(first, second);
    // Position notifications leave a held bar alone.
    f.Notify(QStringLiteral("1"), QStringLiteral("3"));
    QTest::mouseRelease(bar, Qt::LeftButton, {}, PointOf(bar, 45));
    EXPECT_EQ(f.Take(), (Log { Seek(first), Seek(second), Seek(second), Seek(second) }));
    EXPECT_FALSE(f.Form().FDragging);
    // Afterwards the notifications move it again, without seeking.
    f.Notify(QStringLiteral("1"), QStringLiteral("3"));
    EXPECT_EQ(bar->Position(), 3);
    EXPECT_EQ(f.Take(), Log {});
}

TEST(Scrubbing, KeysMoveTheBarWithoutSeekingInFlvMode)
{
    Scrub f(false);
    auto* bar = f.Form().FPosBar;
    bar->setFocus();
    QTest::keyClick(bar, Qt::Key_Right);
    EXPECT_EQ(bar->Position(), 1);
    EXPECT_EQ(f.Take(), Log {});
}

// A tick costs little, but waking the program a thousand times a second does
// not: while the frame stands still the timer slows down, and the first tick
// that sees the frame move brings back the 1 ms pace.
TEST(PositionTimer, SlowsWhileTheFrameStandsStill)
{
    FormFixture f;
    f.Create();
    f.Flash().totalFrames = 100;
    f.Flash().frameNum = 7;
    f.Open("/m/a.swf");
    f.Flash().playing = true;
    ASSERT_TRUE(f.Form().Timer->isActive());
    // Only the test ticks from here on; the first one finds the movie on
    // frame 7.
    f.Form().Timer->stop();
    Tick(f);
    for (int i = 0; i < ui::kQuietTicksBeforeSlowing; ++i) {
        EXPECT_EQ(f.Form().Timer->interval(), ui::kTimerInterval) << "tick " << i;
        Tick(f);
    }
    EXPECT_EQ(f.Form().Timer->interval(), ui::kQuietTimerInterval);
    f.Take();
    // Each tick still reads the frame and sets the bar.
    f.Flash().frameNum = 8;
    Tick(f);
    EXPECT_EQ(f.Take(), (Log { "FrameNum?", "Playing?" }));
    EXPECT_EQ(f.Form().FPosBar->Position(), 8);
    EXPECT_EQ(f.Form().Timer->interval(), ui::kTimerInterval);

    // Stop and the next Open start again at the 1 ms pace.
    for (int i = 0; i <= ui::kQuietTicksBeforeSlowing; ++i)
        Tick(f);
    ASSERT_EQ(f.Form().Timer->interval(), ui::kQuietTimerInterval);
    f.Run(&TFlashForm::StopToolButtonClick);
    EXPECT_FALSE(f.Form().Timer->isActive());
    f.Open("/m/b.swf");
    EXPECT_TRUE(f.Form().Timer->isActive());
    EXPECT_EQ(f.Form().Timer->interval(), ui::kTimerInterval);
}
