/*
 * Wraps the control's COM-style interface in calls that throw. Methods and properties fetch the
 * interface through Intf(), convert text between QString and wide strings, and pass the returned
 * status to OleCheck. Events come the other way: the control calls Invoke, which unpacks the
 * arguments and runs the matching handler. The object holds one reference from the factory and one
 * from QueryInterface, and releases both when it is destroyed or when construction fails.
 */
#include <velmora/flash/ShockwaveFlashObjects_TLB.h>

#include <velmora/platform/ClassRegistry.h>

#include <QWidget>

namespace velmora::flash {

namespace {

com::WideString Wide(const QString& text) { return text.toStdU16String(); }
QString FromWide(const com::WideString& text) { return QString::fromStdU16String(text); }

// Property values come back as variants; a value of the wrong kind is the
// control's fault and ends the command like a failed call.
template<typename T>
T Expect(const com::Variant& value, const char* name)
{
    // The variant must hold exactly T; nothing is converted, so a bool is not accepted where an
    // int32 is expected.
    if (const T* v = std::get_if<T>(&value))
        return *v;
    OleCheck(com::kTypeMismatch, name);
    // Not reached after a type mismatch, because OleCheck throws; it only gives the function a
    // return on this path.
    return T {};
}

}

ControlFactory RegisteredControlFactory()
{
    return [](com::IUnknown** out) {
        void* instance = nullptr;
        com::HResult hr = platform::CreateInstance(com::kClsidShockwaveFlash, com::kIidUnknown, &instance);
        *out = com::Succeeded(hr) ? static_cast<com::IUnknown*>(instance) : nullptr;
        // Success without an object is turned into a failure, so a good status from this factory
        // comes with a pointer.
        if (com::Succeeded(hr) && !*out)
            hr = com::kPointer;
        return hr;
    };
}

TShockwaveFlash::TShockwaveFlash(QObject* owner, const ControlFactory& factory)
    : QObject(owner)
{
    com::IUnknown* unknown = nullptr;
    // An empty std::function would throw its own error type when called, so a missing factory is
    // reported as an unregistered class instead.
    com::HResult hr = factory ? factory(&unknown) : com::kClassNotRegistered;
    if (com::Succeeded(hr) && !unknown)
        hr = com::kPointer;
    OleCheck(hr, "CreateInstance");
    // From here on this object owns the factory's reference.
    m_unknown = unknown;

    // The destructor does not run when the constructor throws: release here.
    try {
        // The first Intf() call also fetches and stores m_flash, so a control without the Flash
        // interface is refused during construction.
        OleCheck(Intf().Advise(this), "Advise");
        m_advised = true;
        m_window = Intf().Window();
    } catch (...) {
        // m_flash is still null when QueryInterface was the step that failed; m_unknown is always
        // set by this point.
        if (m_flash)
            m_flash->Release();
        m_unknown->Release();
        throw;
    }
}

TShockwaveFlash::~TShockwaveFlash()
{
    if (m_flash) {
        // The event sink is withdrawn before the references go, so that the control does not keep
        // a pointer to an object being destroyed.
        if (m_advised)
            m_flash->Advise(nullptr);
        m_flash->Release();
    }
    // The control owns its window and destroys it with its last reference.
    if (m_unknown)
        m_unknown->Release();
}

com::IShockwaveFlash& TShockwaveFlash::Intf()
{
    // The interface is queried once and kept. If the query fails, m_flash stays null and the error
    // leaves through OleCheck.
    if (!m_flash) {
        void* flash = nullptr;
        com::HResult hr = m_unknown->QueryInterface(com::kIidShockwaveFlash, &flash);
        if (com::Succeeded(hr) && !flash)
            hr = com::kNoInterface;
        OleCheck(hr, "QueryInterface");
        m_flash = static_cast<com::IShockwaveFlash*>(flash);
    }
    return *m_flash;
}

void TShockwaveFlash::Play() { OleCheck(Intf().Play(), "Play"); }
void TShockwaveFlash::Stop() { OleCheck(Intf().Stop(), "Stop"); }
void TShockwaveFlash::StopPlay() { OleCheck(Intf().StopPlay(), "StopPlay"); }
void TShockwaveFlash::GotoFrame(int frame) { OleCheck(Intf().GotoFrame(frame), "GotoFrame"); }

void TShockwaveFlash::LoadMovie(int layer, const QString& url)
{
    OleCheck(Intf().LoadMovie(layer, Wide(url)), "LoadMovie");
}

void TShockwaveFlash::SetVariable(const QString& name, const QString& value)
{
    OleCheck(Intf().SetVariable(Wide(name), Wide(value)), "SetVariable");
}

QString TShockwaveFlash::CallFunction(const QString& request)
{
    com::WideString reply;
    // The reply is converted only after the status passed, so a failed call throws and never
    // returns a partial text.
    OleCheck(Intf().CallFunction(Wide(request), &reply), "CallFunction");
    return FromWide(reply);
}

com::Variant TShockwaveFlash::GetProperty(com::FlashProperty id, const char* name)
{
    com::Variant value;
    OleCheck(Intf().GetProperty(id, &value), name);
    return value;
}

void TShockwaveFlash::PutProperty(com::FlashProperty id, const com::Variant& value, const char* name)
{
    OleCheck(Intf().PutProperty(id, value), name);
}

QString TShockwaveFlash::Movie()
{
    return FromWide(Expect<com::WideString>(GetProperty(com::FlashProperty::Movie, "Movie"), "Movie"));
}

void TShockwaveFlash::SetMovie(const QString& movie)
{
    PutProperty(com::FlashProperty::Movie, Wide(movie), "Movie");
}

int TShockwaveFlash::FrameNum()
{
    return Expect<std::int32_t>(GetProperty(com::FlashProperty::FrameNum, "FrameNum"), "FrameNum");
}

int TShockwaveFlash::BackgroundColor()
{
    return Expect<std::int32_t>(GetProperty(com::FlashProperty::BackgroundColor, "BackgroundColor"), "BackgroundColor");
}

void TShockwaveFlash::SetBackgroundColor(int colour)
{
    PutProperty(com::FlashProperty::BackgroundColor, std::int32_t { colour }, "BackgroundColor");
}

int TShockwaveFlash::TotalFrames()
{
    return Expect<std::int32_t>(GetProperty(com::FlashProperty::TotalFrames, "TotalFrames"), "TotalFrames");
}

bool TShockwaveFlash::Playing()
{
    return Expect<bool>(GetProperty(com::FlashProperty::Playing, "Playing"), "Playing");
}

QString TShockwaveFlash::BGColor()
{
    return FromWide(Expect<com::WideString>(GetProperty(com::FlashProperty::BGColor, "BGColor"), "BGColor"));
}

void TShockwaveFlash::SetBGColor(const QString& colour)
{
    PutProperty(com::FlashProperty::BGColor, Wide(colour), "BGColor");
}

QWidget& TShockwaveFlash::RequireWindow()
{
    // m_window is a QPointer and turns null when the widget is deleted, so it is tested on each
    // use. The error carries no status code because no control call failed.
    if (!m_window)
        throw Exception(QStringLiteral("Shockwave Flash Object has no window"));
    return *m_window;
}

void TShockwaveFlash::SetParent(QWidget* parent) { RequireWindow().setParent(parent); }

void TShockwaveFlash::Show() { RequireWindow().setVisible(true); }

void TShockwaveFlash::Invoke(com::FlashEvent event, std::span<const com::Variant> args)
{
    // Called by the control, from inside its own code: nothing may escape.
    try {
        switch (event) {
        case com::FlashEvent::OnReadyStateChange:
            // Argument count and kinds are checked before use; an event that does not fit is
            // ignored and not reported as an error.
            if (OnReadyStateChange && args.size() >= 1) {
                if (const auto* state = std::get_if<std::int32_t>(&args[0]))
                    OnReadyStateChange(this, *state);
            }
            break;
        case com::FlashEvent::OnFSCommand:
            if (OnFSCommand && args.size() >= 2) {
                const auto* command = std::get_if<com::WideString>(&args[0]);
                const auto* arguments = std::get_if<com::WideString>(&args[1]);
                if (command && arguments)
                    OnFSCommand(this, FromWide(*command), FromWide(*arguments));
            }
            break;
        // These events are accepted but have no handler here.
        case com::FlashEvent::OnProgress:
        case com::FlashEvent::OnFlashCall:
            break;
        }
    } catch (...) {
        if (OnEventError) {
            try {
                // current_exception() has to be taken inside the catch block. The inner try is
                // needed because the error handler may throw as well.
                OnEventError(std::current_exception());
            } catch (...) {
            }
        }
    }
}

}
