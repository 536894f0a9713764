#pragma once
// What the control holds in its layer 0: a SWF movie playing on its own
// timeline, or the built-in video player that the FLV player movie asks for.
// The control forwards its methods here; a method that a kind of movie has no
// use for is accepted and does nothing.

#include "StageMessage.h"

#include <velmora/control/ExternalCall.h>
#include <velmora/swf/input/InputEvents.h>

#include <QColor>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <optional>
#include <string>

class QObject;
class QPainter;
class QRectF;

namespace velmora::control {

class SoundOutput;

// The control as its movie sees it. Everything here runs on the UI thread.
class MovieHost {
public:
    virtual void repaintStage() = 0;
    virtual void raiseFSCommand(const std::u16string& command, const std::u16string& arguments) = 0;
    // The control's one sound stream, made on first use.
    virtual SoundOutput& soundOutput() = 0;
    // Shows a message on the stage in place of the movie's picture, until
    // clearStageMessage or the next movie the host loads. For what cannot be
    // played; the movie's requests go on being accepted.
    virtual void showStageMessage(StageMessage kind, const QString& detail) = 0;
    virtual void clearStageMessage() = 0;

protected:
    ~MovieHost() = default;
};

class LoadedMovie {
public:
    virtual ~LoadedMovie() = default;

    // The stage in pixels (the file's twips divided by 20) and its colour.
    virtual QSizeF stageSize() const = 0;
    virtual QColor backgroundColor() const = 0;

    // Frames count from 0, as FrameNum and GotoFrame do.
    virtual int totalFrames() const = 0;
    virtual int currentFrame() const = 0;
    virtual bool playing() const = 0;
    virtual void play() = 0;
    // Halts and returns to the first frame.
    virtual void stop() = 0;
    // Halts on the frame that shows.
    virtual void stopPlay() = 0;
    // Shows `frame`, clamped into the movie; whether it plays stays as it was.
    virtual void gotoFrame(int frame) = 0;

    virtual void setVariable(const std::u16string& name, const std::u16string& value) = 0;
    virtual std::u16string call(const ExternalCall& call) = 0;

    // Paints the movie into `stage`, the stage's place in the window in
    // logical pixels, for a device of `devicePixelRatio`. The background is
    // already filled.
    virtual void paint(QPainter& painter, const QRectF& stage, qreal devicePixelRatio) = 0;

    // The user's input on the stage, positions in stage pixels from its
    // top-left corner. A movie that takes no input ignores it.
    virtual void mouseMove(QPointF) { }
    virtual void mouseButton(swf::input::MouseButton, bool /*down*/) { }
    virtual void mouseWheel(int /*lines*/) { }
    virtual void key(const swf::input::KeyEvent&, bool /*down*/) { }
    virtual void text(const std::u32string&) { }
    virtual void composition(const swf::input::Composition&) { }
    virtual void stageFocus(bool) { }
    // The pointer over the stage; nothing while the movie hides it.
    virtual std::optional<swf::input::Cursor> cursor() { return swf::input::Cursor::Arrow; }
    // The focus rectangle to draw, in stage pixels, while one shows.
};

}
