// The player on the desktop: a file named on the command line or dropped on
// the window opens as the Open command's choice does, the open dialog starts
// in the last file's folder and speaks the interface's language, and a fatal
// start-up ends with a failing exit status.

#include "FormFixture.h"
#include "Requests.h"

#include <velmora/ui/Application.h>
#include <velmora/ui/Desktop.h>

#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QMimeData>
#include <QPushButton>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>

#include <gtest/gtest.h>

using namespace velmora;
using namespace velmora::test;
using ui::TFlashForm;

namespace {

// The calls that each accepted open below makes before it looks at the new file. They come first
// even when the file is then refused.
const Log kReset { "Movie=1.sww", "Play", "Stop", "GotoFrame(-1)", "Stop", "BGColor=", "BackgroundColor=0" };
const std::string kRefused = "box Information|訊息|Please select one \".swf\" or \".flv\" Flash file.";

// Drags `urls` over the window and drops them, as a file manager does.
bool DragAndDrop(QWidget& window, const QList<QUrl>& urls)
{
    // The events keep only a pointer to this object, so it has to outlive both sendEvent calls.
    QMimeData data;
    data.setUrls(urls);
    const QPoint place = window.rect().center();
    QDragEnterEvent enter(place, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&window, &enter);
    // A target that does not accept the enter event gets no drop, so the helper stops here, as a
    // real drag would.
    if (!enter.isAccepted())
        return false;
    QDropEvent drop(place, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&window, &drop);
    // Runs whatever the drop has queued, so that the caller finds it in the log.
    QApplication::processEvents();
    return drop.isAccepted();
}

}

TEST(CommandLine, FileArgumentBecomesAnAbsolutePath)
{
    struct Row {
        QStringList arguments;
        std::optional<QString> file;
    };
    // A missing or empty argument gives no file. Relative paths are resolved against the folder
    // passed as second parameter, so "../c.swf" from /home/u becomes /home/c.swf. A file URL loses
    // its scheme and its percent escapes, and arguments after the first file are ignored.
    const Row rows[] = {
        { { "velmora" }, std::nullopt },
        { { "velmora", "" }, std::nullopt },
        { { "velmora", "/m/a.swf" }, "/m/a.swf" },
        { { "velmora", "clips/b.flv" }, "/home/u/clips/b.flv" },
        { { "velmora", "../c.swf" }, "/home/c.swf" },
        { { "velmora", "file:///m/with%20space.swf" }, "/m/with space.swf" },
        { { "velmora", "/m/first.swf", "/m/second.swf" }, "/m/first.swf" },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.arguments.join(u' ').toStdString());
        EXPECT_EQ(ui::FileFromArguments(row.arguments, "/home/u"), row.file);
    }
}

TEST(OpenFile, TakesTheOpenCommandsStepsAfterItsDialog)
{
    FormFixture f;
    f.Create();
    // The fake control exists only once Create has run, so its frame count cannot be set earlier.
    f.Flash().totalFrames = 12;
    // Drops the start-up calls, leaving only those of OpenFile to compare.
    f.Take();
    f.Form().OpenFile("/m/a.swf");
    Log expected = kReset;
    expected.insert(expected.end(), { "Movie=/m/a.swf", "TotalFrames?", "Stop", "Play" });
    // The whole log is compared, so this also shows that no "dialog" entry was made.
    EXPECT_EQ(f.Take(), expected);
    EXPECT_EQ(f.Form().FFileName, "/m/a.swf");
    EXPECT_EQ(f.remembered, std::vector<QString> { "/m/a.swf" });
}

TEST(DragAndDrop, DroppedMoviesAndVideosOpenOtherFilesAreRefused)
{
    // `accepted` tells whether the window takes the drop, not whether the file opens: notes.txt is
    // accepted and then answered with a message box. `expected` lists only what follows kReset.
    struct Row {
        const char* what;
        QList<QUrl> urls;
        bool accepted;
        Log expected;
    };
    const Row rows[] = {
        { "a movie", { QUrl::fromLocalFile("/m/a.swf") }, true, { "Movie=/m/a.swf", "TotalFrames?", "Stop", "Play" } },
        { "a video", { QUrl::fromLocalFile("/v/Clip.FLV") }, true,
            { "LoadMovie(0,{folder}Flash10i.dll)", "post 513(0,0) to control", "SetVariable(flv_url,/v/Clip.FLV)" } },
        { "the first of several", { QUrl::fromLocalFile("/m/one.swf"), QUrl::fromLocalFile("/m/two.swf") }, true,
            { "Movie=/m/one.swf", "TotalFrames?", "Stop", "Play" } },
        { "another file", { QUrl::fromLocalFile("/d/notes.txt") }, true, { kRefused, "Stop" } },
        { "a web address", { QUrl("https://example.com/a.swf") }, false, {} },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // A new fixture for each row keeps the mode and log of one drop from reaching the next.
        FormFixture f;
        f.Create();
        f.Take();
        EXPECT_EQ(DragAndDrop(f.Form(), row.urls), row.accepted);
        Log expected;
        // A drag turned away at the enter event must leave the log empty, without even the reset
        // calls.
        if (row.accepted)
            expected = kReset;
        // Lines are copied because the placeholder is replaced in place. The program folder is a
        // temporary one whose path is known only at run time; 8 is the length of "{folder}".
        for (std::string line : row.expected) {
            if (auto at = line.find("{folder}"); at != std::string::npos)
                line.replace(at, 8, (f.programFolder.path() + u'/').toStdString());
            expected.push_back(line);
        }
        EXPECT_EQ(f.Take(), expected);
    }
}

