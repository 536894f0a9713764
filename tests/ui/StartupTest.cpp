// Start-up: the window's creation with the control made inside the display
// panel, the idle state, the failures that end the run, and the layout.

#include "FormFixture.h"

#include <velmora/ui/Application.h>
#include <velmora/ui/ToolBar.h>

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace velmora;
using test::FormFixture;
using test::Log;

namespace {

// Only the beginning of the message, because the library's full path follows the quote.
// Comparisons with it therefore have to be prefix tests.
const std::string kMissing = "box Error|錯誤|Can't find \"";
const std::string kRegister = "box Error|錯誤|Can't register Shockwave Flash Object, please re-install software.";
const std::string kCreate = "box Error|錯誤|Can't create Shockwave Flash Object, please re-install software.";
const std::string kShow = "box Error|錯誤|Can't show Shockwave Flash Object, please resinatll this software.";

}

TEST(Startup, CreatesTheControlAndSettlesTheIdleState)
{
    FormFixture f;
    f.readyStateOnMovie = true; // the ready-state events come before the mode is set: nothing happens
    f.Create();
    // The order matters: the movie is set and stopped first, then come the colours, the message
    // hook and one read of the volume. An error in one of these steps skips those after it, as the
    // test with the failing Stop shows.
    const Log expected { "create", "Movie=1.sww", "Stop", "BGColor=", "BackgroundColor=0", "hook installed", "volume? 0" };
    EXPECT_EQ(f.Take(), expected);
    auto& form = f.Form();
    EXPECT_TRUE(form.FSwfMode);
    EXPECT_FALSE(form.FVideoPaused);
    EXPECT_FALSE(form.FDragging);
    EXPECT_EQ(form.FFileName, QStringLiteral("1.sww"));
    ASSERT_NE(form.FPosBar, nullptr);
    EXPECT_EQ(form.FPosBar->Min(), 0);
    EXPECT_EQ(form.FPosBar->Max(), 100);
    EXPECT_EQ(form.FPosBar->Position(), 0);
    EXPECT_FALSE(form.Timer->isActive());
    EXPECT_FALSE(ui::Application().Terminated());

    // The control fills the display panel inside its bevels and follows it.
    QWidget* window = f.Flash().Window();
    EXPECT_EQ(window->parentWidget(), form.FlashPanel);
    // The panel is 492 by 320 and its two bevels take 2 pixels on each side: 492 - 4 = 488 and 320
    // - 4 = 316.
    EXPECT_EQ(window->geometry(), QRect(2, 2, 488, 316));
    EXPECT_FALSE(window->isHidden());
    EXPECT_EQ(form.FPosBar->parentWidget(), form.PosPanel);
    // The bar keeps its height of 27 in a panel that is 25 high; Qt clips the lowest 2 pixels at
    // the parent's edge.
    EXPECT_EQ(form.FPosBar->geometry(), QRect(0, 0, 492, 27));
    // A bar made on its own also takes the focus by Tab, as the track bar tests show. In the form
    // it takes it by click only.
    EXPECT_EQ(form.FPosBar->focusPolicy(), Qt::ClickFocus);
}

