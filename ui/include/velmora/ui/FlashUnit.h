#pragma once
// TFlashForm: the player's one window. It owns the layout, runs every command
// and holds the player's state. The control that shows all content is created
// while the window is made (CreateParams); the window then settles the idle
// state (FormCreate).

#include <UnitVolume.h>
#include <velmora/flash/ShockwaveFlashObjects_TLB.h>
#include <velmora/platform/MessageHook.h>
#include <velmora/ui/Dialogs.h>
#include <velmora/ui/Panel.h>
#include <velmora/ui/TbarB.h>

#include <QIcon>
#include <QRect>
#include <QList>
#include <QString>
#include <QWidget>

#include <optional>

#include <cstdint>
#include <functional>
#include <memory>

class QAction;
class QLabel;
class QMenu;
class QMenuBar;
class QTimer;
class QToolButton;

namespace velmora::ui {

// Everything the window reaches outside itself. Empty members take the
// system's own; tests hand in recording stand-ins.
struct TFlashFormServices {
    flash::ControlFactory createControl;
    // The folder of the program's own file, with a trailing separator.
    std::function<QString()> programFolder;
    std::function<bool(QWidget* window, std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam)> postMessage;
    std::function<void(QWidget* owner, const QString& address)> openUrl;
    std::function<std::uint16_t(std::uint8_t kind)> getLineVolume;
    std::function<bool(std::uint8_t kind, audio::VolumePair volume)> setLineVolume;
    std::function<void(platform::MessageHook hook)> installMessageHook;
    std::shared_ptr<IMessagePresenter> messages;
    std::shared_ptr<IOpenDialog> openDialog;
    // Keeps the folder of a file being opened for the open dialog's next run.
    std::function<void(const QString& filePath)> rememberFile;
};

// The name of the empty player: the control's movie while idle, and the
// current file name when there is none.
inline constexpr const char16_t* kIdleMarker = u"1.sww";
inline constexpr const char16_t* kControlLibraryName = u"Flash10i.ocx";
inline constexpr const char16_t* kHomePage = u"https://velmora.app";
inline constexpr const char16_t* kVersionText = u" v3.2";

// The position timer's interval, and the slower one it keeps after this
// many ticks in a row that found the movie on the same frame.
inline constexpr int kTimerInterval = 1;
inline constexpr int kQuietTimerInterval = 40;
inline constexpr int kQuietTicksBeforeSlowing = 250;

inline constexpr int kClientWidth = 492;
inline constexpr int kClientHeight = 376;

enum class TFormBorderStyle { Sizeable, None };

class TToolSeparator;
class TCoolBar;

class TFlashForm final : public QWidget {
    Q_OBJECT
public:
    explicit TFlashForm(TFlashFormServices services = {}, QWidget* parent = nullptr);
    ~TFlashForm() override;

    // The layout.
    QMenuBar* MainMenu { nullptr };
    QMenu* File1 { nullptr };
    QAction* OpenFlashFile1 { nullptr };
    QAction* N1 { nullptr };
    QAction* Exit1 { nullptr };
    QMenu* Play1 { nullptr };
    QAction* Play2 { nullptr };
    QAction* Pause1 { nullptr };
    QAction* Stop1 { nullptr };
    QAction* N2 { nullptr };
    QAction* FastBack1 { nullptr };
    QAction* FastPlay1 { nullptr };
    QAction* N4 { nullptr };
    QAction* FullScreen1 { nullptr };
    QMenu* Help1 { nullptr };
    QAction* HomePage1 { nullptr };
    QAction* N3 { nullptr };
    QAction* About1 { nullptr };

