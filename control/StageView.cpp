#include "StageView.h"

#include "KeyCodes.h"

#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

namespace velmora::control {

namespace {

std::optional<swf::input::MouseButton> movieButton(Qt::MouseButton button)
{
    switch (button) {
    case Qt::LeftButton: return swf::input::MouseButton::Left;
    case Qt::RightButton: return swf::input::MouseButton::Right;
    case Qt::MiddleButton: return swf::input::MouseButton::Middle;
    default: return std::nullopt;
    }
}

}

StageView::StageView(StageSource* source)
    : m_source(source)
{
    // Every pixel is painted in paintEvent; Qt need not clear first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Text fields take text from the desktop's input methods.
    setAttribute(Qt::WA_InputMethodEnabled);
    setFocusPolicy(Qt::ClickFocus);
    // Buttons light up under the mouse without a press.
    setMouseTracking(true);
    setMinimumSize(1, 1);
}

QRectF StageView::letterbox(const QSizeF& stage, const QSizeF& window)
{
    if (stage.width() <= 0 || stage.height() <= 0 || window.width() <= 0 || window.height() <= 0)
        return {};
    qreal scale = std::min(window.width() / stage.width(), window.height() / stage.height());
    QSizeF size(stage.width() * scale, stage.height() * scale);
    return QRectF(QPointF((window.width() - size.width()) / 2, (window.height() - size.height()) / 2), size);
}

QPointF StageView::toStage(const QPointF& window, const QSizeF& stage, const QSizeF& windowSize)
{
    QRectF box = letterbox(stage, windowSize);
    if (box.isEmpty())
        return {};
    return QPointF((window.x() - box.left()) * stage.width() / box.width(),
        (window.y() - box.top()) * stage.height() / box.height());
}

void StageView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    if (!m_source) {
        painter.fillRect(rect(), Qt::black);
        return;
    }
    const QColor background = m_source->stageBackground();
    painter.fillRect(rect(), background);
    if (const StageNotice* notice = m_source->stageNotice()) {
        paintStageNotice(painter, QRectF(rect()), background, *notice);
        return;
    }
    QSizeF stageSize = m_source->stageSize();
    QRectF stage = letterbox(stageSize, QSizeF(size()));
    if (stage.isEmpty())
        return;
    painter.save();
    painter.setClipRect(stage);
    // The movie's picture holds the focus rectangle too.
    m_source->paintStage(painter, stage, devicePixelRatioF());
    painter.restore();
    // Input that waited for a picture being drawn may have moved the
    // pointer onto a button since the last event.
    showCursor();
}

bool StageView::mouseAt(const QPointF& window)
{
    LoadedMovie* loaded = movie();
    if (!loaded)
        return false;
    loaded->mouseMove(toStage(window, m_source->stageSize(), QSizeF(size())));
    return true;
}

void StageView::showCursor()
{
    LoadedMovie* loaded = movie();
    auto shape = loaded ? loaded->cursor() : std::optional(swf::input::Cursor::Arrow);
    if (m_shownCursor && *m_shownCursor == shape)
        return;
    m_shownCursor = shape;
    if (!shape)
        setCursor(Qt::BlankCursor);
    else if (*shape == swf::input::Cursor::Hand)
        setCursor(Qt::PointingHandCursor);
    else if (*shape == swf::input::Cursor::IBeam)
        setCursor(Qt::IBeamCursor);
    else
        unsetCursor();
}

void StageView::mousePressEvent(QMouseEvent* event)
{
    // A click gives the stage the keyboard focus. (The host posts one right
    // after loading the video player movie for that.)
    setFocus(Qt::MouseFocusReason);
    event->accept();
    auto button = movieButton(event->button());
    if (!button || !mouseAt(event->position()))
        return;
    movie()->mouseButton(*button, true);
    showCursor();
}

void StageView::mouseReleaseEvent(QMouseEvent* event)
{
    event->accept();
    auto button = movieButton(event->button());
    if (!button || !mouseAt(event->position()))
        return;
    movie()->mouseButton(*button, false);
    showCursor();
}

void StageView::mouseMoveEvent(QMouseEvent* event)
{
    event->accept();
    if (mouseAt(event->position()))
        showCursor();
}

void StageView::wheelEvent(QWheelEvent* event)
{
    event->accept();
    // One notch is 120 eighths of a degree, and three lines.
    int lines = event->angleDelta().y() * 3 / 120;
    if (LoadedMovie* loaded = movie(); loaded && lines != 0)
        loaded->mouseWheel(lines);
}

// Tab and Shift+Tab move the focus inside the movie, not between widgets.
bool StageView::event(QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) {
            keyPressEvent(key);
            return true;
        }
    }
    return QWidget::event(event);
}

void StageView::key(QKeyEvent* event, bool down)
{
    LoadedMovie* loaded = movie();
    if (!loaded) {
        event->ignore();
        return;
    }
    event->accept();
    if (auto key = movieKey(*event))
        loaded->key(*key, down);
    // The characters a key types go to the focused text field as well.
    QString text = event->text();
    if (down && !text.isEmpty() && !text.at(0).isNull() && text.at(0).isPrint())
        loaded->text(text.toStdU32String());
    showCursor();
}

// The player's own shortcuts (menu keys, full screen's Esc) are taken by the
// window before the key gets here; every other key goes to the movie.
void StageView::keyPressEvent(QKeyEvent* event) { key(event, true); }

void StageView::keyReleaseEvent(QKeyEvent* event)
{
    if (event->isAutoRepeat()) {
        event->accept();
        return;
    }
    key(event, false);
}

void StageView::inputMethodEvent(QInputMethodEvent* event)
{
    LoadedMovie* loaded = movie();
    if (!loaded) {
        event->ignore();
        return;
    }
    event->accept();
    if (!event->commitString().isEmpty())
        loaded->text(event->commitString().toStdU32String());
    swf::input::Composition composition;
    composition.text = event->preeditString().toStdU32String();
    for (const auto& attribute : event->attributes())
        if (attribute.type == QInputMethodEvent::Cursor)
            composition.cursor = static_cast<std::size_t>(std::max(0, attribute.start));
    loaded->composition(composition);
}

QVariant StageView::inputMethodQuery(Qt::InputMethodQuery query) const
{
    // The input method's window goes below the focus rectangle's place, or
    // at the stage's top-left corner.
    if (query == Qt::ImCursorRectangle)
        return QRect(0, 0, 1, 16);
    return QWidget::inputMethodQuery(query);
}

void StageView::focusInEvent(QFocusEvent* event)
{
    QWidget::focusInEvent(event);
    if (LoadedMovie* loaded = movie())
        loaded->stageFocus(true);
}

void StageView::focusOutEvent(QFocusEvent* event)
{
    QWidget::focusOutEvent(event);
    if (LoadedMovie* loaded = movie())
        loaded->stageFocus(false);
}

}
