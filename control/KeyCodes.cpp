#include "KeyCodes.h"

#include <QGuiApplication>
#include <QKeyEvent>

#include <utility>

namespace velmora::control {

namespace {

namespace K = swf::input::KeyCode;

// Keys whose code is not their character: the named keys, and shifted
// punctuation, which keeps the code of the key it is on.
constexpr std::pair<int, unsigned> kNamed[] = {
    { Qt::Key_Backspace, K::Backspace }, { Qt::Key_Tab, K::Tab }, { Qt::Key_Backtab, K::Tab },
    { Qt::Key_Return, K::Enter }, { Qt::Key_Enter, K::Enter }, { Qt::Key_Shift, K::Shift },
    { Qt::Key_Control, K::Control }, { Qt::Key_Alt, K::Alt }, { Qt::Key_Pause, K::Pause },
    { Qt::Key_CapsLock, K::CapsLock }, { Qt::Key_Escape, K::Escape }, { Qt::Key_Space, K::Space },
    { Qt::Key_PageUp, K::PageUp }, { Qt::Key_PageDown, K::PageDown }, { Qt::Key_End, K::End },
    { Qt::Key_Home, K::Home }, { Qt::Key_Left, K::Left }, { Qt::Key_Up, K::Up }, { Qt::Key_Right, K::Right },
    { Qt::Key_Down, K::Down }, { Qt::Key_Insert, K::Insert }, { Qt::Key_Delete, K::Delete },
    { Qt::Key_NumLock, K::NumLock }, { Qt::Key_ScrollLock, K::ScrollLock },
    { Qt::Key_Semicolon, K::Semicolon }, { Qt::Key_Colon, K::Semicolon }, { Qt::Key_Equal, K::Equals },
    { Qt::Key_Plus, K::Equals }, { Qt::Key_Comma, K::Comma }, { Qt::Key_Less, K::Comma },
    { Qt::Key_Minus, K::Minus }, { Qt::Key_Underscore, K::Minus }, { Qt::Key_Period, K::Period },
    { Qt::Key_Greater, K::Period }, { Qt::Key_Slash, K::Slash }, { Qt::Key_Question, K::Slash },
    { Qt::Key_QuoteLeft, K::Backquote }, { Qt::Key_AsciiTilde, K::Backquote },
    { Qt::Key_BracketLeft, K::LeftBracket }, { Qt::Key_BraceLeft, K::LeftBracket },
    { Qt::Key_Backslash, K::Backslash }, { Qt::Key_Bar, K::Backslash },
    { Qt::Key_BracketRight, K::RightBracket }, { Qt::Key_BraceRight, K::RightBracket },
    { Qt::Key_Apostrophe, K::Quote }, { Qt::Key_QuoteDbl, K::Quote },
    { Qt::Key_Exclam, '1' }, { Qt::Key_At, '2' }, { Qt::Key_NumberSign, '3' }, { Qt::Key_Dollar, '4' },
    { Qt::Key_Percent, '5' }, { Qt::Key_AsciiCircum, '6' }, { Qt::Key_Ampersand, '7' },
    { Qt::Key_Asterisk, '8' }, { Qt::Key_ParenLeft, '9' }, { Qt::Key_ParenRight, '0' },
};

std::optional<unsigned> codeOf(int key)
{
    // Qt numbers these keys by their upper-case ASCII value, so the cast is the whole conversion:
    // Key_A is 65 with or without Shift.
    if ((key >= Qt::Key_A && key <= Qt::Key_Z) || (key >= Qt::Key_0 && key <= Qt::Key_9))
        return static_cast<unsigned>(key);
    // Relies on both sets of codes running without gaps: F5 is four past F1 in Qt and becomes
    // K::F1 + 4. F13 and up get no code.
    if (key >= Qt::Key_F1 && key <= Qt::Key_F12)
        return K::F1 + static_cast<unsigned>(key - Qt::Key_F1);
    for (const auto& [qt, code] : kNamed)
        if (qt == key)
            return code;
    return std::nullopt;
}

// The lock keys as X11 reports them in the event's state: Lock is Caps
// Lock, Mod2 is Num Lock on every usual keyboard map. The state is the one
// before the event, so the press of a lock key turns its own bit over.
// Other platforms say nothing here, and the player counts the presses.
void addLockStates(const QKeyEvent& event, swf::input::KeyEvent& key)
{
    static const bool x11 = QGuiApplication::platformName() == QLatin1String("xcb");
    if (!x11 || event.type() != QEvent::KeyPress)
        return;
    constexpr quint32 lockMask = 1u << 1;
    constexpr quint32 mod2Mask = 1u << 4;
    const quint32 state = event.nativeModifiers();
    bool caps = state & lockMask;
    bool num = state & mod2Mask;
    if (key.code == K::CapsLock)
        caps = !caps;
    if (key.code == K::NumLock)
        num = !num;
    using swf::input::LockState;
    key.capsLock = caps ? LockState::On : LockState::Off;
    key.numLock = num ? LockState::On : LockState::Off;
}

}

std::optional<swf::input::KeyEvent> movieKey(const QKeyEvent& event)
{
    auto code = codeOf(event.key());
    if (!code)
        return std::nullopt;
    swf::input::KeyEvent key;
    key.code = *code;
    QString text = event.text();
    if (text.size() == 1 || (text.size() == 2 && text.at(0).isHighSurrogate()))
        key.character = text.toUcs4().value(0);
    if (key.code == K::Enter)
        key.character = 13;
    std::uint8_t modifiers = 0;
    if (event.modifiers() & Qt::ShiftModifier || event.key() == Qt::Key_Backtab)
        modifiers |= swf::input::ShiftModifier;
    if (event.modifiers() & Qt::ControlModifier)
        modifiers |= swf::input::ControlModifier;
    if (event.modifiers() & Qt::AltModifier)
        modifiers |= swf::input::AltModifier;
    key.modifiers = modifiers;
    addLockStates(event, key);
    return key;
}

}
