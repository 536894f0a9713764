/*
 * Translates Qt key codes to virtual-key codes and back. Letters, digits, function keys and keypad
 * digits are computed from their ranges, and the remaining keys are looked up in one table that
 * serves both directions. The hook uses the first direction to fill in wParam, and PostMessageW
 * uses the second to build key events; both answer 0 when there is no counterpart. The two are not
 * exact inverses, since several Qt keys can share one virtual-key code.
 */
#include <velmora/platform/MessageHook.h>

#include <Qt>

#include <array>
#include <utility>

namespace velmora::platform {

namespace {

// The order of the pairs matters for the way back: a shifted symbol or second key must come after
// the key that its code should return, as Key_Backtab does after Key_Tab. The shifted digits, such
// as Key_Exclam with 0x31, are exempt, because the digit range answers before the table is
// searched.
struct KeyPair {
    int qt;
    std::uintptr_t vk;
};

// Keys whose code differs between the two worlds. Shifted symbols share the
// code of their key on a US layout, as the virtual-key code names the key, not
// the character.
constexpr std::array kKeys = {
    KeyPair { Qt::Key_Backspace, VK_BACK },
    KeyPair { Qt::Key_Tab, VK_TAB },
    KeyPair { Qt::Key_Backtab, VK_TAB },
    KeyPair { Qt::Key_Clear, 0x0C },
    KeyPair { Qt::Key_Return, VK_RETURN },
    KeyPair { Qt::Key_Enter, VK_RETURN },
    KeyPair { Qt::Key_Shift, VK_SHIFT },
    KeyPair { Qt::Key_Control, VK_CONTROL },
    KeyPair { Qt::Key_Alt, VK_MENU },
    KeyPair { Qt::Key_AltGr, VK_MENU },
    KeyPair { Qt::Key_Pause, 0x13 },
    KeyPair { Qt::Key_CapsLock, 0x14 },
    KeyPair { Qt::Key_Escape, VK_ESCAPE },
    KeyPair { Qt::Key_Space, VK_SPACE },
    KeyPair { Qt::Key_PageUp, VK_PRIOR },
    KeyPair { Qt::Key_PageDown, VK_NEXT },
    KeyPair { Qt::Key_End, VK_END },
    KeyPair { Qt::Key_Home, VK_HOME },
    KeyPair { Qt::Key_Left, VK_LEFT },
    KeyPair { Qt::Key_Up, VK_UP },
    KeyPair { Qt::Key_Right, VK_RIGHT },
    KeyPair { Qt::Key_Down, VK_DOWN },
    KeyPair { Qt::Key_Select, 0x29 },
    KeyPair { Qt::Key_Print, 0x2C },
    KeyPair { Qt::Key_Insert, VK_INSERT },
    KeyPair { Qt::Key_Delete, VK_DELETE },
    KeyPair { Qt::Key_Help, 0x2F },
    KeyPair { Qt::Key_Meta, 0x5B },
    KeyPair { Qt::Key_Menu, 0x5D },
    KeyPair { Qt::Key_NumLock, 0x90 },
    KeyPair { Qt::Key_ScrollLock, 0x91 },
    KeyPair { Qt::Key_Semicolon, 0xBA },
    KeyPair { Qt::Key_Colon, 0xBA },
    KeyPair { Qt::Key_Equal, 0xBB },
    KeyPair { Qt::Key_Plus, 0xBB },
    KeyPair { Qt::Key_Comma, 0xBC },
    KeyPair { Qt::Key_Less, 0xBC },
    KeyPair { Qt::Key_Minus, 0xBD },
    KeyPair { Qt::Key_Underscore, 0xBD },
    KeyPair { Qt::Key_Period, 0xBE },
    KeyPair { Qt::Key_Greater, 0xBE },
    KeyPair { Qt::Key_Slash, 0xBF },
    KeyPair { Qt::Key_Question, 0xBF },
    KeyPair { Qt::Key_QuoteLeft, 0xC0 },
    KeyPair { Qt::Key_AsciiTilde, 0xC0 },
    KeyPair { Qt::Key_BracketLeft, 0xDB },
    KeyPair { Qt::Key_BraceLeft, 0xDB },
    KeyPair { Qt::Key_Backslash, 0xDC },
    KeyPair { Qt::Key_Bar, 0xDC },
    KeyPair { Qt::Key_BracketRight, 0xDD },
    KeyPair { Qt::Key_BraceRight, 0xDD },
    KeyPair { Qt::Key_Apostrophe, 0xDE },
    KeyPair { Qt::Key_QuoteDbl, 0xDE },
    KeyPair { Qt::Key_Exclam, 0x31 },
    KeyPair { Qt::Key_At, 0x32 },
    KeyPair { Qt::Key_NumberSign, 0x33 },
    KeyPair { Qt::Key_Dollar, 0x34 },
    KeyPair { Qt::Key_Percent, 0x35 },
    KeyPair { Qt::Key_AsciiCircum, 0x36 },
    KeyPair { Qt::Key_Ampersand, 0x37 },
    KeyPair { Qt::Key_Asterisk, 0x38 },
    KeyPair { Qt::Key_ParenLeft, 0x39 },
    KeyPair { Qt::Key_ParenRight, 0x30 },
    KeyPair { Qt::Key_VolumeMute, 0xAD },
    KeyPair { Qt::Key_VolumeDown, 0xAE },
    KeyPair { Qt::Key_VolumeUp, 0xAF },
    KeyPair { Qt::Key_MediaNext, 0xB0 },
    KeyPair { Qt::Key_MediaPrevious, 0xB1 },
    KeyPair { Qt::Key_MediaStop, 0xB2 },
    KeyPair { Qt::Key_MediaPlay, 0xB3 },
};

// The keypad's keys when Qt flags them as such.
std::uintptr_t KeypadVirtualKey(int key)
{
    // Keypad 7 becomes 0x60 + 7 = 0x67, whereas the 7 of the main row stays 0x37.
    if (key >= Qt::Key_0 && key <= Qt::Key_9)
        return 0x60 + static_cast<std::uintptr_t>(key - Qt::Key_0);
    switch (key) {
    case Qt::Key_Asterisk:
        return 0x6A;
    case Qt::Key_Plus:
        return 0x6B;
    case Qt::Key_Minus:
        return 0x6D;
    // The keypad's decimal key types a period or a comma depending on the layout, so both give the
    // same code.
    case Qt::Key_Period:
    case Qt::Key_Comma:
        return 0x6E;
    case Qt::Key_Slash:
        return 0x6F;
    default:
        // Not a final answer: the caller goes on to the ordinary lookup, which is how the keypad's
        // Enter still gets VK_RETURN.
        return 0;
    }
}

}

std::uintptr_t VirtualKeyFromQtKey(int key, Qt::KeyboardModifiers modifiers)
{
    // The keypad must be tried first, as the digit range and the table would otherwise claim its
    // keys: Key_Plus would give 0xBB instead of 0x6B.
    if (modifiers.testFlag(Qt::KeypadModifier)) {
        if (std::uintptr_t vk = KeypadVirtualKey(key))
            return vk;
    }
    if ((key >= Qt::Key_A && key <= Qt::Key_Z) || (key >= Qt::Key_0 && key <= Qt::Key_9))
        return static_cast<std::uintptr_t>(key);
    // Qt numbers the function keys consecutively, so F5 gives 0x70 + 4 = 0x74. Qt keys beyond F24
    // fall through to the table and end as 0.
    if (key >= Qt::Key_F1 && key <= Qt::Key_F24)
        return VK_F1 + static_cast<std::uintptr_t>(key - Qt::Key_F1);
    for (const auto& pair : kKeys) {
        if (pair.qt == key)
            return pair.vk;
    }
    return 0;
}

int QtKeyFromVirtualKey(std::uintptr_t vk)
{
    // Only upper-case letters count here. 0x61 is 'a' in ASCII but keypad 1 as a virtual key, and
    // the range further down handles it.
    if ((vk >= 'A' && vk <= 'Z') || (vk >= '0' && vk <= '9'))
        return static_cast<int>(vk);
    if (vk >= VK_F1 && vk < VK_F1 + 24)
        return Qt::Key_F1 + static_cast<int>(vk - VK_F1);
    // The keypad flag is not part of the result: 0x67 returns plain Key_7, which translates back
    // to 0x67 only if the caller adds KeypadModifier.
    if (vk >= 0x60 && vk <= 0x69)
        return Qt::Key_0 + static_cast<int>(vk - 0x60);
    // The first pair with the code is the unshifted key.
    for (const auto& pair : kKeys) {
        if (pair.vk == vk)
            return pair.qt;
    }
    // MakeKeyEvent takes this 0 as a sign to build no key event, and the message is then posted in
    // its raw form.
    return 0;
}

}