TEST(RecentFolder, RemembersTheLastFilesFolderAcrossRuns)
{
    QTemporaryDir config;
    QTemporaryDir media;
    const QString settings = config.filePath("velmora/velmora.conf");
    // Each step builds a new TRecentFolder on the same settings file, so a value can pass from one
    // to the next only through that file. Here the file does not exist yet and the answer is an
    // empty string.
    EXPECT_EQ(ui::TRecentFolder(settings).Folder(), QString());
    ui::TRecentFolder(settings).Remember(media.filePath("a.swf"));
    // A later run reads it back.
    EXPECT_EQ(ui::TRecentFolder(settings).Folder(), media.path());
    // A name in a folder that does not exist changes nothing.
    ui::TRecentFolder(settings).Remember("/no/such/folder/b.swf");
    EXPECT_EQ(ui::TRecentFolder(settings).Folder(), media.path());
    // A folder that went away is forgotten.
    QSettings(settings, QSettings::IniFormat).setValue("OpenDialog/Folder", media.filePath("gone"));
    // The key was written directly because Remember ignores folders that do not exist, and "gone"
    // was never created. The temporary QSettings saves its value when it is destroyed at the end
    // of that statement, before this read.
    EXPECT_EQ(ui::TRecentFolder(settings).Folder(), QString());
}

TEST(RecentFolder, DefaultsToTheXdgConfigFolder)
{
    EXPECT_TRUE(ui::TRecentFolder::DefaultSettingsFile().endsWith("/velmora/velmora.conf"));
    // Start and end are checked separately because the configuration folder differs between users
    // and systems.
    EXPECT_TRUE(ui::TRecentFolder::DefaultSettingsFile().startsWith(
        QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)));
}

// The real dialog, looked at while it is open: its folder and its words.
TEST(OpenDialog, StartsInTheRememberedFolderInTraditionalChinese)
{
    // The button check below depends on these translations, so the test stops here without them.
    ASSERT_TRUE(ui::InstallQtTranslations()) << "Qt's translations are not installed (qt6-translations-l10n)";
    QTemporaryDir config;
    QTemporaryDir media;
    auto recent = std::make_shared<ui::TRecentFolder>(config.filePath("velmora.conf"));
    recent->Remember(media.filePath("a.flv"));
    ui::QtOpenDialog dialog(nullptr, recent);
    QString folder;
    QStringList buttons;
    // Execute blocks until the dialog closes, so the inspection is queued beforehand and runs
    // inside the dialog's own event loop.
    QTimer::singleShot(0, [&] {
        auto* shown = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!shown)
            return;
        // Folder and button texts are copied out while the dialog is still open.
        folder = shown->directory().absolutePath();
        for (auto* button : shown->findChildren<QDialogButtonBox*>().value(0)->buttons())
            buttons << button->text();
        // Rejecting the dialog lets Execute return, with no file chosen.
        shown->reject();
    });
    EXPECT_EQ(dialog.Execute(), std::nullopt);
    EXPECT_EQ(folder, QDir(media.path()).absolutePath());
    // "Open" and "Cancel" in Qt's own Traditional Chinese.
    EXPECT_TRUE(buttons.contains(QStringLiteral("取消"))) << buttons.join(u',').toStdString();
}

TEST(ExitStatus, FatalStartupEndsWithAFailingStatus)
{
    // The application object is shared by the whole process, so the test starts from a fresh one
    // and puts a fresh one back at the end.
    ui::Application() = ui::TApplication {};
    // Queued before Run, because Run does not return until its event loop is told to quit.
    QTimer::singleShot(0, [] { QCoreApplication::quit(); });
    EXPECT_EQ(ui::Application().Run(), 0);

    FormFixture f;
    // Create reads this setting when it fills the program folder, so it must be set first.
    f.controlLibraryPresent = false;
    f.Create();
    // An assertion and not an expectation: no quit is queued this time, so Run could wait forever
    // if the start-up had not ended the application.
    ASSERT_TRUE(ui::Application().Terminated());
    EXPECT_NE(ui::Application().Run(), 0);
    ui::Application() = ui::TApplication {};
}
