// Full-screen mode and its way back, the help commands, exit, and the volume
// bar against a recording mixer.

#include "FormFixture.h"

#include <velmora/platform/MessageHook.h>
#include <velmora/platform/WindowStyle.h>
#include <velmora/ui/Application.h>

#include <QAction>
#include <QMenuBar>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace velmora;
using namespace velmora::test;
using ui::TFlashForm;
using ui::TFormBorderStyle;

namespace {

// A form that is visible, active and running with the real message hook, for tests that send keys
// and switch the window's style. The start-up's log lines are already taken, so a test sees only
// its own.
struct Shown : FormFixture {
    Shown()
    {
        // Has to come before Create, because the hook is installed during creation.
        realMessageHook = true;
        Create();
        Form().show();
        Form().activateWindow();
        // Shortcuts work only in the active window. This is EXPECT because the ASSERT macros
        // return from the function, which a constructor doesn't allow.
        EXPECT_TRUE(QTest::qWaitForWindowActive(&Form()));
        Take();
    }

    bool FullScreen() { return Form().BorderStyle() == TFormBorderStyle::None; }
};

void ExpectNormalLayout(TFlashForm& form)
{
    EXPECT_EQ(form.BorderStyle(), TFormBorderStyle::Sizeable);
    EXPECT_TRUE(form.HasMenu());
    EXPECT_FALSE(form.ControlPanel->isHidden());
    EXPECT_EQ(form.FlashPanel->BevelInner(), ui::TBevel::Lowered);
    EXPECT_EQ(form.FlashPanel->BevelOuter(), ui::TBevel::Raised);
    // The control panel is 58 high and overlaps the display panel by 2, which leaves the client
    // height less 56.
    EXPECT_EQ(form.FlashPanel->geometry(), QRect(0, 0, form.ClientWidth(), form.ClientHeight() - 56));
    // The caption is checked in the window style as well as in BorderStyle, so the two can't drift
    // apart unnoticed.
    EXPECT_NE(platform::GetWindowLongW(&form, platform::GWL_STYLE) & platform::WS_CAPTION, 0u);
}

}

TEST(FullScreen, EnteredByKeyButtonAndMenuAndLeftWithEsc)
{
    struct Way {
        const char* name;
        std::function<void(Shown&)> enter;
    };
    const Way ways[] = {
        { "F11", [](Shown& f) { QTest::keyClick(&f.Form(), Qt::Key_F11); } },
        { "tool button", [](Shown& f) { f.Form().FullScreenToolButton->click(); } },
        { "menu item", [](Shown& f) { f.Form().FullScreen1->trigger(); } },
    };
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        // Each way gets a form of its own, so nothing left by the previous switch can help the
        // next.
        Shown f;
        way.enter(f);
        auto& form = f.Form();
        ASSERT_TRUE(f.FullScreen());
        EXPECT_FALSE(form.HasMenu());
        EXPECT_TRUE(form.ControlPanel->isHidden());
        EXPECT_EQ(form.FlashPanel->BevelInner(), ui::TBevel::None);
        EXPECT_EQ(form.FlashPanel->geometry(), QRect(QPoint(0, 0), form.Client->size()));
        // With the menu gone the client area covers the whole window, and the display panel in
        // turn covers the client area.
        EXPECT_EQ(form.Client->geometry(), form.rect());
        EXPECT_TRUE(form.windowFlags().testFlag(Qt::FramelessWindowHint));
        EXPECT_TRUE(form.windowState().testFlag(Qt::WindowMaximized));
        EXPECT_EQ(platform::GetWindowLongW(&form, platform::GWL_STYLE) & platform::WS_CAPTION, 0u);
        EXPECT_TRUE(form.isVisible());

        // Again in full screen: nothing changes.
        form.FullScreenToolButtonClick(&form);
        EXPECT_TRUE(f.FullScreen());

        // Changing the window flags makes Qt hide the window and show it anew, so it has to become
        // active again before a key can reach it.
        form.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
        QTest::keyClick(&form, Qt::Key_Escape);
        ExpectNormalLayout(form);
        EXPECT_FALSE(form.windowState().testFlag(Qt::WindowMaximized));
        EXPECT_TRUE(form.isVisible());
        // No command ran; the player is untouched.
        EXPECT_EQ(f.Take(), Log {});
    }
}

TEST(FullScreen, MenuShortcutsAreGoneUntilTheWayBack)
{
    Shown f;
    auto& form = f.Form();
    form.FullScreenToolButtonClick(&form);
    form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    // These belong to Stop, Pause and Open, whose actions hang on the menu that full screen takes
    // away. F11 isn't tried because entering again changes nothing.
    for (auto key : { QKeyCombination(Qt::CTRL | Qt::Key_S), QKeyCombination(Qt::CTRL | Qt::Key_P),
             QKeyCombination(Qt::CTRL | Qt::Key_O) })
        QTest::keyClick(&form, key.key(), key.keyboardModifiers());
    EXPECT_EQ(f.Take(), Log {});
    QTest::keyClick(&form, Qt::Key_Escape);
    ASSERT_FALSE(f.FullScreen());
    form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    QTest::keyClick(&form, Qt::Key_P, Qt::ControlModifier);
    // The pause command runs again: it asks the control for its movie and, in the idle state,
    // sends no request after that.
    EXPECT_EQ(f.Take(), (Log { "Movie?" }));
}

