/*
 * Builds the player's window and drives one Flash control in two modes. Construction lays out the
 * widgets, creates the control and the position bar, then sets the idle state. FSwfMode chooses
 * the path of the commands: an SWF is played by the control itself and followed by the timer,
 * while an FLV is played by a helper movie that takes text requests and reports back through
 * FSCommand. OpenFile first stops what is running, and Stop returns to the idle state, which
 * counts as SWF mode.
 */
#include <velmora/ui/FlashUnit.h>

#include <velmora/flash/FlvPlayerMovie.h>
#include <velmora/platform/ClassRegistry.h>
#include <velmora/platform/DynamicLibrary.h>
#include <velmora/platform/Files.h>
#include <velmora/platform/PostMessage.h>
#include <velmora/platform/Shell.h>
#include <velmora/platform/WindowStyle.h>
#include <velmora/ui/Application.h>
#include <velmora/ui/Conversions.h>
#include <velmora/ui/Desktop.h>
#include <velmora/ui/Pictures.h>
#include <velmora/ui/ToolBar.h>

#include <velmora/contract/ClassFactory.h>

#include <QAction>
#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QResizeEvent>
#include <QShortcut>
#include <QTimer>
#include <QToolButton>

#include <cmath>
#include <limits>
#include <optional>
#include <utility>

