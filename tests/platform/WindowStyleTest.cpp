/*
 * Drives Win32-style style calls on Qt widgets and checks that clearing the caption bits sets the
 * frameless flag and restoring them clears it. Styles are read, changed and written back, then
 * compared with the widget's own flags, visibility and maximized state. Tests that read live bits
 * first show the window and wait until it is exposed.
 */
#include <velmora/platform/WindowStyle.h>

#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

using namespace velmora::platform;

TEST(WindowStyle, CaptionBitsMakeTheWindowFramelessAndBack)
{
    QWidget window;
    window.resize(320, 240);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    std::uint32_t style = GetWindowLongW(&window, GWL_STYLE);
    // WS_CAPTION is two bits, so the whole mask is compared; a plain truth test would accept one
    // of them.
    EXPECT_EQ(style & WS_CAPTION, WS_CAPTION);
    EXPECT_TRUE(style & WS_VISIBLE);

    // The mask clears 0x00C00000, exactly the caption bits, and the call returns the style from
    // before the write.
    EXPECT_EQ(SetWindowLongW(&window, GWL_STYLE, style & 0xFF3FFFFF), style);
    EXPECT_TRUE(window.windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_TRUE(window.isVisible()); // shown again after the flags changed
    EXPECT_EQ(GetWindowLongW(&window, GWL_STYLE) & WS_CAPTION, 0u);
    // The other bits stay as they were written.
    EXPECT_EQ(GetWindowLongW(&window, GWL_STYLE) & WS_THICKFRAME, style & WS_THICKFRAME);

    SetWindowLongW(&window, GWL_STYLE, GetWindowLongW(&window, GWL_STYLE) | WS_CAPTION);
    EXPECT_FALSE(window.windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(GetWindowLongW(&window, GWL_STYLE), style);
}

TEST(WindowStyle, FrameChangeKeepsTheWindowState)
{
    QWidget window;
    window.showMaximized();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    ASSERT_TRUE(window.isMaximized());
    EXPECT_TRUE(GetWindowLongW(&window, GWL_STYLE) & WS_MAXIMIZE);

    SetWindowLongW(&window, GWL_STYLE, GetWindowLongW(&window, GWL_STYLE) & ~WS_CAPTION);
    EXPECT_TRUE(window.isVisible());
    EXPECT_TRUE(window.isMaximized());

    // A hidden window stays hidden.
    QWidget hidden;
    SetWindowLongW(&hidden, GWL_STYLE, 0);
    EXPECT_TRUE(hidden.windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_FALSE(hidden.isVisible());
}

TEST(WindowStyle, ChildWidgetsNullAndOtherIndexesChangeNothing)
{
    QWidget window;
    QWidget child(&window);
    SetWindowLongW(&child, GWL_STYLE, 0);
    EXPECT_FALSE(child.isWindow());
    EXPECT_FALSE(child.windowFlags().testFlag(Qt::FramelessWindowHint));

    EXPECT_EQ(GetWindowLongW(nullptr, GWL_STYLE), 0u);
    EXPECT_EQ(SetWindowLongW(nullptr, GWL_STYLE, 0), 0u);
    // An index other than GWL_STYLE must not be taken as a style write, where 0 would drop the
    // frame.
    EXPECT_EQ(SetWindowLongW(&window, -4 /* GWL_WNDPROC */, 0), 0u);
    EXPECT_FALSE(window.windowFlags().testFlag(Qt::FramelessWindowHint));
}
