#pragma once
// Qt's keys as movies see them: key codes and the character typed.

#include <velmora/swf/input/InputEvents.h>

#include <optional>

class QKeyEvent;

namespace velmora::control {

// Nothing for keys that no movie key code names.
std::optional<swf::input::KeyEvent> movieKey(const QKeyEvent&);

}