namespace velmora::ui {

namespace {

// The FLV player movie's duration as it last reported it; a new video starts
// with the duration recorded for an earlier one.
QString gDurationText = QStringLiteral("0");

// Compared with both the control's movie and FFileName. The two can differ: Stop loads this movie
// but leaves FFileName alone.
const QString kIdle = QString::fromUtf16(kIdleMarker);

// The complement of kCaptionBits: full screen clears with the mask the same two bits that leaving
// full screen sets again.
constexpr std::uint32_t kCaptionMask = 0xFF3FFFFF;
constexpr std::uint32_t kCaptionBits = 0x00C00000;
constexpr std::uintptr_t kEscape = 27;

// encodeName gives the bytes the file system uses, so that names with Chinese characters survive
// the way into std::filesystem.
std::filesystem::path NativePath(const QString& path)
{
    return std::filesystem::path(QFile::encodeName(path).toStdString());
}

void FillInDefaults(TFlashFormServices& s, QWidget* owner)
{
    if (!s.createControl)
        s.createControl = flash::RegisteredControlFactory();
    if (!s.programFolder) {
        s.programFolder = [] {
            // The separator is added here because the callers append a file name directly to the
            // result.
            return QFile::decodeName(platform::ProgramFolder().string().c_str()) + u'/';
        };
    }
    if (!s.postMessage)
        s.postMessage = platform::PostMessageW;
    if (!s.openUrl)
        s.openUrl = platform::ShellExecuteOpen;
    if (!s.getLineVolume)
        s.getLineVolume = audio::GetLineVolume;
    if (!s.setLineVolume)
        s.setLineVolume = audio::SetLineVolume;
    if (!s.installMessageHook)
        s.installMessageHook = platform::InstallMessageHook;
    if (!s.messages)
        s.messages = std::make_shared<QtMessagePresenter>(owner);
    // One object serves the open dialog and rememberFile, so that both defaults use the same
    // settings file. The shared pointers in the dialog and in the lambda keep it alive after this
    // function returns.
    auto recent = std::make_shared<TRecentFolder>();
    if (!s.openDialog)
        s.openDialog = std::make_shared<QtOpenDialog>(owner, recent);
    if (!s.rememberFile)
        s.rememberFile = [recent](const QString& path) { recent->Remember(path); };
}

}

QString TFlashForm::RecordedDurationText() { return gDurationText; }
void TFlashForm::SetRecordedDurationText(const QString& text) { gDurationText = text; }

TFlashForm::TFlashForm(TFlashFormServices services, QWidget* parent)
    : QWidget(parent)
    , m_services(std::move(services))
{
    // Comes before the rest, since creating the control and reporting its failure already call
    // these services.
    FillInDefaults(m_services, this);
    // The application's error reports take the same presenter as the window's own messages. It is
    // a plain pointer into m_services, so the destructor takes it back.
    Application().Presenter = m_services.messages.get();

    // The panels must exist first: CreateParams puts the control into FlashPanel and the position
    // bar into PosPanel.
    CreateLayout();
    // The window's creation: provisioning of the control, then the creation
    // handler. An error escaping the creation handler is reported and the
    // start-up goes on.
    CreateParams();
    Guarded([this] { FormCreate(this); });
}

TFlashForm::~TFlashForm()
{
    // The hook's function holds a pointer to this window, so it has to go before the window does.
    // A start-up that failed earlier never installed it.
    if (m_hookInstalled)
        m_services.installMessageHook(nullptr);
    // Cleared only when it is still this window's presenter; one set by somebody else stays.
    if (Application().Presenter == m_services.messages.get())
        Application().Presenter = nullptr;
    // No tick may reach TimerTimer once the control is deleted.
    Timer->stop();
    // The control goes first, while the panels it may still reach exist.
    delete FFlash;
    FFlash = nullptr;
    // A menu taken out of the window in full screen is no child of it.
    if (!m_menuAttached)
        delete MainMenu;
}

// --- layout -------------------------------------------------------------

void TFlashForm::CreateLayout()
{
    setObjectName(QStringLiteral("FlashForm"));
    setWindowTitle(QStringLiteral("Velmora"));
    setWindowIcon(ProgramIcon());
    QFont font;
    font.setFamilies({ QStringLiteral("新細明體"), QStringLiteral("PMingLiU"), QStringLiteral("AR PL UMing TW") });
    // Sized in pixels because the layout is in pixels too; a size in points would change with the
    // screen's resolution and no longer fit.
    font.setPixelSize(11);
    font.setWeight(QFont::Normal);
    font.setStyleStrategy(QFont::PreferDefault);
    setFont(font);
    QPalette white = palette();
    white.setColor(QPalette::Window, Qt::white);
    setPalette(white);
    setAutoFillBackground(true);

    CreateMenu();

    Client = new TPanel(this, QStringLiteral("Client"));
    Client->setGeometry(0, 0, kClientWidth, kClientHeight);

    ControlPanel = new TPanel(Client, QStringLiteral("ControlPanel"));
    // The panel ends with the client area, 318 + 58 = 376, and its own two rows fill it, 25 + 33 =
    // 58.
    ControlPanel->setGeometry(0, 318, kClientWidth, 58);
    // Paints its own background in the face colour of buttons, not the
    // window's white.
    ControlPanel->SetColor(QApplication::palette().color(QPalette::Button));
    Client->Placement().Add(ControlPanel, TAlign::Bottom);

    PosPanel = new TPanel(ControlPanel, QStringLiteral("PosPanel"));
    PosPanel->setGeometry(0, 0, kClientWidth, 25);
    PosPanel->SetBevels(TBevel::Lowered, TBevel::None);

    CoolBar = new TCoolBar(ControlPanel);
    CoolBar->setGeometry(0, 25, kClientWidth, 33);
    // PosPanel first, so that the cool bar lies below it.
    ControlPanel->Placement().SetAlign(PosPanel, TAlign::Top);
    ControlPanel->Placement().SetAlign(CoolBar, TAlign::Top);

    CreateToolBar();

    FlashPanel = new TPanel(Client, QStringLiteral("FlashPanel"));
    // Reaches 2 pixels into the control panel, which begins at 318. AppMessage computes the same
    // height when it leaves full screen. The geometry has to be set before Add, which measures the
    // anchor distances from it: 376 - 320 leaves 56 pixels below.
    FlashPanel->setGeometry(0, 0, kClientWidth, 320);
    FlashPanel->SetBevels(TBevel::Lowered, TBevel::Raised);
    FlashPanel->SetColor(QColor(207, 207, 207));
    Client->Placement().Add(FlashPanel, TAlign::None, TAnchors::All());

    Timer = new QTimer(this);
    Timer->setObjectName(QStringLiteral("Timer"));
    // The timer is only prepared here; OpenFile starts it for an SWF.
    Timer->setInterval(kTimerInterval);
    Timer->setTimerType(Qt::PreciseTimer);
    connect(Timer, &QTimer::timeout, this, [this] { Guarded([this] { TimerTimer(Timer); }); });

    // The designed client area, with the menu above it.
    resize(kClientWidth, kClientHeight + MainMenu->sizeHint().height());
    // Qt holds back the resize event of a hidden window until it is shown, but PlaceControls reads
    // the panels' sizes before that, so the layout is done at once.
    ArrangeWindow();
    // Files dropped anywhere on the window open as the Open command's do.
    setAcceptDrops(true);
}

void TFlashForm::Bind(QAction* action, void (TFlashForm::*handler)(QObject*))
{
    // Qt does not support exceptions that leave a slot, so the handler runs inside Guarded. The
    // action itself is passed on as the sender.
    connect(action, &QAction::triggered, this, [this, action, handler] {
        Guarded([&] { (this->*handler)(action); });
    });
}

void TFlashForm::CreateMenu()
{
    MainMenu = new QMenuBar(this);
    MainMenu->setObjectName(QStringLiteral("MainMenu"));
    // The window keeps its own menu bar in place of the desktop's.
    MainMenu->setNativeMenuBar(false);

    // Adds one command and connects it through Bind; an empty key sequence leaves it without a
    // shortcut.
    auto item = [this](QMenu* menu, const char* name, const QString& caption, const QKeySequence& shortcut,
                    void (TFlashForm::*handler)(QObject*)) {
        QAction* action = menu->addAction(caption);
        action->setObjectName(QString::fromLatin1(name));
        action->setShortcut(shortcut);
        action->setShortcutContext(Qt::WindowShortcut);
        Bind(action, handler);
        return action;
    };
    auto separator = [](QMenu* menu, const char* name) {
        QAction* action = menu->addSeparator();
        action->setObjectName(QString::fromLatin1(name));
        return action;
    };

    File1 = MainMenu->addMenu(QStringLiteral("&檔案(&F)"));
    File1->setObjectName(QStringLiteral("File1"));
    OpenFlashFile1 = item(File1, "OpenFlashFile1", QStringLiteral("&開啟Flash檔案 ..."), QKeySequence(Qt::CTRL | Qt::Key_O),
        &TFlashForm::OpenToolButtonClick);
    N1 = separator(File1, "N1");
    Exit1 = item(File1, "Exit1", QStringLiteral("&離開"), {}, &TFlashForm::Exit1Click);

    Play1 = MainMenu->addMenu(QStringLiteral("&控制(&C)"));
    Play1->setObjectName(QStringLiteral("Play1"));
    Play2 = item(Play1, "Play2", QStringLiteral("播放"), {}, &TFlashForm::PlayToolButtonClick);
    Pause1 = item(Play1, "Pause1", QStringLiteral("暫停"), QKeySequence(Qt::CTRL | Qt::Key_P), &TFlashForm::PauseToolButtonClick);
    Stop1 = item(Play1, "Stop1", QStringLiteral("停止"), QKeySequence(Qt::CTRL | Qt::Key_S), &TFlashForm::StopToolButtonClick);
    N2 = separator(Play1, "N2");
    FastBack1 = item(Play1, "FastBack1", QStringLiteral("快退"), {}, &TFlashForm::FastBackToolButtonClick);
    FastPlay1 = item(Play1, "FastPlay1", QStringLiteral("快進"), {}, &TFlashForm::FastPlayToolButtonClick);
    N4 = separator(Play1, "N4");
    FullScreen1 = item(Play1, "FullScreen1", QStringLiteral("全螢幕"), QKeySequence(Qt::Key_F11),
        &TFlashForm::FullScreenToolButtonClick);

    Help1 = MainMenu->addMenu(QStringLiteral("&說明(&H)"));
    Help1->setObjectName(QStringLiteral("Help1"));
    HomePage1 = item(Help1, "HomePage1", QStringLiteral("首頁"), {}, &TFlashForm::HomePage1Click);
    N3 = separator(Help1, "N3");
    About1 = item(Help1, "About1", QStringLiteral("關於"), {}, &TFlashForm::About1Click);

    // A caption such as "&檔案(&F)" marks two letters; Qt takes the first,
    // which no keyboard types. Alt with the Latin letter in brackets opens
    // the menu, as it does with such captions elsewhere.
    for (QMenu* menu : { File1, Play1, Help1 }) {
        const QString title = menu->title();
        // In "&檔案(&F)" the last mark stands before the F, which gives Alt+F. A title without a
        // mark, or with nothing after it, gets no shortcut.
        const qsizetype at = title.lastIndexOf(u'&');
        if (at < 0 || at + 1 >= title.size())
            continue;
        // The menu bar is the parent, so these shortcuts leave the window together with it in full
        // screen.
        auto* open = new QShortcut(QKeySequence(Qt::ALT | Qt::Key(title[at + 1].toUpper().unicode())), MainMenu);
        connect(open, &QShortcut::activated, MainMenu, [this, menu] { MainMenu->setActiveAction(menu->menuAction()); });
    }
}

QToolButton* TFlashForm::AddToolButton(const QString& name, int left, int picture, const QString& hint,
    void (TFlashForm::*handler)(QObject*))
{
    auto* button = new QToolButton(ToolBar);
    button->setObjectName(name);
    button->setGeometry(left, 0, 31, 31);
    button->setAutoRaise(true);
    button->setToolButtonStyle(Qt::ToolButtonIconOnly);
    // The number is a place in the order of ToolPictureList; value() gives an empty icon for one
    // outside the list.
    button->setIcon(ImageList.value(picture));
    button->setIconSize(QSize(kToolPictureSize, kToolPictureSize));
    button->setToolTip(hint);
    // A click on a button leaves the keyboard with the widget that had it.
    button->setFocusPolicy(Qt::NoFocus);
    connect(button, &QToolButton::clicked, this, [this, button, handler] {
        Guarded([&] { (this->*handler)(button); });
    });
    return button;
}

void TFlashForm::CreateToolBar()
{
    ImageList = ToolPictureList();
    ToolBar = new QWidget(CoolBar);
    ToolBar->setObjectName(QStringLiteral("ToolBar"));
    ToolBar->setGeometry(12, 0, 472, 31);

    // The left edges add up from 31 pixels for a button and 8 for a separator: 0, 31, 39, 70, 101,
    // 132, 140, 171, 202, 210, and 241 for the volume panel. A new button shifts all that follow.
    OpenToolButton = AddToolButton(QStringLiteral("OpenToolButton"), 0, 0, QStringLiteral("開啟 Flash檔案"),
        &TFlashForm::OpenToolButtonClick);
    ToolButton6 = new TToolSeparator(ToolBar, QStringLiteral("ToolButton6"), 31);
    PlayToolButton = AddToolButton(QStringLiteral("PlayToolButton"), 39, 1, QStringLiteral("播放"),
        &TFlashForm::PlayToolButtonClick);
    PauseToolButton = AddToolButton(QStringLiteral("PauseToolButton"), 70, 2, QStringLiteral("暫停"),
        &TFlashForm::PauseToolButtonClick);
    StopToolButton = AddToolButton(QStringLiteral("StopToolButton"), 101, 3, QStringLiteral("停止"),
        &TFlashForm::StopToolButtonClick);
    ToolButton5 = new TToolSeparator(ToolBar, QStringLiteral("ToolButton5"), 132);
    FastBackToolButton = AddToolButton(QStringLiteral("FastBackToolButton"), 140, 4, QStringLiteral("快退"),
        &TFlashForm::FastBackToolButtonClick);
    FastPlayToolButton = AddToolButton(QStringLiteral("FastPlayToolButton"), 171, 5, QStringLiteral("快進"),
        &TFlashForm::FastPlayToolButtonClick);
    ToolButton1 = new TToolSeparator(ToolBar, QStringLiteral("ToolButton1"), 202);
    FullScreenToolButton = AddToolButton(QStringLiteral("FullScreenToolButton"), 210, 6, QStringLiteral("全螢幕"),
        &TFlashForm::FullScreenToolButtonClick);

    VolumePanel = new TPanel(ToolBar, QStringLiteral("VolumePanel"));
    VolumePanel->setGeometry(241, 0, 120, 31);
    VolumeLabel = new QLabel(QStringLiteral("音量"), VolumePanel);
    VolumeLabel->setObjectName(QStringLiteral("VolumeLabel"));
    VolumeLabel->move(11, 8);
    VolumeLabel->adjustSize();

    tbVolume = new TTrackBar(VolumePanel, QStringLiteral("tbVolume"));
    tbVolume->setGeometry(51, 6, 65, 17);
    tbVolume->SetMin(0);
    tbVolume->SetMax(10);
    tbVolume->SetPosition(0);
    tbVolume->SetLineSize(1);
    tbVolume->SetPageSize(1);
    tbVolume->SetFrequency(1);
    tbVolume->setTickPosition(QSlider::TicksBelow);
    tbVolume->setFocusPolicy(Qt::ClickFocus);
    // Connected last, so that setting up the range and the position above writes nothing to the
    // sound line.
    tbVolume->OnChange = [this](TTrackBar* sender) { tbVolumeChange(sender); };
}

int TFlashForm::ClientWidth() const { return Client->width(); }
int TFlashForm::ClientHeight() const { return Client->height(); }

void TFlashForm::ArrangeWindow()
{
    // With the menu attached, Client begins below it; without it, Client fills the whole window.
    int top = 0;
    if (m_menuAttached) {
        top = MainMenu->sizeHint().height();
        MainMenu->setGeometry(0, 0, width(), top);
    }
    Client->setGeometry(0, top, width(), height() - top);
    // Called directly, because a Client whose size stayed the same gets no resize event although
    // one of its children may have been hidden or shown.
    Client->Placement().Arrange();
}

void TFlashForm::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    ArrangeWindow();
}

