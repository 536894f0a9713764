// Making the control at start-up against the real control library and a
// temporary per-user registration store: registering the library from the
// program's folder, and every way that fails.

#include "FormFixture.h"

#include <velmora/platform/ClassRegistry.h>
#include <velmora/platform/Files.h>
#include <velmora/ui/Application.h>

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace velmora;
using test::Log;

namespace {

// Whole log lines in the form kind, caption and text, parted by bars. The tests compare them for
// full equality, so each character has to match what the form puts in its box.
const std::string kRegister = "box Error|錯誤|Can't register Shockwave Flash Object, please re-install software.";
const std::string kCreate = "box Error|錯誤|Can't create Shockwave Flash Object, please re-install software.";
const std::string kShow = "box Error|錯誤|Can't show Shockwave Flash Object, please resinatll this software.";

QString RealLibrary()
{
    // The folder comes as narrow bytes in the file system's encoding; decodeName turns them into a
    // QString, which keeps names outside ASCII intact.
    return QFile::decodeName(platform::ProgramFolder().string().c_str()) + QStringLiteral("/Flash10i.ocx");
}

// A program folder and a registration store of the test's own.
struct Machine {
    // Both folders delete themselves with the Machine. Members are destroyed in reverse order, so
    // the form and the log are gone before the folders they refer to.
    QTemporaryDir programFolder;
    QTemporaryDir dataHome;
    std::shared_ptr<Log> log = std::make_shared<Log>();
    std::unique_ptr<ui::TFlashForm> form;

    Machine()
    {
        // The registration store is found through this variable, so it has to be set before Start
        // or any direct registry call. It is process-wide: each Machine points it at its own empty
        // folder, and two alive at once would share the later one's.
        qputenv("XDG_DATA_HOME", dataHome.path().toUtf8());
        // The application object is global to the test program. A fresh one clears the terminated
        // flag that a failing start-up in an earlier test has set.
        ui::Application() = ui::TApplication {};
        ui::Application().Title = QStringLiteral("Velmora");
    }
    ~Machine()
    {
        // The form goes first, while the application state it ran with is still in place.
        form.reset();
        ui::Application() = ui::TApplication {};
    }

    QString LibraryPath() const { return programFolder.path() + QStringLiteral("/Flash10i.ocx"); }
    // QFile::copy doesn't overwrite, so this works once per Machine. The assertion leaves only
    // this function: on failure the test itself runs on.
    void Install(const QString& library) { ASSERT_TRUE(QFile::copy(library, LibraryPath())); }

    // The real class registry and the real registration; recording boxes.
    void Start()
    {
        ui::TFlashFormServices services;
        // The form gets its folder with a closing slash, and the lambda holds its own copy of the
        // string, which therefore outlives this call.
        const QString folder = programFolder.path() + u'/';
        services.programFolder = [folder] { return folder; };
        services.messages = std::make_shared<test::RecordingMessages>(log);
        services.openDialog = std::make_shared<test::ScriptedOpenDialog>(log);
        // The mixer reads as silent and accepts each write without logging it, so it needs no
        // sound device.
        services.getLineVolume = [](std::uint8_t) { return std::uint16_t { 0 }; };
        services.setLineVolume = [](std::uint8_t, audio::VolumePair) { return true; };
        services.installMessageHook = [](platform::MessageHook) { };
        // Building the form runs the whole start-up, so the boxes and the terminated flag are
        // final when this returns.
        form = std::make_unique<ui::TFlashForm>(std::move(services));
    }

    Log Boxes() const
    {
        Log boxes;
        for (const std::string& line : *log) {
            // Searching backwards from position 0 can match only at the front, which makes this a
            // prefix test.
            if (line.rfind("box ", 0) == 0)
                boxes.push_back(line);
        }
        return boxes;
    }
};

}

class RealControl : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!QFile::exists(RealLibrary()))
            GTEST_SKIP() << "the control library is not built";
    }
};