// Each row: what the machine offers, the boxes shown in order (by their
// beginning), and what exists afterwards. Every row ends the run.
TEST(Startup, ProvisioningFailuresAreFatal)
{
    struct Row {
        const char* name;
        bool libraryPresent;
        // How many creation attempts fail, from the first on. The value -1 is a marker instead:
        // creation succeeds, but the control has no window.
        int failingCreations;
        std::vector<std::string> boxes;
        bool control;
        bool bar;
    };
    // The library here is an empty file: loading it fails, so registering it
    // does. The rows that need a real library are tested with the real one.
    const Row rows[] = {
        { "library missing, control made", false, 0, { kMissing }, true, false },
        { "library missing, no control", false, 1, { kMissing, kShow }, false, false },
        { "not registered, registration fails", true, 1, { kRegister, kShow }, false, false },
        // A control without a window cannot be put in its panel: that is a
        // failed creation.
        { "control without a window", true, -1, { kRegister, kShow }, true, false },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The previous row ended the run, so its terminated flag has to be cleared or the check at
        // the end of this row would pass by itself.
        ui::Application() = ui::TApplication {};
        ui::Application().Title = QStringLiteral("Velmora");
        FormFixture f;
        f.controlLibraryPresent = row.libraryPresent;
        // Splits the marker from the count: -1 becomes no failures and no window, while 0 and 1
        // pass through with a window.
        f.failingCreations = std::max(0, row.failingCreations);
        f.controlHasWindow = row.failingCreations >= 0;
        f.Create();
        std::vector<std::string> boxes;
        // Reads the log in place, leaving it filled; the other lines are of no interest here.
        for (const std::string& line : *f.log) {
            if (line.rfind("box ", 0) == 0)
                boxes.push_back(line);
        }
        // Has to stop the test on a mismatch, because the loop below uses one index for both
        // lists.
        ASSERT_EQ(boxes.size(), row.boxes.size());
        // The expected text has to stand at the front of the shown one. That accepts the
        // open-ended kMissing as well as the complete messages.
        for (std::size_t i = 0; i < boxes.size(); ++i)
            EXPECT_EQ(boxes[i].rfind(row.boxes[i], 0), 0u) << boxes[i];
        EXPECT_EQ(f.Form().FFlash != nullptr, row.control);
        EXPECT_EQ(f.Form().FPosBar != nullptr, row.bar);
        EXPECT_TRUE(ui::Application().Terminated());
    }
    // The last row leaves a terminated application behind, which would reach the tests that follow
    // in this process.
    ui::Application() = ui::TApplication {};
}

TEST(Startup, MissingLibraryMessageNamesTheFullPathAndTheControlIsNotPlaced)
{
    FormFixture f;
    f.controlLibraryPresent = false;
    f.Create();
    const std::string path = f.programFolder.path().toStdString() + "/Flash10i.ocx";
    const Log log = f.Take();
    // Guards the two indexed reads and the begin() + 2 further down.
    ASSERT_GE(log.size(), 2u);
    // The control is created before the library file is missed: the box comes second, and a
    // control already exists when it appears.
    EXPECT_EQ(log[0], "create");
    EXPECT_EQ(log[1], "box Error|錯誤|Can't find \"" + path + "\", please re-install software.");
    // The creation handler still shows the control and settles the idle
    // state, without a position bar.
    const Log rest(log.begin() + 2, log.end());
    // Apart from the box this is the same sequence as in a good start-up. The failure marks the
    // run as ended but doesn't cut the creation handler short.
    EXPECT_EQ(rest, (Log { "Movie=1.sww", "Stop", "BGColor=", "BackgroundColor=0", "hook installed", "volume? 0" }));
    EXPECT_EQ(f.Form().FPosBar, nullptr);
    // Made inside the display panel, but neither placed nor connected.
    EXPECT_EQ(f.Flash().Window()->parentWidget(), f.Form().FlashPanel);
    // Without an alignment the panel's layout leaves the control's window alone, so it wouldn't
    // follow the panel's size.
    EXPECT_EQ(f.Form().FlashPanel->Placement().Align(f.Flash().Window()), ui::TAlign::None);
    // The control does have an event sink, but an event sent through it reaches no handler of the
    // form: the command below leaves the log empty.
    EXPECT_EQ(f.Flash().sink != nullptr, true);
    f.Flash().FSCommand(QStringLiteral("2"), QStringLiteral("10"));
    EXPECT_EQ(f.Take(), Log {});
    EXPECT_TRUE(ui::Application().Terminated());
    ui::Application() = ui::TApplication {};
}