namespace {

// The local file a drag carries: the first of its addresses.
std::optional<QString> DraggedFile(const QMimeData* data)
{
    // Only the first address counts: a drag that begins with a remote one is refused, even when
    // local files follow.
    if (!data || !data->hasUrls() || data->urls().isEmpty() || !data->urls().front().isLocalFile())
        return std::nullopt;
    return data->urls().front().toLocalFile();
}

}

void TFlashForm::dragEnterEvent(QDragEnterEvent* event)
{
    // A drag not accepted here gets no drop, so the cursor already shows that other content is
    // refused.
    if (DraggedFile(event->mimeData()))
        event->acceptProposedAction();
}

void TFlashForm::dropEvent(QDropEvent* event)
{
    // The path is copied into the queued call below, since the event and its data are gone by the
    // time that call runs.
    const std::optional<QString> file = DraggedFile(event->mimeData());
    if (!file)
        return;
    event->acceptProposedAction();
    // Opened once the drop is over, so that the program that dragged it is
    // not kept waiting by a message box.
    QMetaObject::invokeMethod(
        this, [this, path = *file] { Guarded([&] { OpenFile(path); }); }, Qt::QueuedConnection);
}

void TFlashForm::SetMenuAttached(bool attached)
{
    // Repeated calls change nothing, so the menu is not given a new parent without need.
    if (attached == m_menuAttached)
        return;
    m_menuAttached = attached;
    // Out of the window the menu's shortcuts go with it: a menu bar that is
    // no child of an active window answers no key.
    if (attached) {
        // setParent hides a widget, so the menu has to be shown again.
        MainMenu->setParent(this);
        MainMenu->show();
    } else {
        MainMenu->hide();
        // Without a parent the menu is no longer deleted with the window; the destructor does that
        // when the program ends in full screen.
        MainMenu->setParent(nullptr);
    }
    ArrangeWindow();
}

