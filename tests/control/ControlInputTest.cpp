// The control's window answers the user: the first frame's stop() holds
// against the host's Stop and Play after loading, the mouse reaches the
// movie through the letterbox that draws it, keys reach it while the stage
// has the focus.

#include "ControlHarness.h"
#include "InputMovies.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QWidget>

using namespace velmora;
using namespace velmora::test;
using com::FlashProperty;

namespace {

std::string demoPath()
{
    static QTemporaryDir dir;
    static std::string path = writeFile(dir.filePath("input-demo.swf"), demoMovie());
    return path;
}

void mouse(QWidget* window, QEvent::Type type, QPointF at, Qt::MouseButton button = Qt::LeftButton)
{
    Qt::MouseButtons held = type == QEvent::MouseButtonPress ? Qt::MouseButtons(button) : Qt::MouseButtons();
    QMouseEvent event(type, at, window->mapToGlobal(at), type == QEvent::MouseMove ? Qt::NoButton : button, held,
        Qt::NoModifier);
    QApplication::sendEvent(window, &event);
}

QColor pixel(QWidget* window, QPointF at) { return window->grab().toImage().pixelColor(at.toPoint()); }

// Input that comes while the worker draws a frame waits for it: the window
// shows its effect a picture later.
QColor settledPixel(QWidget* window, QPointF at, QColor expected)
{
    waitUntil([&] { return pixel(window, at) == expected; }, 3000);
    return pixel(window, at);
}

TEST(ControlInput, FirstFrameStopHoldsAndTheMouseWorksThroughTheLetterbox)
{
    ControlInstance control;
    ASSERT_NE(control.get(), nullptr);
    // What the host's Open command does.
    ASSERT_EQ(putMovie(control.get(), demoPath()), com::kOk);
    ASSERT_EQ(control->Stop(), com::kOk);
    ASSERT_EQ(control->Play(), com::kOk);
    waitUntil([] { return false; }, 300);
    EXPECT_EQ(intProperty(control.get(), FlashProperty::FrameNum), 0);
    EXPECT_FALSE(boolProperty(control.get(), FlashProperty::Playing));

    // A 550 x 400 stage in a 1300 x 800 window: twice its size, with bands
    // of 100 pixels either side.
    QWidget* window = control->Window();
    window->resize(1300, 800);
    auto at = [](double x, double y) { return QPointF(100 + 2 * x, 2 * y); };
    QPointF onButton = at(100, 100);
    mouse(window, QEvent::MouseMove, onButton);
    EXPECT_EQ(settledPixel(window, onButton, QColor(250, 220, 0)), QColor(250, 220, 0)) << "over";
    EXPECT_EQ(window->cursor().shape(), Qt::PointingHandCursor);
    mouse(window, QEvent::MouseButtonPress, onButton);
    EXPECT_EQ(settledPixel(window, onButton, QColor(0, 60, 220)), QColor(0, 60, 220)) << "down";
    EXPECT_TRUE(window->hasFocus() || !window->isVisible());
    mouse(window, QEvent::MouseButtonRelease, onButton);
    EXPECT_EQ(settledPixel(window, at(330, 350), QColor(0, 170, 0)), QColor(0, 170, 0)) << "the release action showed its marker";

    // A key reaches the button's keyPress condition and the Key listener.
    QKeyEvent press(QEvent::KeyPress, Qt::Key_K, Qt::NoModifier, QStringLiteral("k"));
    QApplication::sendEvent(window, &press);
    EXPECT_EQ(settledPixel(window, at(410, 350), QColor(0, 90, 255)), QColor(0, 90, 255)) << "keyPress";
    EXPECT_EQ(settledPixel(window, at(490, 350), QColor(230, 120, 0)), QColor(230, 120, 0)) << "Key listener";
    EXPECT_EQ(intProperty(control.get(), FlashProperty::FrameNum), 0);
}

// Clicks that come while the worker draws a frame wait for it, in order,
// with the ticks among them: none is lost and no release goes before its
// press, whichever way each one came.
TEST(ControlInput, ClicksWhileAFrameIsDrawnAllCountInOrder)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string path = writeFile(dir.filePath("clicks.swf"), clickCounterMovie());
    ControlInstance control;
    ASSERT_NE(control.get(), nullptr);
    QWidget* window = control->Window();
    // The stage at twice its size, so that each frame takes the worker a while.
    window->resize(1100, 800);
    ASSERT_EQ(putMovie(control.get(), path), com::kOk);
    const QPointF onButton(800, 300), onMarker(640, 640);
    // A first picture: from now on each tick has the worker draw one.
    EXPECT_NE(pixel(window, onMarker), QColor(0, 170, 0));
    waitUntil([] { return false; }, 200);
    for (int i = 0; i < 20; ++i) {
        mouse(window, QEvent::MouseMove, onButton + QPointF(i % 3, 0));
        mouse(window, QEvent::MouseButtonPress, onButton);
        mouse(window, QEvent::MouseButtonRelease, onButton);
        // Ticks and pictures go on between the clicks.
        waitUntil([] { return false; }, 7 + i % 5 * 4);
        if (i == 18) {
            EXPECT_NE(pixel(window, onMarker), QColor(0, 170, 0)) << "shown before the twentieth click";
        }
    }
    EXPECT_EQ(settledPixel(window, onMarker, QColor(0, 170, 0)), QColor(0, 170, 0)) << "every click counted";
}

}
