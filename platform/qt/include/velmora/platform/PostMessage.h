#pragma once
// Queuing a window message for a widget. The message is delivered later, when
// the event loop next runs, never during the call. Mouse messages become mouse
// events at the position in lParam (x in the low, y in the high 16 bits, both
// signed) with the buttons and modifiers of wParam's MK_ flags; key messages
// become key events of the virtual key in wParam. Any other message arrives as
// a PostedMessageEvent, which the widget may handle in its event().
//
// Every posted message is also presented to the message hook, as a queued
// message is.

#include <QEvent>

#include <cstdint>

class QWidget;

namespace velmora::platform {

class PostedMessageEvent final : public QEvent {
public:
    PostedMessageEvent(std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam);

    // The event type, registered with Qt once per run.
    static QEvent::Type eventType();

    std::uint32_t message() const { return m_message; }
    std::uintptr_t wParam() const { return m_wParam; }
    std::intptr_t lParam() const { return m_lParam; }

private:
    std::uint32_t m_message;
    std::uintptr_t m_wParam;
    std::intptr_t m_lParam;
};

// Queues the message for `window`. False when there is no window or no
// application object; otherwise true (the queue always takes it).
bool PostMessageW(QWidget* window, std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam);

}
