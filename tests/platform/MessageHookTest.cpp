#include "HookRecorder.h"

#include <velmora/platform/MessageHook.h>

#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>
#include <QWindow>
#include <gtest/gtest.h>

using namespace velmora::platform;
using velmora::test::HookRecorder;

namespace {

// A window with a line edit that has the focus, and the key events that reach
// the line edit.
class Form : public QWidget {
public:
    Form()
    {
        auto* layout = new QVBoxLayout(this);
        m_edit = new QLineEdit(this);
        layout->addWidget(m_edit);
        m_edit->installEventFilter(this);
        resize(200, 80);
        show();
        activateWindow();
        m_edit->setFocus();
    }
    QLineEdit* edit() const { return m_edit; }
    int keyPresses = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == m_edit && event->type() == QEvent::KeyPress)
            ++keyPresses;
        return false;
    }

private:
    QLineEdit* m_edit;
};

}

TEST(MessageHook, EscapeIsPresentedOnceAsKeyCharacterAndRelease)
{
    Form form;
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    HookRecorder hook;

    // Through the window, as a real key press comes: Qt hands it to the window
    // and then to the focused line edit, and the hook sees it once.
    QTest::keyClick(form.windowHandle(), Qt::Key_Escape);
    ASSERT_EQ(hook.of(WM_KEYDOWN).size(), 1u);
    ASSERT_EQ(hook.of(WM_CHAR).size(), 1u);
    ASSERT_EQ(hook.of(WM_KEYUP).size(), 1u);
    EXPECT_EQ(hook.of(WM_KEYDOWN)[0].wParam, 27u);
    EXPECT_EQ(hook.of(WM_KEYDOWN)[0].window, form.edit());
    EXPECT_EQ(hook.of(WM_CHAR)[0].wParam, 27u);
    EXPECT_EQ(hook.of(WM_KEYUP)[0].wParam, 27u);
    EXPECT_EQ(static_cast<std::uint32_t>(hook.of(WM_KEYUP)[0].lParam) >> 30, 3u); // released, was down
    EXPECT_EQ(form.keyPresses, 1);
}

TEST(MessageHook, KeyToAWindowWithoutFocusWidgetIsPresentedOnce)
{
    // With no widget to take it, Qt hands the key to the window's own widget
    // after the window itself: still one message.
    QWidget window;
    window.setFocusPolicy(Qt::NoFocus);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    // In full screen the hook takes Esc and nothing else sees it.
    HookRecorder hook([](const Msg& m) { return m.message == WM_KEYDOWN && m.wParam == 27; });
    QTest::keyClick(window.windowHandle(), Qt::Key_Escape);
    QTest::keyClick(window.windowHandle(), Qt::Key_F11);
    ASSERT_EQ(hook.of(WM_KEYDOWN).size(), 2u);
    EXPECT_EQ(hook.of(WM_KEYDOWN)[0].window, &window);
    EXPECT_EQ(hook.of(WM_KEYDOWN)[1].wParam, 0x7Au);
    EXPECT_EQ(hook.of(WM_KEYUP).size(), 2u);
    EXPECT_TRUE(hook.of(WM_CHAR).empty()); // the consumed Esc makes no character, F11 has none
}

TEST(MessageHook, HandledKeyIsConsumedAndMakesNoCharacter)
{
    Form form;
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    HookRecorder hook([](const Msg& m) { return m.message == WM_KEYDOWN && m.wParam == 'A'; });

    QTest::keyClick(form.windowHandle(), Qt::Key_A);
    QTest::keyClick(form.windowHandle(), Qt::Key_B);
    EXPECT_EQ(form.edit()->text(), "b");
    EXPECT_EQ(form.keyPresses, 1);
    ASSERT_EQ(hook.of(WM_CHAR).size(), 1u);
    EXPECT_EQ(hook.of(WM_CHAR)[0].wParam, static_cast<std::uintptr_t>('b'));
    EXPECT_EQ(hook.of(WM_KEYDOWN).size(), 2u);
}

