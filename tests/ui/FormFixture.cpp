/*
 * Builds a window on top of fakes and drives it, with the calls it makes gathered in one shared
 * log. Create turns the fixture's settings into placeholder files and a set of service lambdas,
 * then constructs the form from them, so settings that affect start-up must be chosen before it.
 * Open queues an answer and runs the Open command, whose scripted dialog takes that answer off the
 * queue. Take hands over the log and empties it, which lets a test separate one step from the
 * next.
 */
#include "FormFixture.h"

#include <velmora/platform/MessageHook.h>
#include <velmora/ui/Application.h>

#include <QFile>

namespace velmora::test {

namespace {

const char* KindName(ui::MessageKind kind) { return kind == ui::MessageKind::Error ? "Error" : "Information"; }

// Opening for writing creates the file empty, or empties an existing one; the QFile destructor
// closes it.
void Touch(const QString& path)
{
    QFile file(path);
    file.open(QIODevice::WriteOnly);
}

}

void RecordingMessages::Show(ui::MessageKind kind, const QString& caption, const QString& text)
{
    // Logged before the callback runs, so entries made by nested work come after the box that was
    // open.
    m_log->push_back(std::string("box ") + KindName(kind) + "|" + caption.toStdString() + "|" + text.toStdString());
    // The callback is cleared before it is called, so a box or command it sets off cannot run it a
    // second time.
    if (whileOpen)
        std::exchange(whileOpen, nullptr)();
}

std::optional<QString> ScriptedOpenDialog::Execute()
{
    m_log->push_back("dialog");
    if (whileOpen)
        std::exchange(whileOpen, nullptr)();
    if (answers.empty())
        return std::nullopt;
    // The answer is copied before pop_front, which destroys the element. A queued empty optional
    // means cancelled, the same as an empty queue.
    const bool chosen = answers.front().has_value();
    const QString path = answers.front().value_or(QString());
    answers.pop_front();
    if (!chosen)
        return std::nullopt;
    return path;
}

FormFixture::FormFixture()
    : messages(std::make_shared<RecordingMessages>(log))
    , dialog(std::make_shared<ScriptedOpenDialog>(log))
{
    // Title and recorded duration are shared beyond one window, so each fixture resets them;
    // otherwise a duration left by one test would change the next.
    ui::Application().Title = QStringLiteral("Velmora");
    ui::TFlashForm::SetRecordedDurationText(QStringLiteral("0"));
}

FormFixture::~FormFixture()
{
    // The form goes first, while the fakes and the log that its services use still exist.
    form.reset();
    if (realMessageHook)
        platform::InstallMessageHook(nullptr);
}

void FormFixture::Create()
{
    // The slash is needed because file names are appended directly.
    const QString folder = programFolder.path() + u'/';
    if (controlLibraryPresent)
        Touch(folder + QStringLiteral("Flash10i.ocx"));
    if (flvPlayerMoviePresent)
        Touch(folder + QStringLiteral("Flash10i.dll"));

    ui::TFlashFormServices services;
    services.createControl = [this](com::IUnknown** out) {
        log->push_back("create");
        // With failingCreations at 1, the first call logs "create" and fails, and the second makes
        // a control.
        if (failingCreations > 0) {
            --failingCreations;
            *out = nullptr;
            return com::kClassNotRegistered;
        }
        // Earlier controls are kept, so pointers to them stay valid; the last one is the current
        // control.
        controls.push_back(std::make_unique<FakeFlash>(log));
        controls.back()->readyStateOnMovie = readyStateOnMovie;
        if (!controlHasWindow)
            controls.back()->window.reset();
        if (configureControl)
            configureControl(*controls.back());
        *out = controls.back().get();
        return com::kOk;
    };
    services.programFolder = [folder] { return folder; };
    services.postMessage = [this](QWidget* window, std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam) {
        // Only the newest control's window counts as the control; an earlier control's window is
        // logged as elsewhere.
        const bool toControl = !controls.empty() && window == controls.back()->Window();
        log->push_back("post " + std::to_string(message) + "(" + std::to_string(wParam) + "," + std::to_string(lParam) + ")"
            + (toControl ? " to control" : " elsewhere"));
        return true;
    };
    services.openUrl = [this](QWidget*, const QString& address) { log->push_back("open " + address.toStdString()); };
    services.getLineVolume = [this](std::uint8_t kind) {
        log->push_back("volume? " + std::to_string(kind));
        return speakerVolume;
    };
    services.setLineVolume = [this](std::uint8_t kind, audio::VolumePair volume) {
        // The pair is logged as one number with e0 as the high byte: 1 and 2 give 258.
        log->push_back("volume= " + std::to_string(kind) + " " + std::to_string(volume.e0 * 256 + volume.e1));
        return true;
    };
    services.installMessageHook = [this](platform::MessageHook newHook) {
        log->push_back(newHook ? "hook installed" : "hook removed");
        if (realMessageHook)
            platform::InstallMessageHook(newHook);
        // Moved last, since the log line and the real installation above still use the hook.
        hook = std::move(newHook);
    };
    services.rememberFile = [this](const QString& path) { remembered.push_back(path); };
    services.messages = messages;
    services.openDialog = dialog;
    form = std::make_unique<ui::TFlashForm>(std::move(services));
}

// Empties the log in place, so the fakes go on writing to the same object.
Log FormFixture::Take() { return std::exchange(*log, {}); }

void FormFixture::Run(void (ui::TFlashForm::*command)(QObject*))
{
    ui::Guarded([&] { (form.get()->*command)(form.get()); });
}

void FormFixture::Open(const QString& path)
{
    // Added at the back, so answers a test queued earlier are used first.
    dialog->answers.push_back(path);
    Run(&ui::TFlashForm::OpenToolButtonClick);
}

void FormFixture::Notify(const QString& command, const QString& args) { Flash().FSCommand(command, args); }

}