void TFlashForm::SetBorderStyle(TFormBorderStyle style)
{
    m_borderStyle = style;
    const bool frameless = style == TFormBorderStyle::None;
    // When the flag already fits, the window is left alone and is spared being hidden and shown
    // again.
    if (windowFlags().testFlag(Qt::FramelessWindowHint) == frameless)
        return;
    // Read before the flag changes, so that a window not yet on the screen stays hidden.
    const bool shown = isVisible();
    setWindowFlag(Qt::FramelessWindowHint, frameless);
    // Changing a window's flags hides it.
    if (shown)
        show();
}

void TFlashForm::SetWindowState(Qt::WindowState state)
{
    // Takes out the three size states before adding the new one and keeps the rest, such as the
    // active state.
    setWindowState((windowState() & ~(Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen)) | state);
}

void TFlashForm::ShowMessage(MessageKind kind, const QString& text)
{
    const char16_t* caption = kind == MessageKind::Error ? kErrorCaption : kInformationCaption;
    m_services.messages->Show(kind, QString::fromUtf16(caption), text);
}

// --- creation -----------------------------------------------------------

bool TFlashForm::CreateControl()
{
    // Any failure becomes false, which lets CreateParams register the library and try again.
    // FFlash is assigned after the constructor has succeeded, so a control that could not be built
    // leaves it as it was.
    try {
        auto* control = new flash::TShockwaveFlash(FlashPanel, m_services.createControl);
        FFlash = control;
        FFlash->SetParent(FlashPanel);
        return true;
    } catch (...) {
        return false;
    }
}

