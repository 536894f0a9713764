/*
 * Specialises the track bar with left button handlers that receive a Windows-style mouse message.
 * The base class calls one hook before the slider handles an event and one after it, so the press
 * handler still sees the old position and the release handler runs once the slider and its change
 * notices are done.
 */
#include <velmora/ui/TbarB.h>

#include <velmora/ui/Application.h>

#include <QMouseEvent>

namespace velmora::ui {

namespace {

// Held buttons come from the event's state after the change, so a left press carries MK_LBUTTON
// but a left release does not. Coordinates are relative to the widget and rounded to whole pixels.
TWMMouse MouseMessage(const QMouseEvent& event)
{
    TWMMouse message;
    const Qt::MouseButtons buttons = event.buttons();
    const Qt::KeyboardModifiers modifiers = event.modifiers();
    if (buttons & Qt::LeftButton)
        message.keys |= MK_LBUTTON;
    if (buttons & Qt::RightButton)
        message.keys |= MK_RBUTTON;
    if (modifiers & Qt::ShiftModifier)
        message.keys |= MK_SHIFT;
    if (modifiers & Qt::ControlModifier)
        message.keys |= MK_CONTROL;
    if (buttons & Qt::MiddleButton)
        message.keys |= MK_MBUTTON;
    const QPoint at = event.position().toPoint();
    message.x = at.x();
    message.y = at.y();
    return message;
}

bool IsLeft(QEvent* event, QEvent::Type type)
{
    // The type is tested first, so the cast is reached only for the mouse event types the callers
    // ask about.
    return event->type() == type && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton;
}

}

TMbar::TMbar(QWidget* owner)
    : TTrackBar(owner, QStringLiteral("FPosBar"))
{
    // Frequency 1, line and page size 1, range 0 to 100 at 0, no ticks
    // drawn, 500 x 27 at (-3, 356) until the owner places it.
    setGeometry(-3, 356, 500, 27);
    SetFrequency(1);
    SetLineSize(1);
    SetMax(100);
    SetMin(0);
    SetPageSize(1);
    SetPosition(0);
    setTickPosition(QSlider::NoTicks);
    setFocusPolicy(Qt::StrongFocus);
    setVisible(true);
}

void TMbar::BeforeOwnHandling(QEvent* event)
{
    // A double click is a second press for the bar.
    if ((IsLeft(event, QEvent::MouseButtonPress) || IsLeft(event, QEvent::MouseButtonDblClick)) && OnLButtonDown) {
        const TWMMouse message = MouseMessage(*static_cast<QMouseEvent*>(event));
        Guarded([&] { OnLButtonDown(this, message); });
    }
}

void TMbar::AfterOwnHandling(QEvent* event)
{
    if (IsLeft(event, QEvent::MouseButtonRelease) && OnLButtonUp) {
        const TWMMouse message = MouseMessage(*static_cast<QMouseEvent*>(event));
        Guarded([&] { OnLButtonUp(this, message); });
    }
}

}
