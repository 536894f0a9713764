#include "StageView.h"

#include <QMouseEvent>
#include <QPainter>

namespace velmora::control {

StageView::StageView(StageSource* source)
    : m_source(source)
{
    // Every pixel is painted in paintEvent; Qt need not clear first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::ClickFocus);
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
    QRectF stage = letterbox(m_source->stageSize(), QSizeF(size()));
    if (stage.isEmpty())
        return;
    painter.save();
    painter.setClipRect(stage);
    m_source->paintStage(painter, stage, devicePixelRatioF());
    painter.restore();
}

void StageView::mousePressEvent(QMouseEvent* event)
{
    // A click (the host posts one right after loading the video player
    // movie) only gives the control the keyboard focus.
    setFocus(Qt::MouseFocusReason);
    event->accept();
}

}