// Tries to create the control, checks that its library is in the program folder, and when the
// first attempt failed registers that library and tries once more. Each failure shows a message,
// asks the application to end and returns without PlaceControls, so FPosBar stays null. The
// constructor still goes on to FormCreate.
void TFlashForm::CreateParams()
{
    bool created = CreateControl();

    const QString library = m_services.programFolder() + QString::fromUtf16(kControlLibraryName);
    // Checked even when the control was created: a missing library ends the program in either
    // case. It also comes before registration, so that the message names the missing file.
    if (!platform::FileExists(NativePath(library))) {
        ShowMessage(MessageKind::Error, QStringLiteral("Can't find \"%1\", please re-install software.").arg(library));
        Application().Terminate();
        return;
    }
    if (!created) {
        if (!RegisterOcx(library)) {
            ShowMessage(MessageKind::Error, QStringLiteral("Can't register Shockwave Flash Object, please re-install software."));
            Application().Terminate();
            return;
        }
        if (!CreateControl()) {
            ShowMessage(MessageKind::Error, QStringLiteral("Can't create Shockwave Flash Object, please re-install software."));
            Application().Terminate();
            return;
        }
    }
    PlaceControls();
}

// Needs a created control. It fits the control's window into FlashPanel, connects its events and
// makes the position bar.
void TFlashForm::PlaceControls()
{
    QWidget* window = FFlash->Window();
    if (!window)
        throw flash::Exception(QStringLiteral("Shockwave Flash Object has no window"));
    window->setGeometry(0, 0, FlashPanel->width(), FlashPanel->height());
    // From here on the control's window follows the size of FlashPanel, in full screen too.
    FlashPanel->Placement().SetAlign(window, TAlign::Client);
    window->setVisible(true);

    // The events are connected before FormCreate sets the first movie, so that its notifications
    // already find their handlers.
    FFlash->OnEventError = [](std::exception_ptr error) { Application().HandleException(error); };
    FFlash->OnFSCommand = [this](QObject* sender, const QString& command, const QString& args) {
        FlashPlayerFSCommand(sender, command, args);
    };
    FFlash->OnReadyStateChange = [this](QObject* sender, int newState) { FlashPlayerReadyStateChange(sender, newState); };

    FPosBar = new TMbar(PosPanel);
    FPosBar->setParent(PosPanel);
    FPosBar->OnChange = [this](TTrackBar* sender) { TrackBarChange(sender); };
    FPosBar->OnLButtonDown = [this](TMbar* sender, const TWMMouse& message) { PosBarMouseDown(sender, message); };
    FPosBar->OnLButtonUp = [this](TMbar* sender, const TWMMouse& message) { PosBarMouseUp(sender, message); };
    FPosBar->setGeometry(0, 0, PosPanel->width(), FPosBar->height());
    // Left, right and bottom are anchored but not the top: the bar grows in width with the window
    // and keeps its distance to the lower edge.
    PosPanel->Placement().Add(FPosBar, TAlign::None, TAnchors { true, false, true, true });
    FPosBar->setVisible(true);
    // Out of the tab order; a click still gives it the keys.
    FPosBar->setFocusPolicy(Qt::ClickFocus);
}

// Loads the library, calls its registration entry and frees it again whatever the outcome. A
// library without that entry counts as a failure, as does any answer but kOk.
bool TFlashForm::RegisterOcx(const QString& path)
{
    platform::LibraryHandle library = platform::LoadLibrary(NativePath(path));
    if (!library)
        return false;
    bool registered = false;
    if (auto entry = platform::GetProc<com::DllRegisterServerFn>(library, com::kDllRegisterServer))
        registered = entry() == com::kOk;
    platform::FreeLibrary(library);
    return registered;
}

