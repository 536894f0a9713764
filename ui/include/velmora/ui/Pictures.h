#pragma once
// The tool bar's pictures and the program's icon, drawn in code so that they
// stay sharp at any scale and need no image format plugin.

#include <QIcon>
#include <QList>
#include <QPixmap>

namespace velmora::ui {

enum class ToolPicture { Open = 0, Play, Pause, Stop, FastBack, FastPlay, FullScreen };
inline constexpr int kToolPictureCount = 7;
inline constexpr int kToolPictureSize = 24;

// One 24 x 24 picture at the given device pixel ratio.
QPixmap DrawToolPicture(ToolPicture picture, qreal devicePixelRatio = 1.0);

// The seven pictures in order: open, play, pause, stop, fast back, fast play,
// full screen.
QList<QIcon> ToolPictureList();

// The program's icon: a film frame with a play mark.
QPixmap DrawProgramIcon(int size);
QIcon ProgramIcon();

}
