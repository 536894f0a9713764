#include <velmora/platform/MessageHook.h>
#include <velmora/platform/PostMessage.h>

#include "PostedInput.h"

#include <QApplication>
#include <QCursor>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QWheelEvent>
#include <QWidget>
#include <QWindow>

namespace velmora::platform {

namespace {

std::intptr_t MakeLParam(int low, int high)
{
    auto lo = static_cast<std::uint16_t>(static_cast<std::int16_t>(low));
    auto hi = static_cast<std::uint16_t>(static_cast<std::int16_t>(high));
    return static_cast<std::intptr_t>(static_cast<std::uint32_t>(lo) | (static_cast<std::uint32_t>(hi) << 16));
}

std::uint32_t TimeOf(const QInputEvent* event)
{
    auto timestamp = event->timestamp();
    return timestamp ? static_cast<std::uint32_t>(timestamp) : MessageClock();
}

std::uintptr_t MouseFlags(Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers)
{
    std::uintptr_t flags = 0;
    if (buttons & Qt::LeftButton)
        flags |= MK_LBUTTON;
    if (buttons & Qt::RightButton)
        flags |= MK_RBUTTON;
    if (buttons & Qt::MiddleButton)
        flags |= MK_MBUTTON;
    if (buttons & Qt::BackButton)
        flags |= MK_XBUTTON1;
    if (buttons & Qt::ForwardButton)
        flags |= MK_XBUTTON2;
    if (modifiers & Qt::ShiftModifier)
        flags |= MK_SHIFT;
    if (modifiers & Qt::ControlModifier)
        flags |= MK_CONTROL;
    return flags;
}

// The message of a mouse event; 0 for a button that has none.
std::uint32_t MouseMessageOf(const QMouseEvent* event)
{
    if (event->type() == QEvent::MouseMove)
        return WM_MOUSEMOVE;
    int step = event->type() == QEvent::MouseButtonPress ? 0 : event->type() == QEvent::MouseButtonRelease ? 1 : 2;
    switch (event->button()) {
    case Qt::LeftButton:
        return WM_LBUTTONDOWN + step;
    case Qt::RightButton:
        return WM_RBUTTONDOWN + step;
    case Qt::MiddleButton:
        return WM_MBUTTONDOWN + step;
    case Qt::BackButton:
    case Qt::ForwardButton:
        return WM_XBUTTONDOWN + step;
    default:
        return 0;
    }
}

// The object that a key arriving at `window` is for: the widget with the focus
// in it, or else the window's own widget, as Qt delivers it.
QObject* KeyTargetOf(QWindow* window)
{
    QObject* target = window->focusObject();
    return target ? target : window;
}

// Which key event was presented last. Qt hands one key event first to the
// window and then, the same object, to the widget with the focus and up its
// parents; only its first sighting is a new message.
struct KeySighting {
    const QEvent* event { nullptr };
    QEvent::Type type { QEvent::None };
    int key { 0 };
    Qt::KeyboardModifiers modifiers;
    quint64 timestamp { 0 };

    static KeySighting of(const QKeyEvent* e) { return { e, e->type(), e->key(), e->modifiers(), e->timestamp() }; }
    bool operator==(const KeySighting&) const = default;
};

class HookFilter final : public QObject {
public:
    using QObject::QObject;

    void setHook(MessageHook hook) { m_hook = std::move(hook); }

    bool eventFilter(QObject* receiver, QEvent* event) override
    {
        if (!m_hook)
            return false;
        switch (event->type()) {
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
            return filterKey(receiver, static_cast<QKeyEvent*>(event));
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
            return filterMouse(receiver, static_cast<QMouseEvent*>(event));
        case QEvent::Wheel:
            return filterWheel(receiver, static_cast<QWheelEvent*>(event));
        default:
            if (event->type() == PostedMessageEvent::eventType())
                return filterPosted(receiver, static_cast<PostedMessageEvent*>(event));
            return false;
        }
    }

private:
    bool present(Msg message)
    {
        // A copy, so that a hook that installs another hook does not destroy
        // itself while it runs.
        MessageHook hook = m_hook;
        bool handled = false;
        hook(message, handled);
        return handled;
    }

