/*
 * Posts window messages to a Qt widget and checks what arrives once the event queue is drained. A
 * left button press becomes a Qt mouse press, while a user message arrives as a PostedMessageEvent
 * carrying its original values. The last test puts a recording hook in between, which sees each
 * message on delivery and can keep it from the widget.
 */
#include "HookRecorder.h"

#include <velmora/platform/MessageHook.h>
#include <velmora/platform/PostMessage.h>

#include <QCoreApplication>
#include <QMouseEvent>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

using namespace velmora::platform;
using velmora::test::HookRecorder;

namespace {

class Target : public QWidget {
public:
    std::vector<QPoint> presses;
    Qt::MouseButton button = Qt::NoButton;
    // Holds copies, because Qt deletes a posted event once it has been delivered.
    std::vector<PostedMessageEvent> custom;

protected:
    void mousePressEvent(QMouseEvent* event) override
    {
        presses.push_back(event->position().toPoint());
        button = event->button();
    }
    bool event(QEvent* event) override
    {
        if (event->type() == PostedMessageEvent::eventType()) {
            custom.push_back(*static_cast<PostedMessageEvent*>(event));
            return true;
        }
        // The base class is what dispatches to mousePressEvent; without this call no press would
        // be recorded.
        return QWidget::event(event);
    }
};

}

TEST(PostMessage, ButtonDownArrivesLaterAsAMousePress)
{
    Target target;
    target.resize(100, 100);
    target.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&target));

    EXPECT_TRUE(PostMessageW(&target, WM_LBUTTONDOWN, 0, 0));
    // lParam packs y into the high 16 bits and x into the low 16, so this is the point (12, 20).
    // wParam is 0, so the left button is known from the message itself.
    EXPECT_TRUE(PostMessageW(&target, WM_LBUTTONDOWN, 0, (20 << 16) | 12));
    EXPECT_TRUE(target.presses.empty()); // queued, not sent

    QCoreApplication::sendPostedEvents();
    ASSERT_EQ(target.presses.size(), 2u);
    EXPECT_EQ(target.presses[0], QPoint(0, 0));
    EXPECT_EQ(target.presses[1], QPoint(12, 20));
    EXPECT_EQ(target.button, Qt::LeftButton);
}

TEST(PostMessage, OtherMessagesArriveAsPostedMessageEvents)
{
    Target target;
    // The target is not shown here; a posted message event needs no visible window.
    EXPECT_TRUE(PostMessageW(&target, WM_USER + 5, 7, -3));
    EXPECT_TRUE(target.custom.empty());
    QCoreApplication::sendPostedEvents();
    ASSERT_EQ(target.custom.size(), 1u);
    EXPECT_EQ(target.custom[0].message(), WM_USER + 5);
    EXPECT_EQ(target.custom[0].wParam(), 7u);
    EXPECT_EQ(target.custom[0].lParam(), -3);

    EXPECT_FALSE(PostMessageW(nullptr, WM_LBUTTONDOWN, 0, 0));
}

TEST(PostMessage, PostedMessagesPassTheHook)
{
    Target target;
    // The hook consumes a mouse message whose flags add up to 27: left, right,
    // middle and Ctrl held.
    HookRecorder hook([](const Msg& m) { return m.wParam == 27; });
    PostMessageW(&target, WM_MOUSEMOVE, MK_LBUTTON | MK_RBUTTON | MK_MBUTTON | MK_CONTROL, (4 << 16) | 3);
    PostMessageW(&target, WM_LBUTTONDOWN, MK_LBUTTON | MK_RBUTTON | MK_MBUTTON | MK_CONTROL, 0);
    PostMessageW(&target, WM_USER, 1, 2);
    PostMessageW(&target, WM_KEYDOWN, 27, 1);
    QCoreApplication::sendPostedEvents();

    ASSERT_EQ(hook.seen().size(), 4u);
    EXPECT_EQ(hook.seen()[0].message, WM_MOUSEMOVE);
    EXPECT_EQ(hook.seen()[0].wParam, 27u);
    EXPECT_EQ(hook.seen()[0].lParam, (4 << 16) | 3);
    EXPECT_EQ(hook.seen()[1].message, WM_LBUTTONDOWN);
    EXPECT_EQ(hook.seen()[2].message, WM_USER);
    EXPECT_EQ(hook.seen()[3].message, WM_KEYDOWN);
    EXPECT_EQ(hook.seen()[3].wParam, 27u);
    EXPECT_TRUE(target.presses.empty()); // consumed by the hook
    EXPECT_EQ(target.custom.size(), 1u);
}
