#pragma once
// What the user does to a movie, in the form the player takes it: the mouse
// in stage pixels, keys by the key codes that scripts see (Key.getCode), text
// as committed characters and input-method compositions.

#include <cstdint>
#include <string>

namespace velmora::swf::input {

enum class MouseButton : std::uint8_t { Left, Right, Middle };

enum Modifier : std::uint8_t {
    NoModifier = 0,
    ShiftModifier = 1,
    ControlModifier = 2,
    AltModifier = 4,
};

// Key codes as Key.getCode() gives them (they follow the desktop's virtual
// key numbering): letters are their capital ASCII code, digits their ASCII
// code, and these for the rest.
namespace KeyCode {
constexpr unsigned Backspace = 8;
constexpr unsigned Tab = 9;
constexpr unsigned Enter = 13;
constexpr unsigned Shift = 16;
constexpr unsigned Control = 17;
constexpr unsigned Alt = 18;
constexpr unsigned Pause = 19;
constexpr unsigned CapsLock = 20;
constexpr unsigned Escape = 27;
constexpr unsigned Space = 32;
constexpr unsigned PageUp = 33;
constexpr unsigned PageDown = 34;
constexpr unsigned End = 35;
constexpr unsigned Home = 36;
constexpr unsigned Left = 37;
constexpr unsigned Up = 38;
constexpr unsigned Right = 39;
constexpr unsigned Down = 40;
constexpr unsigned Insert = 45;
constexpr unsigned Delete = 46;
constexpr unsigned F1 = 112; // F2..F12 follow
constexpr unsigned NumLock = 144;
constexpr unsigned ScrollLock = 145;
constexpr unsigned Semicolon = 186;
constexpr unsigned Equals = 187;
constexpr unsigned Comma = 188;
constexpr unsigned Minus = 189;
constexpr unsigned Period = 190;
constexpr unsigned Slash = 191;
constexpr unsigned Backquote = 192;
constexpr unsigned LeftBracket = 219;
constexpr unsigned Backslash = 220;
constexpr unsigned RightBracket = 221;
constexpr unsigned Quote = 222;
constexpr unsigned Count = 256;
}

// Whether a lock key (Caps Lock, Num Lock) is on, as the desktop says.
enum class LockState : std::uint8_t { Unknown, Off, On };

struct KeyEvent {
    unsigned code { 0 }; // KeyCode, below KeyCode::Count
    // The character the key types with the modifiers held (Key.getAscii),
    // 0 for keys that type none.
    char32_t character { 0 };
    std::uint8_t modifiers { NoModifier };
    // The lock keys' states once this key has done what it does, when the
    // desktop tells them (Key.isToggled); unknown: the player counts the
    // presses of the lock key itself.
    LockState capsLock { LockState::Unknown };
    LockState numLock { LockState::Unknown };
};

// An input method's text being composed (not yet committed): shown at the
// caret, replaced by each new composition, gone when `text` is empty.
struct Composition {
    std::u32string text;
    std::size_t cursor { 0 }; // in characters from the start of `text`
};

// What the pointer over the stage should look like.
enum class Cursor : std::uint8_t { Arrow, Hand, IBeam };

}
