#pragma once
// A SWF movie in layer 0: the engine's Player paced by a FrameClock at the
// movie's frame rate and drawn by the cairo renderer at the window's device
// resolution.
//
// The clock keeps ticking while the root timeline is halted, as sprites
// placed on the stage go on playing their own timelines then. Stop halts the
// root timeline and returns it to the first frame; StopPlay halts it where it
// stands; Play resumes from the frame that shows.

#include "FrameClock.h"
#include "LoadedMovie.h"

#include <velmora/swf/Player.h>

#include <QImage>

#include <memory>

namespace velmora::control {

class SwfMovie final : public LoadedMovie {
public:
    SwfMovie(std::unique_ptr<swf::Player> player, MovieHost& host);
    ~SwfMovie() override;

    QSizeF stageSize() const override;
    QColor backgroundColor() const override;
    int totalFrames() const override;
    int currentFrame() const override;
    bool playing() const override;
    void play() override;
    void stop() override;
    void stopPlay() override;
    void gotoFrame(int frame) override;
    void setVariable(const std::u16string&, const std::u16string&) override { }
    std::u16string call(const ExternalCall&) override { return std::u16string(kUndefinedReply); }
    void paint(QPainter& painter, const QRectF& stage, qreal devicePixelRatio) override;

private:
    void advance(int frames);

    std::unique_ptr<swf::Player> m_player;
    MovieHost& m_host;
    FrameClock m_clock;
};

}