void TFlashForm::FormCreate(QObject*)
{
    try {
        // After a failed CreateParams there may be no control; the exception leads to the same
        // message and end as a control that cannot be shown.
        if (!FFlash)
            throw flash::Exception(QStringLiteral("No Shockwave Flash Object"));
        FFlash->Show();
    } catch (...) {
        ShowMessage(MessageKind::Error, QStringLiteral("Can't show Shockwave Flash Object, please resinatll this software."));
        Application().Terminate();
        return;
    }
    FFileName = kIdle;
    FFlash->SetMovie(kIdle);
    FFlash->Stop();
    // Without a position bar the program is ending already (the control's
    // library was missing); the bar is neither needed nor made.
    if (FPosBar)
        FPosBar->SetPosition(0);
    // Idle counts as SWF mode, so that commands address the control and no requests go to an FLV
    // player movie that is not loaded.
    FSwfMode = true;
    FVideoPaused = false;
    FFlash->SetBGColor(QString());
    FFlash->SetBackgroundColor(0);
    m_services.installMessageHook([this](platform::Msg& message, bool& handled) {
        Guarded([&] { AppMessage(message, handled); });
    });
    // Tells the destructor that there is a hook to remove.
    m_hookInstalled = true;
    // The bar only shows the speakers' volume here: moving it to show it
    // writes nothing back, or starting the player would change the volume.
    const std::uint16_t volume = m_services.getLineVolume(audio::kLineSpeakers);
    // Each 4096 of the 16-bit volume is one step: 20480 shows as 5. Values from 40960 up give 10
    // or more and the bar limits them to its maximum of 10.
    tbVolume->SetPosition(static_cast<int>(std::floor(volume / 4096.0)), TTrackBar::ChangeNotice::Quiet);
}

// --- full screen, help and exit -----------------------------------------

void TFlashForm::FullScreenToolButtonClick(QObject*)
{
    // No border means full screen already; going on would lose the saved geometry.
    if (m_borderStyle == TFormBorderStyle::None)
        return;
    // Only a window in its normal state has a place worth going back to. Otherwise an older saved
    // place is dropped, so that leaving full screen cannot use it.
    if ((windowState() & (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen)) == 0)
        m_windowedGeometry = geometry();
    else
        m_windowedGeometry.reset();
    const std::uint32_t style = platform::GetWindowLongW(this, platform::GWL_STYLE);
    platform::SetWindowLongW(this, platform::GWL_STYLE, style & kCaptionMask);
    SetBorderStyle(TFormBorderStyle::None);
    SetWindowState(Qt::WindowMaximized);
    ControlPanel->hide();
    SetMenuAttached(false);
    FlashPanel->SetBevels(TBevel::None, TBevel::None);
    // With the control panel hidden and the menu gone, this alignment gives the movie the whole
    // window.
    Client->Placement().SetAlign(FlashPanel, TAlign::Client);
}

// Undoes FullScreenToolButtonClick when Escape arrives in full screen. Any other message passes
// with Msg and Handled untouched.
void TFlashForm::AppMessage(platform::Msg& Msg, bool& Handled)
{
    if (Msg.wParam != kEscape || m_borderStyle != TFormBorderStyle::None)
        return;
    const std::uint32_t style = platform::GetWindowLongW(this, platform::GWL_STYLE);
    platform::SetWindowLongW(this, platform::GWL_STYLE, style | kCaptionBits);
    if ((windowState() & (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen)) != 0)
        SetWindowState(Qt::WindowNoState);
    SetBorderStyle(TFormBorderStyle::Sizeable);
    // The saved place applies to a window in its normal state, which is why the state is reset
    // further up. exchange empties the member as it is read, so that one place is used once.
    if (m_windowedGeometry && (windowState() & (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen)) == 0)
        setGeometry(*std::exchange(m_windowedGeometry, std::nullopt));
    ControlPanel->show();
    // The control panel and the menu have to be back before the sizes are taken below, since
    // ClientHeight depends on the menu.
    SetMenuAttached(true);
    FlashPanel->SetBevels(TBevel::Lowered, TBevel::Raised);
    TChildPlacement& placement = Client->Placement();
    placement.SetAlign(FlashPanel, TAlign::None);
    // At the designed size this is 376 - 58 + 2 = 320, the height CreateLayout gave the panel.
    placement.SetBounds(FlashPanel, QRect(0, 0, ClientWidth(), ClientHeight() - ControlPanel->height() + 2));
    // Measured after SetBounds, so that the anchors hold the distances of the restored place and
    // not those of full screen.
    placement.SetAnchors(FlashPanel, TAnchors::All());
    placement.Arrange();
    // Takes the key out of the message, so that code looking at it later does not see Escape
    // again.
    Msg.wParam = 0;
    Handled = true;
}

void TFlashForm::About1Click(QObject*)
{
    const QString text = Application().Title + QString::fromUtf16(kVersionText) + QStringLiteral("\r\n\r\n")
        + QString::fromUtf16(kHomePage) + u'.';
    ShowMessage(MessageKind::Information, text);
}

void TFlashForm::HomePage1Click(QObject*) { m_services.openUrl(this, QString::fromUtf16(kHomePage)); }

void TFlashForm::Exit1Click(QObject*) { close(); }

void TFlashForm::tbVolumeChange(QObject*)
{
    // The bar's 0 to 10 become 0 to 170, the same for both channels: position 5 gives 85.
    const int step = tbVolume->Position() * 17;
    m_services.setLineVolume(audio::kLineSpeakers, audio::VolumePair { step, step });
}

// --- opening media -------------------------------------------------------