TEST(FullScreen, MessageHookRule)
{
    Shown f;
    auto& form = f.Form();
    // In the normal window the message passes unchanged.
    platform::Msg esc { &form, platform::WM_KEYDOWN, 27, 0 };
    bool handled = false;
    // Calls the hook directly with a hand-made message, so the rule is tested without the window
    // system's event delivery.
    f.hook(esc, handled);
    EXPECT_FALSE(handled);
    EXPECT_EQ(esc.wParam, 27u);

    // In full screen any message whose first parameter is 27 restores the
    // window: here a mouse move with three buttons and Ctrl held.
    form.showMaximized();
    form.FullScreenToolButtonClick(&form);
    // The flags add up to the key code of Esc: 1 for left, 2 for right, 16 for middle and 8 for
    // Ctrl make 27.
    platform::Msg mouse { &form, platform::WM_MOUSEMOVE,
        platform::MK_LBUTTON | platform::MK_RBUTTON | platform::MK_MBUTTON | platform::MK_CONTROL, 0 };
    // One below 27, to show that a neighbouring code passes and leaves full screen as it is.
    platform::Msg other { &form, platform::WM_KEYDOWN, 26, 0 };
    f.hook(other, handled);
    EXPECT_FALSE(handled);
    EXPECT_TRUE(f.FullScreen());
    f.hook(mouse, handled);
    EXPECT_TRUE(handled);
    // The message is marked as handled and its parameter cleared, so the 27 can't act a second
    // time further on.
    EXPECT_EQ(mouse.wParam, 0u);
    // A window maximised before comes back normal.
    ExpectNormalLayout(form);
    EXPECT_FALSE(form.windowState().testFlag(Qt::WindowMaximized));
}

TEST(HelpCommands, AboutHomePageAndExit)
{
    Shown f;
    auto& form = f.Form();
    form.About1->trigger();
    form.HomePage1->trigger();
    // Both commands are checked in one log, which also fixes their order: the box first, then the
    // address handed over for opening.
    EXPECT_EQ(f.Take(), (Log { "box Information|訊息|Velmora v3.2\r\n\r\nhttps://velmora.app.", "open https://velmora.app" }));
    EXPECT_TRUE(form.isVisible());
    // Comes last because it closes the window, which the earlier commands have to leave visible.
    form.Exit1->trigger();
    EXPECT_FALSE(form.isVisible());
}

TEST(Volume, StartupOnlyReadsAndEachStepWrites)
{
    struct Row {
        std::uint16_t speakers;
        int position;
    };
    // Start-up shows the speakers' volume and writes nothing back.
    const Row rows[] = { { 0, 0 }, { 4095, 0 }, { 4096, 1 }, { 30000, 7 }, { 50000, 10 }, { 65535, 10 } };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.speakers);
        FormFixture f;
        f.speakerVolume = row.speakers;
        f.Create();
        Log log = f.Take();
        ASSERT_FALSE(log.empty());
        // The read is the last entry, so showing the position on the bar has not caused a write
        // after it.
        EXPECT_EQ(log.back(), "volume? 0");
        EXPECT_EQ(f.Form().tbVolume->Position(), row.position);
    }

    // The user's own move writes the step's value.
    {
        FormFixture f;
        f.speakerVolume = 30000;
        f.Create();
        f.Take();
        QTest::keyClick(f.Form().tbVolume, Qt::Key_Right);
        Log writes = f.Take();
        ASSERT_FALSE(writes.empty());
        // From 30000 the bar stands at 7, the key makes it 8, and 8 * 4369 = 34952 is written.
        // Read back, 34952 / 4096 gives 8 again, so the step survives the round trip. Only the
        // last write is compared, since one key may report more than once.
        EXPECT_EQ(writes.back(), "volume= 0 34952");
    }

    FormFixture f;
    f.Create();
    f.Take();
    auto* bar = f.Form().tbVolume;
    bar->SetPosition(10);
    bar->SetPosition(1);
    bar->SetPosition(1);
    bar->SetPosition(0);
    bar->SetPosition(11); // clamped to 10
    // Five calls give four writes: the second move to 1 changes nothing and is silent. Each value
    // is the position times 4369, so 10 gives 43690 and 1 gives 4369.
    EXPECT_EQ(f.Take(), (Log { "volume= 0 43690", "volume= 0 4369", "volume= 0 0", "volume= 0 43690" }));
}
