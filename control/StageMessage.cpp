/*
 * Supplies the wording of each stage message and lays it out in a given rectangle.
 * paintStageNotice measures before it draws: the headline's size is settled first, the detail
 * line's size and the gap derive from it, and their total height gives the vertical position. The
 * background is used to choose a readable text colour and is not painted here.
 */
#include "StageMessage.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QRectF>

#include <algorithm>
#include <cmath>

namespace velmora::control {

namespace {

// Below this a Chinese character is no longer readable on a screen.
constexpr qreal kMinHeadlinePixels = 12;
constexpr qreal kMaxHeadlinePixels = 44;
constexpr qreal kMinDetailPixels = 10;

QFont messageFont(qreal pixels, QFont::Weight weight)
{
    QFont font;
    // The interface's own typeface first; the system fills in any gap.
    font.setFamilies({ QStringLiteral("Noto Sans CJK TC"), QStringLiteral("AR PL UMing TW"), QStringLiteral("PMingLiU"),
        QStringLiteral("新細明體") });
    // Qt takes whole pixel sizes above zero, so 24.2 becomes 24 and nothing goes below 1.
    font.setPixelSize(std::max(1, static_cast<int>(std::lround(pixels))));
    font.setWeight(weight);
    return font;
}

QColor textColourOn(const QColor& background)
{
    // Light text on dark stages (the usual black), dark text on light ones.
    return background.lightnessF() < 0.5 ? QColor(235, 235, 235) : QColor(30, 30, 30);
}

}

QString stageMessageText(StageMessage kind)
{
    // With no default case, a compiler can warn when a new kind has no text. A value outside the
    // enum gives an empty string.
    switch (kind) {
    case StageMessage::FileNotFound:
        return QStringLiteral("找不到檔案");
    case StageMessage::Unreadable:
        return QStringLiteral("無法讀取檔案");
    case StageMessage::NotAMovie:
        return QStringLiteral("這不是 Flash 動畫或視訊檔案");
    case StageMessage::Damaged:
        return QStringLiteral("檔案已損毀，無法播放");
    case StageMessage::NotSupported:
        return QStringLiteral("尚不支援這種 Flash 動畫或視訊");
    case StageMessage::TooLarge:
        return QStringLiteral("檔案太大，無法播放");
    case StageMessage::OutOfMemory:
        return QStringLiteral("記憶體不足，無法播放");
    }
    return {};
}

void paintStageNotice(QPainter& painter, const QRectF& area, const QColor& background, const StageNotice& notice)
{
    if (area.width() < 1 || area.height() < 1)
        return;
    // Six hundredths of the shorter side, at least 4: a 640 by 480 area gets 28.8 on each side and
    // leaves 582.4 for text.
    const qreal margin = std::max<qreal>(4, std::min(area.width(), area.height()) * 0.06);
    const qreal width = std::max<qreal>(1, area.width() - 2 * margin);
    const QString headline = stageMessageText(notice.kind);

    // The headline takes about a ninth of the height, shrunk until it fits
    // the width; at the minimum size it wraps instead.
    qreal size = std::clamp(area.height() / 9, kMinHeadlinePixels, kMaxHeadlinePixels);
    QFont headlineFont = messageFont(size, QFont::Bold);
    // Shrinks a pixel at a time. The max makes the last step land on the minimum exactly, which
    // ends the loop even if the headline is still too wide.
    while (size > kMinHeadlinePixels && QFontMetricsF(headlineFont).horizontalAdvance(headline) > width) {
        size = std::max(kMinHeadlinePixels, size - 1);
        headlineFont = messageFont(size, QFont::Bold);
    }
    // Chinese text has no spaces to break at, so a line may break between any two characters.
    // Measuring and drawing must share these flags, or the box would not match the text.
    const int wrap = Qt::AlignHCenter | Qt::AlignTop | Qt::TextWrapAnywhere;
    // The huge height leaves the width as the one constraint, so the result tells how tall the
    // wrapped headline is.
    QRectF headlineBox = QFontMetricsF(headlineFont).boundingRect(QRectF(0, 0, width, 1e6), wrap, headline);

    // A 44 pixel headline gives 24.2; a 12 pixel one would give 6.6 and is raised to 10.
    const QFont detailFont = messageFont(std::max(kMinDetailPixels, size * 0.55), QFont::Normal);
    const QFontMetricsF detailMetrics(detailFont);
    const QString detail = detailMetrics.elidedText(notice.detail, Qt::ElideMiddle, width);
    const qreal gap = detail.isEmpty() ? 0 : size * 0.6;
    const qreal detailHeight = detail.isEmpty() ? 0 : detailMetrics.height();

    const qreal total = headlineBox.height() + gap + detailHeight;
    // Text taller than the area starts at its top edge, so the headline's beginning stays in view
    // and the overflow is at the bottom.
    const qreal top = area.top() + std::max<qreal>(0, (area.height() - total) / 2);
    const QColor colour = textColourOn(background);

    // Paired with the restore below, so the caller gets back its own pen, font and hints.
    painter.save();
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setPen(colour);
    painter.setFont(headlineFont);
    painter.drawText(QRectF(area.left() + margin, top, width, headlineBox.height()), wrap, headline);
    if (!detail.isEmpty()) {
        QColor dimmer = colour;
        dimmer.setAlphaF(0.75);
        painter.setPen(dimmer);
        painter.setFont(detailFont);
        painter.drawText(QRectF(area.left() + margin, top + headlineBox.height() + gap, width, detailHeight),
            Qt::AlignHCenter | Qt::AlignTop | Qt::TextSingleLine, detail);
    }
    painter.restore();
}

}
