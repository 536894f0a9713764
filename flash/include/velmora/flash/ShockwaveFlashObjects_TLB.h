#pragma once
// TShockwaveFlash: the player's handle on the Shockwave Flash control. It
// creates the control by class id, forwards the methods and properties the
// player uses, turns every failed status into an EOleError and hands the
// control's two events the player listens to over to plain handlers.

#include <velmora/contract/ShockwaveFlash.h>
#include <velmora/flash/Exception.h>

#include <QObject>
#include <QPointer>
#include <QString>

#include <cstdint>
#include <exception>
#include <functional>

#include <QWidget>

namespace velmora::flash {

// Creates a control instance and returns its IUnknown (one reference owned by
// the caller), or a failure status. Production code goes through the class
// registry; tests hand in fakes.
using ControlFactory = std::function<com::HResult(com::IUnknown** out)>;

// The factory that creates the registered Shockwave Flash class.
ControlFactory RegisteredControlFactory();

class TShockwaveFlash final
    : public QObject
    , private com::IShockwaveFlashEvents {
    Q_OBJECT
public:
    using ReadyStateChangeHandler = std::function<void(TShockwaveFlash* sender, int newState)>;
    using FSCommandHandler = std::function<void(TShockwaveFlash* sender, const QString& command, const QString& args)>;
    using EventErrorHandler = std::function<void(std::exception_ptr)>;

    // Creates the control, owned by `owner`. Throws EOleError when the class
    // cannot be created or does not speak IShockwaveFlash.
    TShockwaveFlash(QObject* owner, const ControlFactory& factory);
    ~TShockwaveFlash() override;

    TShockwaveFlash(const TShockwaveFlash&) = delete;
    TShockwaveFlash& operator=(const TShockwaveFlash&) = delete;

    // Methods.
    void Play();
    void Stop();
    void StopPlay();
    void GotoFrame(int frame);
    void LoadMovie(int layer, const QString& url);
    void SetVariable(const QString& name, const QString& value);
    QString CallFunction(const QString& request);

    // Properties.
    QString Movie();
    void SetMovie(const QString& movie);
    int FrameNum();
    int BackgroundColor();
    void SetBackgroundColor(int colour);
    int TotalFrames();
    bool Playing();
    QString BGColor();
    void SetBGColor(const QString& colour);

    // The control's window, for the host to place; null once the control
    // has destroyed it.
    QWidget* Window() const { return m_window; }
    // Makes the window a child of `parent`. Throws when there is no window.
    void SetParent(QWidget* parent);
    // Shows the window. Throws when there is no window.
    void Show();

    // Events. A handler's error does not reach the control: it goes to
    // OnEventError (the application's error report), or is dropped.
    ReadyStateChangeHandler OnReadyStateChange;
    FSCommandHandler OnFSCommand;
    EventErrorHandler OnEventError;

private:
    com::IShockwaveFlash& Intf();
    com::Variant GetProperty(com::FlashProperty id, const char* name);
    void PutProperty(com::FlashProperty id, const com::Variant& value, const char* name);
    QWidget& RequireWindow();

    void Invoke(com::FlashEvent event, std::span<const com::Variant> args) override;

    com::IUnknown* m_unknown { nullptr };
    com::IShockwaveFlash* m_flash { nullptr };
    bool m_advised { false };
    QPointer<QWidget> m_window;
};

}
