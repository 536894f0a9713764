#pragma once
// A main window wired to recording stand-ins: the control, the message
// boxes, the open dialog, the mixer, the message hook, posted messages and the
// shell. Everything they see goes to one log, in order, so that a test can
// compare a command's whole sequence of calls with the expected one.

#include "FakeFlash.h"

#include <velmora/ui/FlashUnit.h>

#include <QTemporaryDir>

#include <deque>
#include <functional>
#include <memory>
#include <optional>

namespace velmora::test {

class RecordingMessages final : public ui::IMessagePresenter {
public:
    explicit RecordingMessages(std::shared_ptr<Log> log)
        : m_log(std::move(log))
    {
    }
    // Logs "box Error|錯誤|text" and runs `whileOpen` as if the box were
    // dispatching events.
    void Show(ui::MessageKind kind, const QString& caption, const QString& text) override;
    std::function<void()> whileOpen;

private:
    std::shared_ptr<Log> m_log;
};

class ScriptedOpenDialog final : public ui::IOpenDialog {
public:
    explicit ScriptedOpenDialog(std::shared_ptr<Log> log)
        : m_log(std::move(log))
    {
    }
    // Logs "dialog" and gives the next scripted answer (nothing: cancelled).
    std::optional<QString> Execute() override;
    std::deque<std::optional<QString>> answers;
    std::function<void()> whileOpen;

private:
    std::shared_ptr<Log> m_log;
};

struct FormFixture {
    FormFixture();
    ~FormFixture();

    // Makes the window. Before that, tests adjust the settings below.
    void Create();
    // The log so far, emptied.
    Log Take();
    FakeFlash& Flash() { return *controls.back(); }
    ui::TFlashForm& Form() { return *form; }

    // Runs a command as its tool button or menu item does: errors go to the
    // general error report.
    void Run(void (ui::TFlashForm::*command)(QObject*));
    // Opens `path` through the Open command.
    void Open(const QString& path);
    void Notify(const QString& command, const QString& args);

    std::shared_ptr<Log> log = std::make_shared<Log>();
    QTemporaryDir programFolder;
    // The first `failingCreations` control creations fail.
    int failingCreations { 0 };
    bool controlLibraryPresent { true };
    bool flvPlayerMoviePresent { true };
    bool readyStateOnMovie { false };
    bool controlHasWindow { true };
    std::uint16_t speakerVolume { 0 };
    bool realMessageHook { false };
    // Adjusts each control as it is made.
    std::function<void(FakeFlash&)> configureControl;

    // Files whose folder the window asked to remember, in order.
    std::vector<QString> remembered;

    std::vector<std::unique_ptr<FakeFlash>> controls;
    std::shared_ptr<RecordingMessages> messages;
    std::shared_ptr<ScriptedOpenDialog> dialog;
    platform::MessageHook hook;
    std::unique_ptr<ui::TFlashForm> form;
};

}