    TPanel* Client { nullptr };
    TPanel* ControlPanel { nullptr };
    TCoolBar* CoolBar { nullptr };
    QWidget* ToolBar { nullptr };
    QToolButton* OpenToolButton { nullptr };
    TToolSeparator* ToolButton6 { nullptr };
    QToolButton* PlayToolButton { nullptr };
    QToolButton* PauseToolButton { nullptr };
    QToolButton* StopToolButton { nullptr };
    TToolSeparator* ToolButton5 { nullptr };
    QToolButton* FastBackToolButton { nullptr };
    QToolButton* FastPlayToolButton { nullptr };
    TToolSeparator* ToolButton1 { nullptr };
    QToolButton* FullScreenToolButton { nullptr };
    TPanel* VolumePanel { nullptr };
    QLabel* VolumeLabel { nullptr };
    TTrackBar* tbVolume { nullptr };
    TPanel* PosPanel { nullptr };
    TPanel* FlashPanel { nullptr };
    QTimer* Timer { nullptr };
    QList<QIcon> ImageList;

    // The player state.
    TMbar* FPosBar { nullptr };
    flash::TShockwaveFlash* FFlash { nullptr };
    bool FSwfMode { false };
    bool FDragging { false };
    bool FVideoPaused { false };
    QString FFileName;

    // Creation.
    void CreateParams();
    static bool RegisterOcx(const QString& path);
    void FormCreate(QObject* Sender);

    // Commands and handlers.
    void OpenToolButtonClick(QObject* Sender);
    // The Open command's steps after its dialog, for a file chosen another
    // way: named on the command line or dropped on the window.
    void OpenFile(const QString& path);
    void PlayToolButtonClick(QObject* Sender);
    void PauseToolButtonClick(QObject* Sender);
    void StopToolButtonClick(QObject* Sender);
    void FastBackToolButtonClick(QObject* Sender);
    void FastPlayToolButtonClick(QObject* Sender);
    void FullScreenToolButtonClick(QObject* Sender);
    void AppMessage(platform::Msg& Msg, bool& Handled);
    void About1Click(QObject* Sender);
    void HomePage1Click(QObject* Sender);
    void Exit1Click(QObject* Sender);
    void tbVolumeChange(QObject* Sender);
    void FlashPlayerReadyStateChange(QObject* ASender, int newState);
    void FlashPlayerFSCommand(QObject* ASender, const QString& command, const QString& args);
    void TimerTimer(QObject* Sender);
    void TrackBarChange(QObject* Sender);
    void PosBarMouseDown(TMbar* Sender, const TWMMouse& Message);
    void PosBarMouseUp(TMbar* Sender, const TWMMouse& Message);

    // Window properties.
    TFormBorderStyle BorderStyle() const { return m_borderStyle; }
    void SetBorderStyle(TFormBorderStyle style);
    // Whether the main menu is part of the window.
    bool HasMenu() const { return m_menuAttached; }
    void SetMenuAttached(bool attached);
    int ClientWidth() const;
    int ClientHeight() const;

    // The recorded duration text of the FLV player movie, kept for the whole
    // run ("0" at start).
    static QString RecordedDurationText();
    static void SetRecordedDurationText(const QString& text);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void CreateLayout();
    void CreateMenu();
    void CreateToolBar();
    QToolButton* AddToolButton(const QString& name, int left, int picture, const QString& hint,
        void (TFlashForm::*handler)(QObject*));
    void Bind(QAction* action, void (TFlashForm::*handler)(QObject*));
    bool CreateControl();
    void PlaceControls();
    void ShowMessage(MessageKind kind, const QString& text);
    void SendRequest(const char16_t* request);
    void SendRequest(const char16_t* request, int number);
    void SetWindowState(Qt::WindowState state);
    void PaceTimer(int frame);
    void ResetTimerPace();
    void ArrangeWindow();

    TFlashFormServices m_services;
    TFormBorderStyle m_borderStyle { TFormBorderStyle::Sizeable };
    bool m_menuAttached { true };
    // Where the window stood (its client area) before full screen, so that
    // leaving full screen puts it back there: a window given its frame again
    // would otherwise be placed by its old client corner, a title bar lower.
    std::optional<QRect> m_windowedGeometry;
    bool m_hookInstalled { false };
    // The position timer's pace: the frame the last tick saw, and how many
    // ticks in a row saw it.
    int m_lastTickFrame { -1 };
    int m_quietTicks { 0 };
};

}