TEST(Startup, ErrorInTheCreationHandlerIsReportedAndStartupGoesOn)
{
    FormFixture f;
    // The control doesn't exist before Create, so its failure is arranged through this callback,
    // which gets the control when it is made.
    f.configureControl = [](test::FakeFlash& control) { control.failures["Stop"] = velmora::com::kFail; };
    f.Create();
    // Stop is logged and then fails, so the colours, the hook and the volume read are missing. The
    // box carries the application's title as its caption, unlike the provisioning boxes, and names
    // the object and the method.
    const Log expected { "create", "Movie=1.sww", "Stop",
        "box Error|Velmora|Shockwave Flash Object, Stop: Unspecified error." };
    EXPECT_EQ(f.Take(), expected);
    // Unlike a provisioning failure, an error in the handler doesn't end the run. The mode is
    // still unset because it is set later than the failing Stop.
    EXPECT_FALSE(ui::Application().Terminated());
    EXPECT_FALSE(f.Form().FSwfMode);
}

TEST(Layout, ComponentsStandWhereTheyWereDesigned)
{
    FormFixture f;
    f.Create();
    auto& form = f.Form();
    EXPECT_EQ(form.Client->size(), QSize(492, 376));
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Velmora"));
    struct Place {
        QWidget* widget;
        QWidget* parent;
        QRect geometry;
    };
    // Each geometry is relative to the listed parent. The control panel begins at 376 - 58 = 318
    // while the display panel reaches down to 320, so they overlap by 2 pixels. In the tool bar
    // each button adds 31 and each spacer 8: 0, 31, 39, 70, 101, 132, 140, 171, 202, 210, and the
    // volume panel starts at 241.
    const Place places[] = {
        { form.ControlPanel, form.Client, QRect(0, 318, 492, 58) },
        { form.PosPanel, form.ControlPanel, QRect(0, 0, 492, 25) },
        { form.CoolBar, form.ControlPanel, QRect(0, 25, 492, 33) },
        { form.ToolBar, form.CoolBar, QRect(12, 0, 472, 31) },
        { form.OpenToolButton, form.ToolBar, QRect(0, 0, 31, 31) },
        { form.ToolButton6, form.ToolBar, QRect(31, 0, 8, 31) },
        { form.PlayToolButton, form.ToolBar, QRect(39, 0, 31, 31) },
        { form.PauseToolButton, form.ToolBar, QRect(70, 0, 31, 31) },
        { form.StopToolButton, form.ToolBar, QRect(101, 0, 31, 31) },
        { form.ToolButton5, form.ToolBar, QRect(132, 0, 8, 31) },
        { form.FastBackToolButton, form.ToolBar, QRect(140, 0, 31, 31) },
        { form.FastPlayToolButton, form.ToolBar, QRect(171, 0, 31, 31) },
        { form.ToolButton1, form.ToolBar, QRect(202, 0, 8, 31) },
        { form.FullScreenToolButton, form.ToolBar, QRect(210, 0, 31, 31) },
        { form.VolumePanel, form.ToolBar, QRect(241, 0, 120, 31) },
        { form.tbVolume, form.VolumePanel, QRect(51, 6, 65, 17) },
        { form.FlashPanel, form.Client, QRect(0, 0, 492, 320) },
        { form.FPosBar, form.PosPanel, QRect(0, 0, 492, 27) },
    };
    for (const Place& place : places) {
        // Names the component in a failure message, since the checks themselves show only pointers
        // and rectangles.
        SCOPED_TRACE(place.widget->objectName().toStdString());
        EXPECT_EQ(place.widget->parentWidget(), place.parent);
        EXPECT_EQ(place.widget->geometry(), place.geometry);
    }
    EXPECT_EQ(form.VolumeLabel->pos(), QPoint(11, 8));
    EXPECT_EQ(form.VolumeLabel->text(), QStringLiteral("音量"));
    EXPECT_EQ(form.FlashPanel->BevelInner(), ui::TBevel::Lowered);
    EXPECT_EQ(form.FlashPanel->BevelOuter(), ui::TBevel::Raised);
    EXPECT_EQ(form.FlashPanel->palette().color(QPalette::Window), QColor(207, 207, 207));
    EXPECT_EQ(form.PosPanel->BevelInner(), ui::TBevel::Lowered);
    EXPECT_EQ(form.PosPanel->BevelOuter(), ui::TBevel::None);

    // Tool buttons: pictures only, hints in Chinese.
    struct Button {
        QToolButton* button;
        const char* hint;
    };
    // The hints are UTF-8 literals, so they go through fromUtf8 before the comparison.
    const Button buttons[] = {
        { form.OpenToolButton, "開啟 Flash檔案" },
        { form.PlayToolButton, "播放" },
        { form.PauseToolButton, "暫停" },
        { form.StopToolButton, "停止" },
        { form.FastBackToolButton, "快退" },
        { form.FastPlayToolButton, "快進" },
        { form.FullScreenToolButton, "全螢幕" },
    };
    for (const Button& b : buttons) {
        EXPECT_EQ(b.button->toolTip(), QString::fromUtf8(b.hint));
        EXPECT_EQ(b.button->toolButtonStyle(), Qt::ToolButtonIconOnly);
        EXPECT_TRUE(b.button->autoRaise());
        EXPECT_FALSE(b.button->icon().isNull());
    }
    // As many pictures as there are buttons in the table above; the spacers have none.
    EXPECT_EQ(form.ImageList.size(), 7);

    // The volume bar.
    EXPECT_EQ(form.tbVolume->Min(), 0);
    EXPECT_EQ(form.tbVolume->Max(), 10);
    EXPECT_EQ(form.tbVolume->PageSize(), 1);
    EXPECT_EQ(form.tbVolume->LineSize(), 1);
    EXPECT_EQ(form.tbVolume->tickPosition(), QSlider::TicksBelow);
    EXPECT_EQ(form.tbVolume->tickInterval(), 1);
    // Focus policies are bit sets, so only the Tab bit is tested: clicks may still give the bar
    // the focus, but Tab has to pass it by.
    EXPECT_NE(form.tbVolume->focusPolicy() & Qt::TabFocus, Qt::TabFocus);

    // The position timer, the font.
    EXPECT_EQ(form.Timer->interval(), 1);
    // The interval of 1 millisecond is set in advance; the timer itself stands still while the
    // form is idle.
    EXPECT_FALSE(form.Timer->isActive());
    // Qt tries the families in this order, so the later names serve systems without the first.
    EXPECT_EQ(form.font().families(), (QStringList { "新細明體", "PMingLiU", "AR PL UMing TW" }));
    EXPECT_EQ(form.font().pixelSize(), 11);
    EXPECT_EQ(form.palette().color(QPalette::Window), QColor(Qt::white));
}