void TFlashForm::OpenToolButtonClick(QObject*)
{
    // A cancelled dialog leaves the current movie running, because the stop comes in OpenFile.
    const std::optional<QString> chosen = m_services.openDialog->Execute();
    if (!chosen)
        return;
    OpenFile(*chosen);
}

void TFlashForm::OpenFile(const QString& path)
{
    // Has to run while FSwfMode still describes the old file: an FLV then gets its pause and stop
    // requests before the new state is set.
    StopToolButtonClick(this);
    FFileName = path;
    m_services.rememberFile(FFileName);
    // The case is folded first, so "CLIP.FLV" is taken as ".flv".
    const QString extension = LowerAscii(ExtractFileExt(FFileName));
    if (extension != u".flv" && extension != u".swf") {
        ShowMessage(MessageKind::Information, QStringLiteral("Please select one \".swf\" or \".flv\" Flash file."));
        // The Stop above has already loaded the idle movie and set SWF mode; with the name reset
        // as well, the window is fully idle.
        FFileName = kIdle;
        FFlash->Stop();
        return;
    }
    FSwfMode = extension == u".swf";
    FVideoPaused = false;
    if (FSwfMode) {
        FFlash->SetMovie(FFileName);
        // The frame count belongs to the movie just loaded, so it is read after SetMovie.
        FPosBar->SetMax(FFlash->TotalFrames());
        FPosBar->SetPosition(0);
        FFlash->Stop();
        FFlash->Play();
        ResetTimerPace();
        // The timer runs for an SWF alone; the position of an FLV arrives through
        // FlashPlayerFSCommand.
        Timer->start();
        return;
    }
    // An FLV is not loaded itself: the control gets the player movie from the program folder and
    // is then told the file's name.
    const QString movie = m_services.programFolder() + QString::fromUtf16(flash::kFlvPlayerMovieName);
    if (!platform::FileExists(NativePath(movie))) {
        ShowMessage(MessageKind::Error, QStringLiteral("Can't find \"%1\", please re-install software.").arg(movie));
        return;
    }
    FFlash->LoadMovie(0, movie);
    m_services.postMessage(FFlash->Window(), platform::WM_LBUTTONDOWN, 0, 0);
    // Comes after LoadMovie, because the variable belongs to the player movie. PlayToolButtonClick
    // sets the same variable again.
    FFlash->SetVariable(QString::fromUtf16(flash::kFlvUrlVariable), FFileName);
}

void TFlashForm::FlashPlayerReadyStateChange(QObject*, int)
{
    // Runs for any new state. An SWF gets -1 in place of the background 0 that the idle state
    // sets; an FLV keeps what it has.
    if (FSwfMode) {
        FFlash->SetBackgroundColor(-1);
        FFlash->SetBGColor(QString());
    }
}

// --- transport commands --------------------------------------------------

void TFlashForm::SendRequest(const char16_t* request) { FFlash->CallFunction(QString::fromUtf16(request)); }

void TFlashForm::SendRequest(const char16_t* request, int number)
{
    FFlash->CallFunction(flash::FormatRequest(QStringView(request), number));
}

void TFlashForm::PlayToolButtonClick(QObject*)
{
    if (FSwfMode) {
        // After a Stop the control holds the idle movie, so Play does nothing until a file is
        // opened again, although FFileName still has the old name.
        if (FFlash->Movie() == kIdle)
            return;
        if (!FFlash->Playing())
            FFlash->Play();
    }
    if (FSwfMode)
        return;
    // The pause request switches between paused and playing, so Play sends
    // it only to a video that the host paused: Play never pauses.
    if (FVideoPaused) {
        SendRequest(flash::kPauseVideoRequest);
        FVideoPaused = false;
        return;
    }
    // A video that was not paused here is given its name again.
    FFlash->SetVariable(QString::fromUtf16(flash::kFlvUrlVariable), FFileName);
}

void TFlashForm::PauseToolButtonClick(QObject*)
{
    if (FSwfMode) {
        if (FFlash->Movie() == kIdle)
            return;
        if (FFlash->Playing())
            FFlash->StopPlay();
    }
    // Pause only pauses: a video the host paused already gets no request,
    // which would resume it.
    if (!FSwfMode && !FVideoPaused) {
        SendRequest(flash::kPauseVideoRequest);
        // The window's own record of the pause, since the request switches and its effect is not
        // asked for. Play and fast play clear it, as do Stop and opening a file.
        FVideoPaused = true;
    }
}

void TFlashForm::StopToolButtonClick(QObject*)
{
    // The requests must go out before SetMovie replaces the player movie that understands them. An
    // SWF needs none.
    if (!FSwfMode) {
        SendRequest(flash::kPauseVideoRequest);
        SendRequest(flash::kStopVideoRequest);
    }
    FFlash->SetMovie(kIdle);
    FFlash->Play();
    FFlash->Stop();
    FFlash->GotoFrame(-1);
    FFlash->Stop();
    // Moving the bar can run TrackBarChange. For a stopped SWF that sends the control to frame 0;
    // for an FLV, with FSwfMode still false at this point, it sends a seek only during a drag.
    FPosBar->SetPosition(0);
    Timer->stop();
    ResetTimerPace();
    FFlash->SetBGColor(QString());
    FFlash->SetBackgroundColor(0);
    // Set last, because the steps above still depend on the mode of the file being stopped.
    FSwfMode = true;
    FVideoPaused = false;
}