    bool filterKey(QObject* receiver, QKeyEvent* event)
    {
        if (!event->spontaneous() && !dynamic_cast<PostedKeyEvent*>(event))
            return false;
        auto sighting = KeySighting::of(event);
        if (sighting == m_lastKey)
            return false;
        m_lastKey = sighting;

        bool down = event->type() == QEvent::KeyPress;
        bool alt = event->modifiers().testFlag(Qt::AltModifier);
        Msg message;
        // The message belongs to the widget with the focus, which Qt reaches
        // through the window.
        message.window = receiver->isWindowType() ? KeyTargetOf(static_cast<QWindow*>(receiver)) : receiver;
        bool system = alt || event->key() == Qt::Key_F10;
        message.message = down ? (system ? WM_SYSKEYDOWN : WM_KEYDOWN) : (system ? WM_SYSKEYUP : WM_KEYUP);
        message.wParam = VirtualKeyFromQtKey(event->key(), event->modifiers());
        std::uint32_t scan = event->nativeScanCode() >= 8 ? (event->nativeScanCode() - 8) & 0xFF : 0;
        std::uint32_t bits = static_cast<std::uint32_t>(event->count() > 0 ? event->count() : 1) & 0xFFFF;
        bits |= scan << 16;
        if (alt)
            bits |= 1u << 29;
        if (!down || event->isAutoRepeat())
            bits |= 1u << 30;
        if (!down)
            bits |= 1u << 31;
        message.lParam = static_cast<std::intptr_t>(bits);
        message.time = TimeOf(event);
        message.pt = QCursor::pos();
        if (present(message))
            return true;

        // What the key types, as the character message made from it.
        if (down && !event->text().isEmpty()) {
            Msg character = message;
            character.message = system ? 0x0106 /* WM_SYSCHAR */ : WM_CHAR;
            character.wParam = event->text().at(0).unicode();
            return present(character);
        }
        return false;
    }

    bool filterMouse(QObject* receiver, QMouseEvent* event)
    {
        // Qt hands a mouse event to the window first and then a translated copy
        // to the widget under the mouse; that copy is the message.
        if (!receiver->isWidgetType())
            return false;
        if (!event->spontaneous() && !dynamic_cast<PostedMouseEvent*>(event))
            return false;
        std::uint32_t kind = MouseMessageOf(event);
        if (kind == 0)
            return false;
        Msg message;
        message.window = receiver;
        message.message = kind;
        message.wParam = MouseFlags(event->buttons(), event->modifiers());
        if (kind >= WM_XBUTTONDOWN && kind <= WM_XBUTTONDBLCLK)
            message.wParam |= (event->button() == Qt::ForwardButton ? 2u : 1u) << 16;
        QPoint local = event->position().toPoint();
        message.lParam = MakeLParam(local.x(), local.y());
        message.time = TimeOf(event);
        message.pt = event->globalPosition().toPoint();
        return present(message);
    }

    bool filterWheel(QObject* receiver, QWheelEvent* event)
    {
        if (!receiver->isWidgetType() || !event->spontaneous())
            return false;
        Msg message;
        message.window = receiver;
        message.message = WM_MOUSEWHEEL;
        auto delta = static_cast<std::uint16_t>(static_cast<std::int16_t>(event->angleDelta().y()));
        message.wParam = MouseFlags(event->buttons(), event->modifiers()) | (static_cast<std::uintptr_t>(delta) << 16);
        // The wheel message carries the position on the screen.
        QPoint global = event->globalPosition().toPoint();
        message.lParam = MakeLParam(global.x(), global.y());
        message.time = TimeOf(event);
        message.pt = global;
        return present(message);
    }

    bool filterPosted(QObject* receiver, PostedMessageEvent* event)
    {
        Msg message;
        message.window = receiver;
        message.message = event->message();
        message.wParam = event->wParam();
        message.lParam = event->lParam();
        message.time = MessageClock();
        message.pt = QCursor::pos();
        return present(message);
    }

    MessageHook m_hook;
    KeySighting m_lastKey;
};

QPointer<HookFilter> g_filter;

}

void InstallMessageHook(MessageHook hook)
{
    auto* app = QCoreApplication::instance();
    if (!app)
        return;
    if (!g_filter) {
        g_filter = new HookFilter(app);
        app->installEventFilter(g_filter);
    }
    g_filter->setHook(std::move(hook));
}

}
