/*
 * Emulates the Win32 window style words on top of Qt widgets. Writes keep the style in a dynamic
 * property of the widget, without its visible, maximized and minimized bits, and turn the caption
 * bits into a framed or frameless window. Reads start from the stored bits and take the live ones
 * from the widget itself, so a change made through Qt shows up as well.
 */
#include <velmora/platform/WindowStyle.h>

#include <QVariant>
#include <QWidget>

namespace velmora::platform {

namespace {

// The style bits a window holds besides its live state, kept on the widget.
constexpr const char* kStyleProperty = "_velmora_window_style";
constexpr const char* kExStyleProperty = "_velmora_window_exstyle";
constexpr std::uint32_t kStateBits = WS_VISIBLE | WS_MAXIMIZE | WS_MINIMIZE;

std::uint32_t StoredStyle(const QWidget* window)
{
    QVariant stored = window->property(kStyleProperty);
    // An invalid variant means that no style was ever set, which is not the same as a stored 0.
    if (stored.isValid())
        return stored.toUInt();
    return window->isWindow() ? WS_OVERLAPPEDWINDOW : WS_CHILD;
}

std::uint32_t LiveStyle(const QWidget* window)
{
    std::uint32_t style = StoredStyle(window) & ~kStateBits;
    if (window->isWindow()) {
        style &= ~WS_CAPTION;
        if (!window->windowFlags().testFlag(Qt::FramelessWindowHint))
            style |= WS_CAPTION;
        if (window->isMaximized())
            style |= WS_MAXIMIZE;
        if (window->isMinimized())
            style |= WS_MINIMIZE;
    }
    if (window->isVisible())
        style |= WS_VISIBLE;
    return style;
}

void SetFramed(QWidget* window, bool framed)
{
    bool frameless = window->windowFlags().testFlag(Qt::FramelessWindowHint);
    // Setting the flag hides a shown window, so leave early when the frame is already as asked.
    if (frameless == !framed)
        return;
    // Changing the window flags hides a shown window; show it again first and
    // then give it back its state, as a hidden window ignores state changes.
    bool wasVisible = window->isVisible();
    Qt::WindowStates state = window->windowState();
    window->setWindowFlag(Qt::FramelessWindowHint, !framed);
    if (wasVisible) {
        window->show();
        if (window->windowState() != state)
            window->setWindowState(state);
    }
}

}

std::uint32_t GetWindowLongW(QWidget* window, int index)
{
    if (!window)
        return 0;
    if (index == GWL_STYLE)
        return LiveStyle(window);
    if (index == GWL_EXSTYLE)
        return window->property(kExStyleProperty).toUInt();
    return 0;
}

std::uint32_t SetWindowLongW(QWidget* window, int index, std::uint32_t value)
{
    if (!window)
        return 0;
    // Read before the property changes, because the caller gets the old style back.
    std::uint32_t previous = GetWindowLongW(window, index);
    if (index == GWL_EXSTYLE) {
        window->setProperty(kExStyleProperty, QVariant::fromValue(value));
        return previous;
    }
    if (index != GWL_STYLE)
        return 0;
    window->setProperty(kStyleProperty, QVariant::fromValue(value & ~kStateBits));
    // WS_CAPTION is made of two bits, so a value with just one of them gives a frameless window.
    if (window->isWindow())
        SetFramed(window, (value & WS_CAPTION) == WS_CAPTION);
    return previous;
}

}