TEST_F(RealControl, UnregisteredLibraryRegistersItselfAndTheControlIsMadeSilently)
{
    Machine m;
    m.Install(RealLibrary());
    // The store has to start empty; otherwise the lookup after Start would prove nothing about the
    // library registering itself.
    ASSERT_FALSE(platform::LookupClassLibrary(com::kClsidShockwaveFlash));
    m.Start();
    EXPECT_EQ(m.Boxes(), Log {});
    EXPECT_FALSE(ui::Application().Terminated());
    ASSERT_NE(m.form->FFlash, nullptr);
    ASSERT_NE(m.form->FPosBar, nullptr);
    auto registered = platform::LookupClassLibrary(com::kClsidShockwaveFlash);
    ASSERT_TRUE(registered);
    // The registered path has to be the copy in the temporary folder, not the built library it was
    // copied from.
    EXPECT_EQ(QFile::decodeName(registered->string().c_str()), m.LibraryPath());
    // The idle state on the real control.
    EXPECT_EQ(m.form->FFlash->Movie(), QStringLiteral("1.sww"));
    EXPECT_TRUE(m.form->FSwfMode);
    EXPECT_EQ(m.form->FFlash->Window()->parentWidget(), m.form->FlashPanel);
}

TEST_F(RealControl, MissingLibraryWhileTheClassIsRegisteredElsewhere)
{
    Machine m;
    // Registers the built library directly and installs nothing, so the control can be created
    // although the program's folder is empty.
    ASSERT_EQ(platform::RegisterClassLibrary(com::kClsidShockwaveFlash, platform::ProgramFolder() / "Flash10i.ocx"),
        com::kOk);
    m.Start();
    EXPECT_EQ(m.Boxes(),
        (Log { "box Error|錯誤|Can't find \"" + m.LibraryPath().toStdString() + "\", please re-install software." }));
    EXPECT_TRUE(ui::Application().Terminated());
    // The control was made, yet the run ends: the missing file is fatal by itself, and the
    // position bar is not reached.
    EXPECT_NE(m.form->FFlash, nullptr);
    EXPECT_EQ(m.form->FPosBar, nullptr);
}

TEST_F(RealControl, RegistrationThatCannotWriteTheStore)
{
    Machine m;
    m.Install(RealLibrary());
    // The store's folder cannot be made: its parent is a file.
    QFile blocker(m.dataHome.path() + QStringLiteral("/velmora"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    m.Start();
    // The failed registration brings its own box, then the later step that shows the control
    // brings the second. The creation box doesn't appear between them.
    EXPECT_EQ(m.Boxes(), (Log { kRegister, kShow }));
    EXPECT_TRUE(ui::Application().Terminated());
    EXPECT_EQ(m.form->FFlash, nullptr);
}

TEST(Provisioning, LibrariesWhoseRegistrationFails)
{
    struct Row {
        const char* name;
        const char* library; // a stand-in built beside the tests
        Log boxes;
    };
    // The first two libraries fail at registering. The third reports success without storing
    // anything, so the failure moves on to the second creation attempt and the first box changes
    // from kRegister to kCreate.
    const Row rows[] = {
        { "no DllRegisterServer", VELMORA_TEST_OCX_NO_ENTRY, { kRegister, kShow } },
        { "DllRegisterServer gives S_FALSE", VELMORA_TEST_OCX_S_FALSE, { kRegister, kShow } },
        { "registered, still not creatable", VELMORA_TEST_OCX_NOTHING, { kCreate, kShow } },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // A new Machine for each row gives an empty folder for Install, an empty store and a
        // cleared terminated flag.
        Machine m;
        m.Install(QString::fromUtf8(row.library));
        m.Start();
        EXPECT_EQ(m.Boxes(), row.boxes);
        EXPECT_TRUE(ui::Application().Terminated());
        EXPECT_EQ(m.form->FFlash, nullptr);
        EXPECT_EQ(m.form->FPosBar, nullptr);
    }
}
