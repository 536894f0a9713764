/*
 * Turns a window message into a Qt event and queues it on a widget. PostMessageW tries the mouse
 * messages first, then the four key messages, and wraps what is left, including a key message
 * whose code has no Qt key, in a PostedMessageEvent. Mouse and key events are built as
 * PostedMouseEvent and PostedKeyEvent because they are not spontaneous, and the hook filter lets
 * such events through only when it recognises those classes. MessageClock stamps them here and
 * also serves the hook.
 */
#include <velmora/platform/MessageHook.h>
#include <velmora/platform/PostMessage.h>

#include "PostedInput.h"

#include <QCoreApplication>
#include <QWidget>

#include <chrono>

namespace velmora::platform {

std::uint32_t MessageClock()
{
    auto now = std::chrono::steady_clock::now().time_since_epoch();
    // The cast keeps the low 32 bits, so the value wraps after about 49.7 days; compare two times
    // by their unsigned difference.
    return static_cast<std::uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
}

PostedMessageEvent::PostedMessageEvent(std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam)
    : QEvent(eventType())
    , m_message(message)
    , m_wParam(wParam)
    , m_lParam(lParam)
{
}

QEvent::Type PostedMessageEvent::eventType()
{
    // The static is initialised on the first call, so the constructor and the hook's filter
    // compare against the same number.
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

namespace {

Qt::MouseButtons ButtonsFromFlags(std::uintptr_t flags)
{
    Qt::MouseButtons buttons;
    buttons.setFlag(Qt::LeftButton, flags & MK_LBUTTON);
    buttons.setFlag(Qt::RightButton, flags & MK_RBUTTON);
    buttons.setFlag(Qt::MiddleButton, flags & MK_MBUTTON);
    buttons.setFlag(Qt::BackButton, flags & MK_XBUTTON1);
    buttons.setFlag(Qt::ForwardButton, flags & MK_XBUTTON2);
    return buttons;
}

Qt::KeyboardModifiers ModifiersFromFlags(std::uintptr_t flags)
{
    Qt::KeyboardModifiers modifiers;
    modifiers.setFlag(Qt::ShiftModifier, flags & MK_SHIFT);
    modifiers.setFlag(Qt::ControlModifier, flags & MK_CONTROL);
    return modifiers;
}

struct MouseMessage {
    QEvent::Type type;
    Qt::MouseButton button;
};

// The mouse event a mouse message stands for; QEvent::None when it is not one.
MouseMessage MouseMessageOf(std::uint32_t message, std::uintptr_t wParam)
{
    // The X button messages share one code for both buttons, and the high word of wParam tells
    // them apart: 0x00020040 gives the forward button, while any high word other than 2 gives the
    // back button.
    Qt::MouseButton extra = ((wParam >> 16) & 0xFFFF) == 2 ? Qt::ForwardButton : Qt::BackButton;
    switch (message) {
    case WM_MOUSEMOVE:
        return { QEvent::MouseMove, Qt::NoButton };
    case WM_LBUTTONDOWN:
        return { QEvent::MouseButtonPress, Qt::LeftButton };
    case WM_LBUTTONUP:
        return { QEvent::MouseButtonRelease, Qt::LeftButton };
    case WM_LBUTTONDBLCLK:
        return { QEvent::MouseButtonDblClick, Qt::LeftButton };
    case WM_RBUTTONDOWN:
        return { QEvent::MouseButtonPress, Qt::RightButton };
    case WM_RBUTTONUP:
        return { QEvent::MouseButtonRelease, Qt::RightButton };
    case WM_RBUTTONDBLCLK:
        return { QEvent::MouseButtonDblClick, Qt::RightButton };
    case WM_MBUTTONDOWN:
        return { QEvent::MouseButtonPress, Qt::MiddleButton };
    case WM_MBUTTONUP:
        return { QEvent::MouseButtonRelease, Qt::MiddleButton };
    case WM_MBUTTONDBLCLK:
        return { QEvent::MouseButtonDblClick, Qt::MiddleButton };
    case WM_XBUTTONDOWN:
        return { QEvent::MouseButtonPress, extra };
    case WM_XBUTTONUP:
        return { QEvent::MouseButtonRelease, extra };
    case WM_XBUTTONDBLCLK:
        return { QEvent::MouseButtonDblClick, extra };
    default:
        return { QEvent::None, Qt::NoButton };
    }
}

QEvent* MakeMouseEvent(QWidget* window, MouseMessage kind, std::uintptr_t wParam, std::intptr_t lParam)
{
    // Going through int16_t restores the sign: lParam 0xFFF60014 gives x = 20 and y = -10, a point
    // above the widget.
    auto x = static_cast<std::int16_t>(lParam & 0xFFFF);
    auto y = static_cast<std::int16_t>((lParam >> 16) & 0xFFFF);
    QPointF local(x, y);
    QPointF global = window->mapToGlobal(local);
    // The button comes from the message but the held buttons come only from wParam, so
    // WM_LBUTTONDOWN with wParam 0 is a left press with no button held.
    auto* event = new PostedMouseEvent(kind.type, local, global, kind.button, ButtonsFromFlags(wParam), ModifiersFromFlags(wParam));
    event->setTimestamp(MessageClock());
    return event;
}

QEvent* MakeKeyEvent(std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam)
{
    int key = QtKeyFromVirtualKey(wParam);
    if (key == 0)
        return nullptr;
    bool down = message == WM_KEYDOWN || message == WM_SYSKEYDOWN;
    // Bit 30 marks a key that was already down, so 0x40000001 on a key-down message is an
    // auto-repeat. It is ignored on releases, where the hook's own records set it every time.
    bool repeat = down && (lParam & (1 << 30));
    Qt::KeyboardModifiers modifiers;
    if (message == WM_SYSKEYDOWN || message == WM_SYSKEYUP)
        modifiers |= Qt::AltModifier;
    // The event carries no text, so the hook makes no character message from a posted key press.
    auto* event = new PostedKeyEvent(down ? QEvent::KeyPress : QEvent::KeyRelease, key, modifiers, QString(), repeat);
    event->setTimestamp(MessageClock());
    return event;
}

}

bool PostMessageW(QWidget* window, std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam)
{
    if (!window || !QCoreApplication::instance())
        return false;
    QEvent* event = nullptr;
    if (MouseMessage kind = MouseMessageOf(message, wParam); kind.type != QEvent::None)
        event = MakeMouseEvent(window, kind, wParam, lParam);
    else if (message == WM_KEYDOWN || message == WM_KEYUP || message == WM_SYSKEYDOWN || message == WM_SYSKEYUP)
        event = MakeKeyEvent(message, wParam, lParam);
    if (!event)
        event = new PostedMessageEvent(message, wParam, lParam);
    // The queue takes ownership of the event and deletes it after delivery, so it must be on the
    // heap and must not be touched after this call.
    QCoreApplication::postEvent(window, event);
    return true;
}

}