TEST(MessageHook, KeysAreVirtualKeyCodes)
{
    struct Case {
        int key;
        Qt::KeyboardModifiers modifiers;
        std::uintptr_t vk;
    };
    const Case cases[] = {
        { Qt::Key_Escape, {}, 27 },
        { Qt::Key_A, {}, 'A' },
        { Qt::Key_Z, Qt::ShiftModifier, 'Z' },
        { Qt::Key_0, {}, '0' },
        { Qt::Key_9, {}, '9' },
        { Qt::Key_F1, {}, 0x70 },
        { Qt::Key_F11, {}, 0x7A },
        { Qt::Key_F12, {}, 0x7B },
        { Qt::Key_Left, {}, 0x25 },
        { Qt::Key_Down, {}, 0x28 },
        { Qt::Key_Return, {}, 0x0D },
        { Qt::Key_Enter, Qt::KeypadModifier, 0x0D },
        { Qt::Key_Space, {}, 0x20 },
        { Qt::Key_5, Qt::KeypadModifier, 0x65 },
        { Qt::Key_Plus, Qt::KeypadModifier, 0x6B },
        { Qt::Key_Exclam, Qt::ShiftModifier, '1' },
        { Qt::Key_Comma, {}, 0xBC },
        { Qt::Key_unknown, {}, 0 },
    };
    for (const auto& c : cases)
        EXPECT_EQ(VirtualKeyFromQtKey(c.key, c.modifiers), c.vk) << std::hex << c.key;

    // Each code names one key back.
    for (std::uintptr_t vk : { std::uintptr_t { 27 }, std::uintptr_t { 'A' }, std::uintptr_t { '7' }, std::uintptr_t { 0x7A }, std::uintptr_t { 0x26 } })
        EXPECT_EQ(VirtualKeyFromQtKey(QtKeyFromVirtualKey(vk), {}), vk) << vk;
}

TEST(MessageHook, MouseMessagesCarryButtonAndModifierFlags)
{
    QWidget window;
    QWidget child(&window);
    child.setGeometry(10, 10, 100, 100);
    window.resize(200, 200);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    HookRecorder hook;

    QTest::mousePress(&child, Qt::LeftButton, Qt::ShiftModifier | Qt::ControlModifier, QPoint(5, 7));
    QTest::mouseRelease(&child, Qt::LeftButton, Qt::ShiftModifier | Qt::ControlModifier, QPoint(5, 7));
    QTest::mousePress(&child, Qt::RightButton, {}, QPoint(300, 2)); // outside: x beyond the child

    auto down = hook.of(WM_LBUTTONDOWN);
    auto up = hook.of(WM_LBUTTONUP);
    ASSERT_EQ(down.size(), 1u); // once, although the child passes it up to its parent
    ASSERT_EQ(up.size(), 1u);
    EXPECT_EQ(down[0].window, &child);
    EXPECT_EQ(down[0].wParam, MK_LBUTTON | MK_SHIFT | MK_CONTROL);
    EXPECT_EQ(down[0].lParam, (7 << 16) | 5);
    EXPECT_EQ(up[0].wParam, MK_SHIFT | MK_CONTROL); // the button is up now
    ASSERT_EQ(hook.of(WM_RBUTTONDOWN).size(), 1u);
    EXPECT_EQ(hook.of(WM_RBUTTONDOWN)[0].wParam, MK_RBUTTON);
}

TEST(MessageHook, NewHookReplacesTheOldAndEmptyRemovesIt)
{
    QWidget window;
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    int first = 0;
    int second = 0;
    InstallMessageHook([&](Msg&, bool&) { ++first; });
    InstallMessageHook([&](Msg&, bool&) { ++second; });
    QTest::mouseClick(&window, Qt::LeftButton);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 2);
    InstallMessageHook({});
    QTest::mouseClick(&window, Qt::LeftButton);
    EXPECT_EQ(second, 2);
}
