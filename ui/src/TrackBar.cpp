/*
 * A slider that reports user input through OnChange by counting scroll steps rather than value
 * changes. Slider actions raise a counter while QSlider handles an event; the event override then
 * adds closing steps for a release and calls the handler once per step. Changes made in code
 * bypass that counter and notify from the setters instead.
 */
#include <velmora/ui/TrackBar.h>

#include <velmora/ui/Application.h>

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QProxyStyle>

#include <algorithm>

namespace velmora::ui {

namespace {

// A click on the track beside the thumb moves the bar one page toward the
// click, whatever the desktop's style prefers (some jump to the click).
class TrackBarStyle final : public QProxyStyle {
public:
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
        QStyleHintReturn* returnData) const override
    {
        if (hint == SH_Slider_AbsoluteSetButtons)
            return Qt::NoButton;
        if (hint == SH_Slider_PageSetButtons)
            return Qt::LeftButton;
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

QStyle* SharedTrackBarStyle()
{
    // The one style is shared by all bars and owned by the application, since setStyle takes no
    // ownership. QPointer turns null when the style is destroyed, so a later call builds a new
    // one.
    static QPointer<TrackBarStyle> style;
    if (!style) {
        style = new TrackBarStyle;
        style->setParent(qApp);
    }
    return style;
}

}

TTrackBar::TTrackBar(QWidget* owner, const QString& name)
    : QSlider(Qt::Horizontal, owner)
{
    setObjectName(name);
    setStyle(SharedTrackBarStyle());
    // Every action the slider takes on input is one scroll step.
    connect(this, &QAbstractSlider::actionTriggered, this, [this](int) { ++m_steps; });
}

void TTrackBar::SetPosition(int position, ChangeNotice notice)
{
    position = std::clamp(position, minimum(), std::max(minimum(), maximum()));
    // An unchanged position raises no notice, even when the caller asks for one.
    if (position == value())
        return;
    setValue(position);
    if (notice == ChangeNotice::Raise)
        Changed();
}

void TTrackBar::SetMax(int newMaximum)
{
    // A maximum below the minimum is ignored, because QSlider would otherwise drag the minimum
    // along.
    if (newMaximum < minimum())
        return;
    const int before = value();
    setMaximum(newMaximum);
    // Shrinking the range can move the value: at 80, a new maximum of 50 leaves 50 and gives one
    // notice.
    if (value() != before)
        Changed();
}

void TTrackBar::SetMin(int newMinimum)
{
    if (newMinimum > maximum())
        return;
    const int before = value();
    setMinimum(newMinimum);
    if (value() != before)
        Changed();
}

void TTrackBar::Changed()
{
    if (OnChange)
        OnChange(this);
}

int TTrackBar::ClosingSteps(QEvent* event, bool thumbWasDown)
{
    switch (event->type()) {
    case QEvent::MouseButtonRelease:
        if (static_cast<QMouseEvent*>(event)->button() != Qt::LeftButton || !m_pressed)
            return 0;
        m_pressed = false;
        // A drag closes with the thumb's final place and the end; a click
        // beside the thumb with the end only.
        return thumbWasDown ? 2 : 1;
    case QEvent::KeyRelease: {
        auto* key = static_cast<QKeyEvent*>(event);
        // Auto-repeat sends releases while the key is still held; only the real one closes the
        // scroll.
        if (key->isAutoRepeat())
            return 0;
        switch (key->key()) {
        case Qt::Key_Left:
        case Qt::Key_Right:
        case Qt::Key_Up:
        case Qt::Key_Down:
        case Qt::Key_PageUp:
        case Qt::Key_PageDown:
        case Qt::Key_Home:
        case Qt::Key_End:
            return 1;
        default:
            return 0;
        }
    }
    default:
        return 0;
    }
}

bool TTrackBar::event(QEvent* event)
{
    BeforeOwnHandling(event);
    // Read before QSlider sees the event, because handling the release lifts the thumb and the
    // answer would be lost.
    const bool thumbWasDown = isSliderDown();
    const int stepsBefore = m_steps;
    const bool handled = QSlider::event(event);
    // The signal fires before the slider's value is updated, so steps are only counted there and
    // reported from here, when the value is settled. A click beside the thumb gives one notice for
    // the page step and one more on release.
    int steps = m_steps - stepsBefore;
    const auto type = event->type();
    // Remembers an accepted left press, so that a release without one adds no closing step.
    if ((type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick)
        && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton && isEnabled())
        m_pressed = true;
    steps += ClosingSteps(event, thumbWasDown);
    for (int i = 0; i < steps; ++i)
        Guarded([this] { Changed(); });
    AfterOwnHandling(event);
    return handled;
}

}
