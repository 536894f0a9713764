/*
 * Paints a tool bar band and its separators as etched lines, each a dark and a light line side by
 * side. Colours are read from the palette on every paint, so a palette change shows at the next
 * repaint.
 */
#include <velmora/ui/ToolBar.h>

#include <QPainter>

namespace velmora::ui {

TCoolBar::TCoolBar(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("CoolBar"));
}

void TCoolBar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QColor light = palette().color(QPalette::Light);
    const QColor dark = palette().color(QPalette::Mid);
    // The band's etched top edge and its gripper.
    painter.setPen(dark);
    painter.drawLine(0, 0, width() - 1, 0);
    painter.setPen(light);
    painter.drawLine(0, 1, width() - 1, 1);
    for (int x : { 3, 6 }) {
        painter.setPen(light);
        painter.drawLine(x, 5, x, height() - 5);
        painter.setPen(dark);
        painter.drawLine(x + 1, 5, x + 1, height() - 5);
    }
}

TToolSeparator::TToolSeparator(QWidget* toolBar, const QString& name, int left)
    : QWidget(toolBar)
{
    setObjectName(name);
    setGeometry(left, 0, 8, 31);
}

void TToolSeparator::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::Mid));
    // At the height of 31 set above, the line runs from 4 to 26 and leaves four free rows at
    // either end.
    painter.drawLine(3, 4, 3, height() - 5);
    painter.setPen(palette().color(QPalette::Light));
    painter.drawLine(4, 4, 4, height() - 5);
}

}