TEST(Layout, MenuItemsCaptionsAndShortcuts)
{
    FormFixture f;
    f.Create();
    auto& form = f.Form();
    // The first Item of each group is the menu itself and the rest are its entries. An empty
    // caption stands for a separator, and an empty key sequence for no shortcut.
    struct Item {
        const char* name;
        const char* caption;
        QKeySequence shortcut;
    };
    const std::vector<std::vector<Item>> menus {
        { { "File1", "&檔案(&F)", {} }, { "OpenFlashFile1", "&開啟Flash檔案 ...", QKeySequence("Ctrl+O") },
            { "N1", "", {} }, { "Exit1", "&離開", {} } },
        { { "Play1", "&控制(&C)", {} }, { "Play2", "播放", {} }, { "Pause1", "暫停", QKeySequence("Ctrl+P") },
            { "Stop1", "停止", QKeySequence("Ctrl+S") }, { "N2", "", {} }, { "FastBack1", "快退", {} },
            { "FastPlay1", "快進", {} }, { "N4", "", {} }, { "FullScreen1", "全螢幕", QKeySequence("F11") } },
        { { "Help1", "&說明(&H)", {} }, { "HomePage1", "首頁", {} }, { "N3", "", {} }, { "About1", "關於", {} } },
    };
    const QList<QAction*> top = form.MainMenu->actions();
    // Has to hold before the loop, which indexes the top-level actions by the number of expected
    // menus.
    ASSERT_EQ(top.size(), 3);
    for (std::size_t m = 0; m < menus.size(); ++m) {
        QMenu* menu = top[static_cast<int>(m)]->menu();
        ASSERT_NE(menu, nullptr);
        EXPECT_EQ(menu->objectName().toStdString(), menus[m][0].name);
        EXPECT_EQ(menu->title(), QString::fromUtf8(menus[m][0].caption));
        const QList<QAction*> items = menu->actions();
        // One less than the group's size, because entry 0 describes the menu. Expected item i is
        // therefore compared with action i - 1.
        ASSERT_EQ(static_cast<std::size_t>(items.size()), menus[m].size() - 1);
        for (std::size_t i = 1; i < menus[m].size(); ++i) {
            const Item& expected = menus[m][i];
            QAction* action = items[static_cast<int>(i - 1)];
            SCOPED_TRACE(expected.name);
            EXPECT_EQ(action->objectName().toStdString(), expected.name);
            // Checked in both directions: a separator needs an empty caption, and an entry with a
            // caption must not be a separator.
            EXPECT_EQ(action->isSeparator(), std::string(expected.caption).empty());
            if (!action->isSeparator()) {
                EXPECT_EQ(action->text(), QString::fromUtf8(expected.caption));
            }
            EXPECT_EQ(action->shortcut(), expected.shortcut);
        }
    }
}

