#pragma once
// The control's window. It fills itself with the background colour and lets
// the loaded movie paint into the stage's place: the stage scaled to fit the
// window with its aspect kept, centred, the bands beside it in the background
// colour. The movie paints at the window's device resolution each time, so
// vector content stays sharp at any window size. A stage message, when there
// is one, takes the whole window instead.

#include "StageMessage.h"

#include "LoadedMovie.h"

#include <QColor>
#include <QRectF>
#include <QSizeF>
#include <QWidget>

namespace velmora::control {

class StageSource {
public:
    virtual QColor stageBackground() const = 0;
    // Empty when nothing is loaded.
    virtual QSizeF stageSize() const = 0;
    virtual void paintStage(QPainter& painter, const QRectF& stage, qreal devicePixelRatio) = 0;
    // A message shown in place of the stage, or null.
    virtual const StageNotice* stageNotice() const = 0;
    // Where the user's input goes; null when nothing is loaded.
    virtual LoadedMovie* stageMovie() = 0;

protected:
    ~StageSource() = default;
};

class StageView final : public QWidget {
    Q_OBJECT
public:
    explicit StageView(StageSource* source);

    // The control calls this before it goes away.
    void detachSource() { m_source = nullptr; }

    // Where a stage of `stage` size lands in a window of `window` size.
    static QRectF letterbox(const QSizeF& stage, const QSizeF& window);

    // From the window's coordinates to the stage's pixels: the inverse of
    // the letterbox that draws it.
    static QPointF toStage(const QPointF& window, const QSizeF& stage, const QSizeF& windowSize);

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    LoadedMovie* movie() const { return m_source ? m_source->stageMovie() : nullptr; }
    bool mouseAt(const QPointF& window);
    void showCursor();
    void key(QKeyEvent* event, bool down);

    StageSource* m_source;
    // The pointer last set, so that a repaint sets it only when it changes.
    std::optional<std::optional<swf::input::Cursor>> m_shownCursor;
};

}
