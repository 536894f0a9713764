#pragma once
// What the control draws on its stage when it has nothing to play: a short
// message in the player's interface language (Traditional Chinese), centred
// in the window and sized to it, with the file's name below.
//
// Anything in the control that finds it cannot show a movie says so through
// MovieHost::showStageMessage with one of these kinds; the host program is
// never asked to do anything, so the player stays usable and the next Open
// simply replaces the message.

#include <QColor>
#include <QString>

#include <cstdint>
#include <optional>

class QPainter;
class QRectF;

namespace velmora::control {

enum class StageMessage : std::uint8_t {
    FileNotFound, // no file of that name (a typed name, a pattern, a file moved away)
    Unreadable,   // the file is there but cannot be read (permissions, I/O error)
    NotAMovie,    // neither a SWF movie nor an FLV video
    Damaged,      // the right kind of file, cut short or broken inside
    NotSupported, // a kind of movie or video this player cannot play yet
    TooLarge,     // over the size the player reads
    OutOfMemory,  // the movie needs more memory than the player gives it
};

struct StageNotice {
    StageMessage kind;
    // Shown on a second, smaller line: usually the file's name.
    QString detail;
};

// The message's headline, e.g. "找不到檔案".
QString stageMessageText(StageMessage kind);

// Draws the notice centred in `area` over a filled `background`: the headline
// as large as fits (never below a legible minimum, wrapping when the window
// is very narrow) and the detail line below it, elided in the middle.
void paintStageNotice(QPainter& painter, const QRectF& area, const QColor& background, const StageNotice& notice);

}
