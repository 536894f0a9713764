#pragma once
// Loads the real control library from the build's bin folder, as the player
// does, with a throw-away registration store, and gives the tests a control
// instance and a recording event sink.

#include <velmora/contract/ClassFactory.h>
#include <velmora/contract/ShockwaveFlash.h>

#include <QString>

#include <functional>
#include <string>
#include <vector>

namespace velmora::test {

struct ControlLibrary {
    void* handle { nullptr };
    com::DllGetClassObjectFn getClassObject { nullptr };
    com::DllRegisterServerFn registerServer { nullptr };
    com::DllUnregisterServerFn unregisterServer { nullptr };
    com::DllCanUnloadNowFn canUnloadNow { nullptr };

    // Opened once for the whole test run.
    static ControlLibrary& get();
};

const char* controlLibraryPath();
std::string corpusPath(const std::string& relative);

// A control made through the library's class factory; released on scope exit.
class ControlInstance {
public:
    ControlInstance();
    ~ControlInstance();
    ControlInstance(const ControlInstance&) = delete;
    ControlInstance& operator=(const ControlInstance&) = delete;

    com::IShockwaveFlash* operator->() const { return m_control; }
    com::IShockwaveFlash* get() const { return m_control; }
    // Gives up ownership, for tests that release it themselves.
    com::IShockwaveFlash* take();

private:
    com::IShockwaveFlash* m_control { nullptr };
};

struct RecordedEvent {
    com::FlashEvent event;
    std::vector<com::Variant> arguments;
};

class RecordingSink final : public com::IShockwaveFlashEvents {
public:
    void Invoke(com::FlashEvent event, std::span<const com::Variant> arguments) override;

    std::vector<RecordedEvent> events;
    std::function<void(const RecordedEvent&)> onEvent;

    std::vector<std::int32_t> readyStates() const;
    // (command, argument) of every OnFSCommand.
    std::vector<std::pair<std::u16string, std::u16string>> fsCommands() const;
};

com::WideString wide(const std::string& text);
std::string narrow(const com::WideString& text);

std::int32_t intProperty(com::IShockwaveFlash* control, com::FlashProperty id);
bool boolProperty(com::IShockwaveFlash* control, com::FlashProperty id);
com::WideString textProperty(com::IShockwaveFlash* control, com::FlashProperty id);
com::HResult putMovie(com::IShockwaveFlash* control, const std::string& name);

// A small uncompressed movie: `frames` empty frames (each a ShowFrame) at
// `rate` frames a second on a stage of width x height pixels.
std::vector<std::uint8_t> makeMovie(int frames, int rate, std::uint32_t background, int width, int height);
// Writes bytes to a file; the path.
std::string writeFile(const QString& path, const std::vector<std::uint8_t>& bytes);

// Runs the event loop until `done` holds or `timeoutMs` passed; the result
// of `done` at the end.
bool waitUntil(const std::function<bool()>& done, int timeoutMs);

}