void TFlashForm::FastBackToolButtonClick(QObject*)
{
    // An SWF takes no such request, so the command does nothing for it.
    if (!FSwfMode)
        SendRequest(flash::kFastBackVideoRequest, 10);
}

void TFlashForm::FastPlayToolButtonClick(QObject*)
{
    if (FSwfMode)
        return;
    SendRequest(flash::kFastPlayVideoRequest, 3);
    // Fast play sets a paused video going: it is paused no longer, and the
    // next Pause must pause it.
    FVideoPaused = false;
}

// --- notifications, position and scrubbing -------------------------------

void TFlashForm::FlashPlayerFSCommand(QObject*, const QString& command, const QString& args)
{
    // Commands from an SWF are ignored, so that its own content cannot move the bar. Those of the
    // player movie are a single character.
    if (FSwfMode || command.size() != 1)
        return;
    const QString fallback = QStringLiteral("5000.0");
    switch (command.front().unicode()) {
    case flash::kPositionNotification:
        // A position that comes before any duration would find a bar without a useful range, so
        // 5000 stands in. The recorded text is then no longer zero, and the next position skips
        // this step.
        if (StrToFloat(gDurationText) == 0) {
            gDurationText = fallback;
            FPosBar->SetMax(5000);
        }
        // During a drag the reports are dropped, or they would pull the thumb away from the mouse.
        if (!FDragging)
            FPosBar->SetPosition(RoundHalfEven(StrToFloat(args)));
        break;
    case flash::kDurationNotification:
        gDurationText = args;
        if (StrToFloat(gDurationText) == 0)
            gDurationText = fallback;
        {
            // One more than the whole part keeps a fractional end within the bar: 12.3 gives a
            // maximum of 13. At the largest int nothing is added, since that would overflow.
            const int whole = FloorToInt(StrToFloat(gDurationText));
            FPosBar->SetMax(whole < std::numeric_limits<int>::max() ? whole + 1 : whole);
        }
        break;
    default:
        break;
    }
}

void TFlashForm::TimerTimer(QObject*)
{
    if (!FSwfMode)
        return;
    // Events handled here can run commands, Stop and Open among them, so FFileName is read
    // afterwards.
    Application().ProcessMessages();
    if (FFileName != kIdle) {
        const int frame = FFlash->FrameNum();
        // Runs TrackBarChange when the frame has moved. While the movie plays nothing is sent back
        // to the control, so following it does not disturb it.
        FPosBar->SetPosition(frame);
        PaceTimer(frame);
        Application().ProcessMessages();
    } else {
        Application().ProcessMessages();
        // With no file open the idle movie is kept halted.
        FFlash->Stop();
    }
}

void TFlashForm::PaceTimer(int frame)
{
    // Every tick wakes the whole program, which costs more than the tick's
    // own work. While the frame stands still (a halted or one-frame movie)
    // the ticks come less often; the first tick that sees the frame move
    // brings back the 1 ms pace.
    if (frame != m_lastTickFrame) {
        m_lastTickFrame = frame;
        m_quietTicks = 0;
        // Setting the interval restarts a running timer, so it is left alone while it already has
        // the right value.
        if (Timer->interval() != kTimerInterval)
            Timer->setInterval(kTimerInterval);
        return;
    }
    // The equality makes the change once, at the 250th tick in a row without movement; later quiet
    // ticks only count on.
    if (++m_quietTicks == kQuietTicksBeforeSlowing)
        Timer->setInterval(kQuietTimerInterval);
}

void TFlashForm::ResetTimerPace()
{
    m_quietTicks = 0;
    // With -1 stored, a first tick at frame 0 counts as movement and starts a new count.
    m_lastTickFrame = -1;
    Timer->setInterval(kTimerInterval);
}

// Carries a move of the bar to the movie. A halted SWF jumps to the frame at once. An FLV gets a
// seek only while the user drags, so that positions it reported itself are not sent back to it as
// seeks.
void TFlashForm::TrackBarChange(QObject*)
{
    if (FSwfMode && !FFlash->Playing()) {
        FFlash->GotoFrame(FPosBar->Position());
        FDragging = false;
    }
    if (!FSwfMode && FDragging)
        SendRequest(flash::kSeekVideoRequest, FPosBar->Position());
}

void TFlashForm::PosBarMouseDown(TMbar*, const TWMMouse&)
{
    // Runs before the bar handles the press. A playing SWF is therefore halted before the first
    // change arrives, and TrackBarChange can move it frame by frame.
    FDragging = true;
    if (FSwfMode && FFlash->Playing())
        PauseToolButtonClick(this);
}

void TFlashForm::PosBarMouseUp(TMbar*, const TWMMouse&)
{
    // Runs after the bar has handled the release, so the last seek of an FLV still found FDragging
    // set. A halted SWF then plays on from the chosen frame; in the idle state Play returns
    // without effect.
    FDragging = false;
    if (FSwfMode && !FFlash->Playing())
        PlayToolButtonClick(this);
}

}
