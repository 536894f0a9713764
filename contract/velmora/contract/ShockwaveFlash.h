#pragma once
// The Shockwave Flash control as the player sees it: its class, its methods,
// its properties by dispatch id and its events. The control lives in its own
// library ("Flash10i.ocx") and is created by class id.

#include <velmora/contract/Com.h>

#include <cstdint>
#include <span>

class QWidget;

namespace velmora::com {

inline constexpr std::string_view kClsidShockwaveFlash = "{D27CDB6E-AE6D-11CF-96B8-444553540000}";
inline constexpr std::string_view kIidShockwaveFlash = "{D27CDB6C-AE6D-11CF-96B8-444553540000}";
inline constexpr std::string_view kIidShockwaveFlashEvents = "{D27CDB6D-AE6D-11CF-96B8-444553540000}";

// Property dispatch ids.
enum class FlashProperty : std::int32_t {
    ReadyState = -525,
    Movie = 102,          // wide string
    FrameNum = 107,       // int32
    BackgroundColor = 123, // int32
    TotalFrames = 124,    // int32, read only
    Playing = 125,        // bool
    BGColor = 140,        // wide string
};

// Event dispatch ids.
enum class FlashEvent : std::int32_t {
    OnReadyStateChange = -609, // (int32 newState)
    OnProgress = 1958,         // (int32 percentDone)
    OnFSCommand = 150,         // (wide string command, wide string args)
    OnFlashCall = 197,         // (wide string request)
};

// The host's sink for the control's events. Events are raised on the thread
// that owns the control's window, one at a time.
class IShockwaveFlashEvents {
public:
    virtual void Invoke(FlashEvent event, std::span<const Variant> args) = 0;

protected:
    ~IShockwaveFlashEvents() = default;
};

class IShockwaveFlash : public IUnknown {
public:
    // Methods.
    virtual HResult Play() = 0;
    virtual HResult Stop() = 0;
    virtual HResult StopPlay() = 0;
    virtual HResult GotoFrame(std::int32_t frame) = 0;
    virtual HResult LoadMovie(std::int32_t layer, const WideString& url) = 0;
    virtual HResult SetVariable(const WideString& name, const WideString& value) = 0;
    virtual HResult CallFunction(const WideString& request, WideString* reply) = 0;

    // Properties by dispatch id.
    virtual HResult GetProperty(FlashProperty id, Variant* value) = 0;
    virtual HResult PutProperty(FlashProperty id, const Variant& value) = 0;

    // One event sink at a time; nullptr disconnects.
    virtual HResult Advise(IShockwaveFlashEvents* sink) = 0;

    // The control's window. The host reparents it into its panel and places it.
    virtual QWidget* Window() = 0;

protected:
    ~IShockwaveFlash() = default;
};

}
