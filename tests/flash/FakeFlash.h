#pragma once
// A recording stand-in for the Shockwave Flash control: every call and
// property access is written to a shared log as one line, properties hold
// what was last written, and any call can be made to fail or to run test code
// (to raise events or nest commands) while it is in progress.

#include <velmora/contract/ShockwaveFlash.h>

#include <QString>
#include <QWidget>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace velmora::test {

using Log = std::vector<std::string>;

class FakeFlash final : public com::IShockwaveFlash {
public:
    explicit FakeFlash(std::shared_ptr<Log> log);

    // Lines look like "Play", "GotoFrame(-1)", "LoadMovie(0,/p/Flash10i.dll)",
    // "SetVariable(flv_url,/v/a.flv)", "CallFunction(<invoke ...>)",
    // "Movie?", "Movie=/m/a.swf", "Playing?", "BGColor=", "BackgroundColor=-1".
    std::shared_ptr<Log> log;

    // Property values; Movie follows what is written to it.
    std::u16string movie;
    std::int32_t frameNum { 0 };
    std::int32_t totalFrames { 0 };
    bool playing { false };
    std::int32_t backgroundColor { 0 };
    std::u16string bgColor;

    // A call whose log name (e.g. "Stop", "Movie=", "Playing?") is listed
    // fails with that status, after it has been logged.
    std::map<std::string, com::HResult> failures;
    // Runs after a call with that log name has been logged (before it
    // returns); for raising events or nesting work inside the call.
    std::map<std::string, std::function<void()>> during;
    // Raise OnReadyStateChange 0 and 4 when Movie is written, as the real
    // control does.
    bool readyStateOnMovie { false };
    bool giveWindow { true };

    int queryInterfaceCalls { 0 };
    com::IShockwaveFlashEvents* sink { nullptr };
    std::unique_ptr<QWidget> window;

    void Raise(com::FlashEvent event, std::vector<com::Variant> args);
    void FSCommand(const QString& command, const QString& args);

    com::HResult QueryInterface(std::string_view iid, void** out) override;
    std::uint32_t AddRef() override { return ++references; }
    std::uint32_t Release() override;

    com::HResult Play() override { return Call("Play"); }
    com::HResult Stop() override { return Call("Stop"); }
    com::HResult StopPlay() override { return Call("StopPlay"); }
    com::HResult GotoFrame(std::int32_t frame) override;
    com::HResult LoadMovie(std::int32_t layer, const com::WideString& url) override;
    com::HResult SetVariable(const com::WideString& name, const com::WideString& value) override;
    com::HResult CallFunction(const com::WideString& request, com::WideString* reply) override;
    com::HResult GetProperty(com::FlashProperty id, com::Variant* value) override;
    com::HResult PutProperty(com::FlashProperty id, const com::Variant& value) override;
    com::HResult Advise(com::IShockwaveFlashEvents* newSink) override;
    QWidget* Window() override { return window.get(); }

    std::uint32_t references { 1 };
    bool destroyed { false };

private:
    com::HResult Call(const std::string& line, const std::string& key = {});
};

std::string Utf8(const std::u16string& text);

}
