#pragma once
// A SWF movie in layer 0: its timeline paced by a FrameClock at the movie's
// frame rate. It loops at the end, as a movie does unless a script stops it.

#include "FrameClock.h"
#include "LoadedMovie.h"
#include "MovieFile.h"

namespace velmora::control {

class SwfMovie final : public LoadedMovie {
public:
    SwfMovie(swf::UncompressedMovie movie, const MovieFacts& facts, MovieHost& host);
    ~SwfMovie() override;

    QSizeF stageSize() const override;
    QColor backgroundColor() const override;
    int totalFrames() const override;
    int currentFrame() const override { return m_frame; }
    bool playing() const override { return m_playing; }
    void play() override;
    void stop() override;
    void stopPlay() override;
    void gotoFrame(int frame) override;
    void setVariable(const std::u16string&, const std::u16string&) override { }
    std::u16string call(const ExternalCall&) override { return std::u16string(kUndefinedReply); }
    void paint(QPainter& painter, const QRectF& stage, qreal devicePixelRatio) override;

private:
    void advance(int frames);

    swf::UncompressedMovie m_movie;
    MovieFacts m_facts;
    MovieHost& m_host;
    FrameClock m_clock;
    int m_frame { 0 };
    bool m_playing { false };
};

}
