/*
 * Takes the place of the Flash control in tests: it plays nothing, but writes the calls it gets as
 * text lines into a log and answers with results the test has chosen. Loads, frame jumps,
 * variables, function calls and property access all pass through Call(), which logs, runs a hook
 * and picks the result. Property values live in plain fields that puts change and gets return.
 * Events go the other way, through Raise() to the sink last given to Advise().
 */
#include "FakeFlash.h"

namespace velmora::test {

std::string Utf8(const std::u16string& text) { return QString::fromStdU16String(text).toStdString(); }

namespace {

std::string PropertyName(com::FlashProperty id)
{
    switch (id) {
    case com::FlashProperty::ReadyState:
        return "ReadyState";
    case com::FlashProperty::Movie:
        return "Movie";
    case com::FlashProperty::FrameNum:
        return "FrameNum";
    case com::FlashProperty::BackgroundColor:
        return "BackgroundColor";
    case com::FlashProperty::TotalFrames:
        return "TotalFrames";
    case com::FlashProperty::Playing:
        return "Playing";
    case com::FlashProperty::BGColor:
        return "BGColor";
    }
    return "?";
}

std::string VariantText(const com::Variant& value)
{
    if (const auto* i = std::get_if<std::int32_t>(&value))
        return std::to_string(*i);
    if (const auto* b = std::get_if<bool>(&value))
        return *b ? "true" : "false";
    if (const auto* s = std::get_if<com::WideString>(&value))
        return Utf8(*s);
    return "<empty>";
}

}

FakeFlash::FakeFlash(std::shared_ptr<Log> sharedLog)
    : log(std::move(sharedLog))
    , window(std::make_unique<QWidget>())
{
}

// The line is what the log shows, the key what hooks and failures are filed under. GotoFrame(3) is
// logged with its number but looked up as GotoFrame; without a key the line serves as both.
com::HResult FakeFlash::Call(const std::string& line, const std::string& key)
{
    // Logged first, so a failing call leaves its line too, and calls made by the hook appear after
    // it.
    log->push_back(line);
    const std::string name = key.empty() ? line : key;
    if (auto hook = during.find(name); hook != during.end() && hook->second)
        hook->second();
    // Looked up after the hook has run, so a hook can still decide the result of the call it
    // interrupts.
    if (auto failure = failures.find(name); failure != failures.end())
        return failure->second;
    return com::kOk;
}

com::HResult FakeFlash::QueryInterface(std::string_view iid, void** out)
{
    ++queryInterfaceCalls;
    // The reference added here belongs to the caller, who gives it back with Release().
    if (com::SameGuid(iid, com::kIidShockwaveFlash) || com::SameGuid(iid, com::kIidUnknown)) {
        AddRef();
        *out = this;
        return com::kOk;
    }
    *out = nullptr;
    return com::kNoInterface;
}

std::uint32_t FakeFlash::Release()
{
    // The last release drops the window but does not delete the object, so a test can still read
    // its fields afterwards.
    if (--references == 0) {
        destroyed = true;
        window.reset();
    }
    return references;
}

com::HResult FakeFlash::GotoFrame(std::int32_t frame) { return Call("GotoFrame(" + std::to_string(frame) + ")", "GotoFrame"); }

com::HResult FakeFlash::LoadMovie(std::int32_t layer, const com::WideString& url)
{
    return Call("LoadMovie(" + std::to_string(layer) + "," + Utf8(url) + ")", "LoadMovie");
}

com::HResult FakeFlash::SetVariable(const com::WideString& name, const com::WideString& value)
{
    return Call("SetVariable(" + Utf8(name) + "," + Utf8(value) + ")", "SetVariable");
}

com::HResult FakeFlash::CallFunction(const com::WideString& request, com::WideString* reply)
{
    *reply = u"<undefined/>";
    // The reply is already filled in, so the caller gets it even when the call is set to fail.
    return Call("CallFunction(" + Utf8(request) + ")", "CallFunction");
}

com::HResult FakeFlash::GetProperty(com::FlashProperty id, com::Variant* value)
{
    const std::string name = PropertyName(id);
    // Runs before the field is read, so a hook can change the value this very call returns. The
    // value is set on failure as well.
    com::HResult hr = Call(name + "?");
    switch (id) {
    case com::FlashProperty::Movie:
        *value = movie;
        break;
    case com::FlashProperty::FrameNum:
        *value = frameNum;
        break;
    case com::FlashProperty::TotalFrames:
        *value = totalFrames;
        break;
    case com::FlashProperty::Playing:
        *value = playing;
        break;
    case com::FlashProperty::BackgroundColor:
        *value = backgroundColor;
        break;
    case com::FlashProperty::BGColor:
        *value = bgColor;
        break;
    case com::FlashProperty::ReadyState:
        *value = std::int32_t { 4 };
        break;
    }
    return hr;
}

com::HResult FakeFlash::PutProperty(com::FlashProperty id, const com::Variant& value)
{
    const std::string name = PropertyName(id);
    // Stored before Call(), so a hook sees the new value, and it stays even when the put fails. A
    // value of the wrong type leaves the field as it was but is still logged.
    if (id == com::FlashProperty::Movie) {
        if (const auto* s = std::get_if<com::WideString>(&value))
            movie = *s;
    } else if (id == com::FlashProperty::BGColor) {
        if (const auto* s = std::get_if<com::WideString>(&value))
            bgColor = *s;
    } else if (id == com::FlashProperty::BackgroundColor) {
        if (const auto* i = std::get_if<std::int32_t>(&value))
            backgroundColor = *i;
    }
    // The key ends in an equals sign and that of a read in a question mark, so a test can make
    // Movie= fail while Movie? works.
    com::HResult hr = Call(name + "=" + VariantText(value), name + "=");
    // Both events reach the sink before the put returns, so the caller must cope with being called
    // back in the middle of it. A failed put raises none.
    if (id == com::FlashProperty::Movie && readyStateOnMovie && com::Succeeded(hr)) {
        Raise(com::FlashEvent::OnReadyStateChange, { std::int32_t { 0 } });
        Raise(com::FlashEvent::OnReadyStateChange, { std::int32_t { 4 } });
    }
    return hr;
}

com::HResult FakeFlash::Advise(com::IShockwaveFlashEvents* newSink)
{
    // Only the pointer is kept: a second call replaces the first sink, null turns events off, and
    // the sink must outlive its use here.
    sink = newSink;
    return com::kOk;
}

void FakeFlash::Raise(com::FlashEvent event, std::vector<com::Variant> args)
{
    if (sink)
        sink->Invoke(event, args);
}

void FakeFlash::FSCommand(const QString& command, const QString& args)
{
    // The command comes first and its arguments second, the order in which a sink reads them.
    Raise(com::FlashEvent::OnFSCommand, { command.toStdU16String(), args.toStdU16String() });
}

}
