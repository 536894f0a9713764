#pragma once
// A top-level window's style as a word of style bits. Only the caption bits act
// on the window: clearing them makes it frameless, setting them gives it back
// its title bar and frame. The other bits are kept as written, and the state
// bits (visible, maximised, minimised) are read from the window itself.

#include <cstdint>

class QWidget;

namespace velmora::platform {

inline constexpr int GWL_STYLE = -16;
inline constexpr int GWL_EXSTYLE = -20;

inline constexpr std::uint32_t WS_OVERLAPPED = 0x00000000;
inline constexpr std::uint32_t WS_MAXIMIZEBOX = 0x00010000;
inline constexpr std::uint32_t WS_MINIMIZEBOX = 0x00020000;
inline constexpr std::uint32_t WS_THICKFRAME = 0x00040000;
inline constexpr std::uint32_t WS_SYSMENU = 0x00080000;
inline constexpr std::uint32_t WS_DLGFRAME = 0x00400000;
inline constexpr std::uint32_t WS_BORDER = 0x00800000;
inline constexpr std::uint32_t WS_CAPTION = 0x00C00000; // WS_BORDER | WS_DLGFRAME
inline constexpr std::uint32_t WS_MAXIMIZE = 0x01000000;
inline constexpr std::uint32_t WS_VISIBLE = 0x10000000;
inline constexpr std::uint32_t WS_MINIMIZE = 0x20000000;
inline constexpr std::uint32_t WS_CHILD = 0x40000000;
inline constexpr std::uint32_t WS_OVERLAPPEDWINDOW = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX;

// The window's style word at `index` (GWL_STYLE or GWL_EXSTYLE); 0 for a null
// window or another index.
std::uint32_t GetWindowLongW(QWidget* window, int index);

// Writes the style word at `index` and returns the previous one. On a
// top-level window, GWL_STYLE with both caption bits set means framed, with
// either of them clear frameless. A shown window is shown again in the state
// it had (changing a window's frame hides it). 0 for a null window or another
// index, and nothing changes then.
std::uint32_t SetWindowLongW(QWidget* window, int index, std::uint32_t value);

}
