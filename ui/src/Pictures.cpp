/*
 * Paints the tool button pictures and the program icon with QPainter. Tool pictures use logical
 * coordinates on a pixmap that carries its device pixel ratio, while the program icon is laid out
 * on a 64-unit grid and scaled to the wanted pixel size. The icon builders draw each resolution
 * afresh instead of stretching one bitmap, and the arrow shapes share one triangle helper.
 */
#include <velmora/ui/Pictures.h>

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace velmora::ui {

namespace {

const QColor kInk(0x2b, 0x4a, 0x7a);
const QColor kAccent(0x2f, 0x9e, 0x44);
const QColor kStopRed(0xc0, 0x39, 0x2b);
const QColor kFolder(0xe8, 0xb3, 0x3c);

// The flat side takes the full height and the tip sits at half height on the opposite edge: (7, 4,
// 12, 16, true) gives the corners (7, 4), (19, 12) and (7, 20).
QPolygonF Triangle(qreal left, qreal top, qreal width, qreal height, bool pointsRight)
{
    if (pointsRight)
        return QPolygonF({ QPointF(left, top), QPointF(left + width, top + height / 2), QPointF(left, top + height) });
    return QPolygonF({ QPointF(left + width, top), QPointF(left, top + height / 2), QPointF(left + width, top + height) });
}

void DrawOpen(QPainter& p)
{
    // A folder with a lifted flap.
    QPainterPath back;
    // Half coordinates centre the 1-unit outline on a pixel row or column at ratio 1, which keeps
    // the straight edges crisp under antialiasing.
    back.moveTo(2.5, 6.5);
    back.lineTo(9.5, 6.5);
    back.lineTo(11.5, 8.5);
    back.lineTo(20.5, 8.5);
    back.lineTo(20.5, 19.5);
    back.lineTo(2.5, 19.5);
    back.closeSubpath();
    p.setPen(QPen(kFolder.darker(150), 1));
    p.setBrush(kFolder.darker(115));
    p.drawPath(back);
    QPainterPath flap;
    flap.moveTo(5.5, 11.5);
    flap.lineTo(22.5, 11.5);
    flap.lineTo(19.5, 19.5);
    flap.lineTo(2.5, 19.5);
    flap.closeSubpath();
    // The flap comes after the back so that it covers its lower part; the outline pen stays in
    // force.
    p.setBrush(kFolder);
    p.drawPath(flap);
}

void DrawFullScreen(QPainter& p)
{
    p.setPen(QPen(kInk, 1));
    p.setBrush(QColor(0xdd, 0xe6, 0xf3));
    p.drawRect(QRectF(3.5, 5.5, 17, 13));
    p.setPen(QPen(kInk, 2, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
    p.setBrush(Qt::NoBrush);
    const qreal l = 6, t = 8, r = 18, b = 16, k = 3;
    p.drawPolyline(QPolygonF({ QPointF(l, t + k), QPointF(l, t), QPointF(l + k, t) }));
    p.drawPolyline(QPolygonF({ QPointF(r - k, t), QPointF(r, t), QPointF(r, t + k) }));
    p.drawPolyline(QPolygonF({ QPointF(l, b - k), QPointF(l, b), QPointF(l + k, b) }));
    p.drawPolyline(QPolygonF({ QPointF(r - k, b), QPointF(r, b), QPointF(r, b - k) }));
}

}

QPixmap DrawToolPicture(ToolPicture picture, qreal devicePixelRatio)
{
    const int side = qRound(kToolPictureSize * devicePixelRatio);
    QPixmap pixmap(side, side);
    // Must come before the painter is used: at ratio 2 the pixmap has twice the pixels per side,
    // yet the coordinates below stay the same.
    pixmap.setDevicePixelRatio(devicePixelRatio);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    switch (picture) {
    case ToolPicture::Open:
        DrawOpen(p);
        break;
    case ToolPicture::Play:
        p.setBrush(kAccent);
        p.drawPolygon(Triangle(7, 4, 12, 16, true));
        break;
    case ToolPicture::Pause:
        p.setBrush(kInk);
        p.drawRoundedRect(QRectF(6, 5, 4.5, 14), 1, 1);
        p.drawRoundedRect(QRectF(13.5, 5, 4.5, 14), 1, 1);
        break;
    case ToolPicture::Stop:
        p.setBrush(kStopRed);
        p.drawRoundedRect(QRectF(6, 6, 12, 12), 1.5, 1.5);
        break;
    case ToolPicture::FastBack:
        p.setBrush(kInk);
        p.drawPolygon(Triangle(2, 6, 10, 12, false));
        // Starts at 11 while the first arrow ends at 12, so the two overlap by one unit and read
        // as one sign.
        p.drawPolygon(Triangle(11, 6, 10, 12, false));
        break;
    case ToolPicture::FastPlay:
        p.setBrush(kInk);
        p.drawPolygon(Triangle(3, 6, 10, 12, true));
        p.drawPolygon(Triangle(12, 6, 10, 12, true));
        break;
    case ToolPicture::FullScreen:
        DrawFullScreen(p);
        break;
    }
    return pixmap;
}

QList<QIcon> ToolPictureList()
{
    QList<QIcon> list;
    for (int i = 0; i < kToolPictureCount; ++i) {
        QIcon icon;
        // The list index is the enumerator's number, so callers can look icons up by it only while
        // the values run from 0 without gaps. A value with no case in the switch yields a fully
        // transparent picture.
        icon.addPixmap(DrawToolPicture(static_cast<ToolPicture>(i), 1.0));
        icon.addPixmap(DrawToolPicture(static_cast<ToolPicture>(i), 2.0));
        list.push_back(icon);
    }
    return list;
}

QPixmap DrawProgramIcon(int size)
{
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    // The divisor must be floating point: 16 / 64.0 is 0.25, whereas integer division would give 0
    // for every size below 64.
    p.scale(size / 64.0, size / 64.0);
    // A rounded film frame with perforations and a play mark.
    QLinearGradient fill(0, 4, 0, 60);
    fill.setColorAt(0, QColor(0x3d, 0x6d, 0xb5));
    fill.setColorAt(1, QColor(0x1f, 0x3b, 0x6b));
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawRoundedRect(QRectF(4, 8, 56, 48), 8, 8);
    p.setBrush(QColor(255, 255, 255, 200));
    for (int i = 0; i < 6; ++i) {
        // The sixth hole starts at 9 + 5 * 8.2 = 50 and ends at 54.5, inside the frame's right
        // edge at 60.
        p.drawRoundedRect(QRectF(9 + i * 8.2, 11, 4.5, 4), 1, 1);
        p.drawRoundedRect(QRectF(9 + i * 8.2, 49, 4.5, 4), 1, 1);
    }
    p.setBrush(QColor(0xff, 0xc8, 0x3d));
    p.drawPolygon(Triangle(25, 20, 18, 24, true));
    return pixmap;
}

QIcon ProgramIcon()
{
    QIcon icon;
    for (int size : { 16, 24, 32, 48, 64, 128, 256 })
        icon.addPixmap(DrawProgramIcon(size));
    return icon;
}

}
