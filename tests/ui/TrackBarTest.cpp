// The track bar's change-event rules and the position bar's button events.

#include <velmora/ui/TbarB.h>

#include <QStyle>
#include <QStyleOptionSlider>
#include <QTest>

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace velmora::ui;

namespace {

// A position bar that writes its events as text into one list, so the tests can check their order
// across the change and button handlers. The handlers capture this, so the object has to stay
// where it was built.
struct Watched {
    TMbar bar { nullptr };
    std::vector<std::string> events;

    Watched()
    {
        // A fixed width gives the thumb room on both sides; the tests move 30 and 60 pixels away
        // from it.
        bar.resize(300, 27);
        bar.OnChange = [this](TTrackBar* sender) { events.push_back("change " + std::to_string(sender->Position())); };
        bar.OnLButtonDown = [this](TMbar* sender, const TWMMouse& m) {
            events.push_back("down " + std::to_string(sender->Position()) + " keys " + std::to_string(m.keys));
        };
        bar.OnLButtonUp = [this](TMbar* sender, const TWMMouse& m) {
            events.push_back("up " + std::to_string(sender->Position()) + " keys " + std::to_string(m.keys));
        };
        bar.show();
    }

    // Hands over the events so far and leaves an empty list, so each check sees only what came
    // after the previous one.
    std::vector<std::string> Take() { return std::exchange(events, {}); }

    // Finds the centre of the thumb by asking the style with the bar's current range and position,
    // in the bar's own coordinates. The result is stale as soon as the bar moves, so it has to be
    // asked for again after each move.
    QPoint Handle()
    {
        QStyleOptionSlider option;
        option.initFrom(&bar);
        option.orientation = Qt::Horizontal;
        option.minimum = bar.minimum();
        option.maximum = bar.maximum();
        option.sliderPosition = bar.sliderPosition();
        option.sliderValue = bar.value();
        return bar.style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, &bar).center();
    }
};

using Events = std::vector<std::string>;

}

TEST(TrackBar, ConstructedAsThePositionBar)
{
    TMbar bar(nullptr);
    // The bar brings this place with it; the form then fits it into its position panel, as the
    // start-up tests show.
    EXPECT_EQ(bar.geometry(), QRect(-3, 356, 500, 27));
    EXPECT_EQ(bar.Min(), 0);
    EXPECT_EQ(bar.Max(), 100);
    EXPECT_EQ(bar.Position(), 0);
    EXPECT_EQ(bar.LineSize(), 1);
    EXPECT_EQ(bar.PageSize(), 1);
    EXPECT_EQ(bar.Frequency(), 1);
    EXPECT_EQ(bar.tickPosition(), QSlider::NoTicks);
    EXPECT_EQ(bar.orientation(), Qt::Horizontal);
    EXPECT_TRUE(bar.focusPolicy() & Qt::TabFocus);
}

TEST(TrackBar, ProgramChangesRunTheEventOnlyWhenThePositionMoves)
{
    struct Step {
        const char* what;
        int value;
        Events events;
        // The maximum expected after the step, which differs from value where the step is ignored.
        int max;
    };
    // Each step applies to the bar left by the previous one (0..100 at 0).
    const Step steps[] = {
        { "position", 40, { "change 40" }, 100 },
        { "position", 40, {}, 100 },
        { "position", 150, { "change 100" }, 100 },
        { "position", -5, { "change 0" }, 100 },
        { "max", 50, {}, 50 },
        { "position", 50, { "change 50" }, 50 },
        { "max", 20, { "change 20" }, 20 },
        { "max", -1, {}, 20 }, // below the minimum: ignored
        { "max", 0, { "change 0" }, 0 },
        { "max", 200, {}, 200 },
        { "position", 2147483647, { "change 200" }, 200 },
    };
    // One bar for the whole table, so the order of the rows counts. Lowering the maximum to 20
    // raises an event only because the position is 50 by then; lowering it to 50 earlier raised
    // none because the position was 0. Raising it to 200 leaves the position at 0 and is silent,
    // too.
    Watched w;
    for (const Step& step : steps) {
        SCOPED_TRACE(std::string(step.what) + " " + std::to_string(step.value));
        if (std::string(step.what) == "max")
            w.bar.SetMax(step.value);
        else
            w.bar.SetPosition(step.value);
        EXPECT_EQ(w.Take(), step.events);
        EXPECT_EQ(w.bar.Max(), step.max);
        EXPECT_EQ(w.bar.Min(), 0);
    }
}

