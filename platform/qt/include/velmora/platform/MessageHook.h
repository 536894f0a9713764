#pragma once
// The application-wide message hook: one function that sees every queued input
// event of the application, as a window message record, before any widget
// does, and may consume it.
//
// Presented are: key presses and releases (WM_KEYDOWN/WM_KEYUP, or
// WM_SYSKEYDOWN/WM_SYSKEYUP while Alt is held, with the virtual-key code as the
// first parameter), the character of a key press that was not consumed
// (WM_CHAR, the UTF-16 code), mouse buttons, moves and the wheel (with the
// button and modifier flags as the first parameter and the position in the
// receiving widget as the second), and every message posted with PostMessageW.
// Each input event is presented once, although Qt hands it first to the window
// and then to the widget with the focus. Events that the program sends
// directly to a widget are not queued messages and are not presented.
//
// Changes the hook makes to the record are not carried back into the event;
// setting `handled` consumes the event: no widget sees it, and no WM_CHAR is
// made from a consumed key press.

#include <QPoint>

#include <cstdint>
#include <functional>

class QObject;

namespace velmora::platform {

inline constexpr std::uint32_t WM_KEYDOWN = 0x0100;
inline constexpr std::uint32_t WM_KEYUP = 0x0101;
inline constexpr std::uint32_t WM_CHAR = 0x0102;
inline constexpr std::uint32_t WM_SYSKEYDOWN = 0x0104;
inline constexpr std::uint32_t WM_SYSKEYUP = 0x0105;
inline constexpr std::uint32_t WM_MOUSEMOVE = 0x0200;
inline constexpr std::uint32_t WM_LBUTTONDOWN = 0x0201;
inline constexpr std::uint32_t WM_LBUTTONUP = 0x0202;
inline constexpr std::uint32_t WM_LBUTTONDBLCLK = 0x0203;
inline constexpr std::uint32_t WM_RBUTTONDOWN = 0x0204;
inline constexpr std::uint32_t WM_RBUTTONUP = 0x0205;
inline constexpr std::uint32_t WM_RBUTTONDBLCLK = 0x0206;
inline constexpr std::uint32_t WM_MBUTTONDOWN = 0x0207;
inline constexpr std::uint32_t WM_MBUTTONUP = 0x0208;
inline constexpr std::uint32_t WM_MBUTTONDBLCLK = 0x0209;
inline constexpr std::uint32_t WM_MOUSEWHEEL = 0x020A;
inline constexpr std::uint32_t WM_XBUTTONDOWN = 0x020B;
inline constexpr std::uint32_t WM_XBUTTONUP = 0x020C;
inline constexpr std::uint32_t WM_XBUTTONDBLCLK = 0x020D;
inline constexpr std::uint32_t WM_USER = 0x0400;

// Button and modifier flags of mouse messages.
inline constexpr std::uintptr_t MK_LBUTTON = 0x0001;
inline constexpr std::uintptr_t MK_RBUTTON = 0x0002;
inline constexpr std::uintptr_t MK_SHIFT = 0x0004;
inline constexpr std::uintptr_t MK_CONTROL = 0x0008;
inline constexpr std::uintptr_t MK_MBUTTON = 0x0010;
inline constexpr std::uintptr_t MK_XBUTTON1 = 0x0020;
inline constexpr std::uintptr_t MK_XBUTTON2 = 0x0040;

// A few virtual-key codes; letters and digits are their upper-case ASCII codes.
inline constexpr std::uintptr_t VK_BACK = 0x08;
inline constexpr std::uintptr_t VK_TAB = 0x09;
inline constexpr std::uintptr_t VK_RETURN = 0x0D;
inline constexpr std::uintptr_t VK_SHIFT = 0x10;
inline constexpr std::uintptr_t VK_CONTROL = 0x11;
inline constexpr std::uintptr_t VK_MENU = 0x12;
inline constexpr std::uintptr_t VK_ESCAPE = 0x1B;
inline constexpr std::uintptr_t VK_SPACE = 0x20;
inline constexpr std::uintptr_t VK_PRIOR = 0x21;
inline constexpr std::uintptr_t VK_NEXT = 0x22;
inline constexpr std::uintptr_t VK_END = 0x23;
inline constexpr std::uintptr_t VK_HOME = 0x24;
inline constexpr std::uintptr_t VK_LEFT = 0x25;
inline constexpr std::uintptr_t VK_UP = 0x26;
inline constexpr std::uintptr_t VK_RIGHT = 0x27;
inline constexpr std::uintptr_t VK_DOWN = 0x28;
inline constexpr std::uintptr_t VK_INSERT = 0x2D;
inline constexpr std::uintptr_t VK_DELETE = 0x2E;
inline constexpr std::uintptr_t VK_F1 = 0x70; // VK_F1 + n - 1 for Fn, up to F24

struct Msg {
    QObject* window { nullptr };
    std::uint32_t message { 0 };
    std::uintptr_t wParam { 0 };
    std::intptr_t lParam { 0 };
    std::uint32_t time { 0 };
    QPoint pt;
};

using MessageHook = std::function<void(Msg&, bool& handled)>;

// Installs `hook` as the application's one message hook, replacing any
// earlier one; an empty function removes it. Needs the application object.
void InstallMessageHook(MessageHook hook);

// The virtual-key code of a Qt key (with the keypad flag from `modifiers`),
// or 0 when there is none; and back. Exposed for the posting of key messages
// and for tests.
std::uintptr_t VirtualKeyFromQtKey(int key, Qt::KeyboardModifiers modifiers);
int QtKeyFromVirtualKey(std::uintptr_t virtualKey);

}