TEST(Layout, LargerWindowGrowsTheDisplayPanelAndTheBars)
{
    FormFixture f;
    f.Create();
    auto& form = f.Form();
    // Qt holds back resize events for hidden widgets, so the window has to be visible for the
    // panels to follow the new size.
    form.show();
    // The menu bar's share of the window's height. Adding it to 600 makes the client area, not the
    // whole window, 600 high.
    const int menu = form.height() - form.ClientHeight();
    form.resize(800, 600 + menu);
    EXPECT_EQ(form.Client->size(), QSize(800, 600));
    // The same overlap as in the design: the control panel keeps its height of 58 and starts at
    // 600 - 58 = 542, and the display panel ends 2 pixels below that, at 544.
    EXPECT_EQ(form.FlashPanel->geometry(), QRect(0, 0, 800, 544));
    EXPECT_EQ(form.ControlPanel->geometry(), QRect(0, 542, 800, 58));
    EXPECT_EQ(form.PosPanel->width(), 800);
    EXPECT_EQ(form.FPosBar->geometry(), QRect(0, 0, 800, 27));
    // Again 2 pixels of bevel on each side: 800 - 4 = 796 and 544 - 4 = 540.
    EXPECT_EQ(f.Flash().Window()->geometry(), QRect(2, 2, 796, 540));
}

TEST(OpenDialogFilter, EntriesInQtNotation)
{
    // fromUtf16 without a length reads up to the first zero, so the constant has to be one
    // zero-terminated string. Qt takes the patterns from the last parentheses and wants blanks
    // between them, which is why each caption keeps its own masks and gets a second list:
    // "*.swf;*.flv" turns into "*.swf *.flv".
    EXPECT_EQ(ui::QtNameFilters(QString::fromUtf16(ui::kOpenDialogFilter)),
        (QStringList { "Flash 檔案 (*.swf;*.flv) (*.swf *.flv)", "SWF 格式檔案 (*.swf) (*.swf)",
            "FLV 格式檔案 (*.flv) (*.flv)", "所有檔案 (*.*) (*.*)" }));
}