TEST(TrackBar, ButtonEventsComeBeforePressAndAfterReleaseHandling)
{
    Watched w;
    w.bar.SetPosition(10);
    // Setting the position has raised a change event of its own, which has to go before the mouse
    // is tested.
    w.Take();
    const QPoint handle = w.Handle();
    QTest::mousePress(&w.bar, Qt::LeftButton, Qt::ControlModifier, handle);
    QTest::mouseMove(&w.bar, handle + QPoint(30, 0));
    // How many positions 30 pixels make depends on the style, so the value is read from the bar
    // instead of being written here.
    const int moved = w.bar.Position();
    // Without a real move the expected events below would prove nothing about dragging.
    ASSERT_GT(moved, 10);
    QTest::mouseRelease(&w.bar, Qt::LeftButton, {}, handle + QPoint(30, 0));
    // Keys 9 is 1 for the left button plus 8 for Ctrl. The first of the three changes comes from
    // the drag, the other two from the release.
    const std::string at = std::to_string(moved);
    // The press: flags left button and Ctrl. The release: two closing steps
    // (final place, end), then the event, with no button held.
    EXPECT_EQ(w.Take(), (Events { "down 10 keys 9", "change " + at, "change " + at, "change " + at, "up " + at + " keys 0" }));
}

TEST(TrackBar, ClickBesideTheThumbMovesOnePageAndEndsOnce)
{
    Watched w;
    w.bar.SetPosition(50);
    w.Take();
    const QPoint right = w.Handle() + QPoint(60, 0);
    QTest::mousePress(&w.bar, Qt::LeftButton, {}, right);
    QTest::mouseRelease(&w.bar, Qt::LeftButton, {}, right);
    // The thumb stands at 51 by now, so its place is asked for again.
    const QPoint left = w.Handle() - QPoint(60, 0);
    // The second press of a double click comes as a double-click event: it
    // is a press for the bar.
    QTest::mouseDClick(&w.bar, Qt::LeftButton, {}, left);
    QTest::mouseRelease(&w.bar, Qt::LeftButton, {}, left);
    // A page is 1 here, so 50 goes to 51 and back. Each click gives one change for the step and
    // one for the end; a release after paging has no final-place change, unlike the release after
    // a drag.
    EXPECT_EQ(w.Take(),
        (Events { "down 50 keys 1", "change 51", "change 51", "up 51 keys 0", "down 51 keys 1", "change 50", "change 50",
            "up 50 keys 0" }));
}

TEST(TrackBar, KeysStepAndEndAndAtTheEndStillReport)
{
    Watched w;
    w.bar.SetPosition(99);
    w.Take();
    w.bar.setFocus();
    QTest::keyClick(&w.bar, Qt::Key_Right);
    QTest::keyClick(&w.bar, Qt::Key_Right); // at the maximum: no move, still reported
    QTest::keyClick(&w.bar, Qt::Key_A);    // not a bar key
    // Two arrow clicks with two reports each, one for the step and one for the end: the first
    // moves 99 to 100, the second stays there. The letter key adds none.
    EXPECT_EQ(w.Take(), (Events { "change 100", "change 100", "change 100", "change 100" }));
}

TEST(TrackBar, RightButtonRaisesNoButtonEvents)
{
    Watched w;
    QTest::mouseClick(&w.bar, Qt::RightButton, {}, w.Handle());
    // Goes through what the right click left in the list; the search at position 0 gives npos
    // unless the line begins with the word.
    for (const std::string& e : w.Take())
        EXPECT_EQ(e.rfind("down", 0), std::string::npos);
}
