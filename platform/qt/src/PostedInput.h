#pragma once
// The input events that PostMessageW queues. They are their own classes so that
// the message hook can tell a posted message from an event the program sends
// directly to a widget.

#include <QKeyEvent>
#include <QMouseEvent>

namespace velmora::platform {

class PostedMouseEvent final : public QMouseEvent {
public:
    using QMouseEvent::QMouseEvent;
};

class PostedKeyEvent final : public QKeyEvent {
public:
    using QKeyEvent::QKeyEvent;
};

// A monotonic millisecond clock for the time of messages that carry none.
std::uint32_t MessageClock();

}
