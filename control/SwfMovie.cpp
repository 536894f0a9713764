#include "SwfMovie.h"

#include <algorithm>

namespace velmora::control {

SwfMovie::SwfMovie(swf::UncompressedMovie movie, const MovieFacts& facts, MovieHost& host)
    : m_movie(std::move(movie))
    , m_facts(facts)
    , m_host(host)
    , m_clock(nullptr, [this](int frames) { advance(frames); })
{
    m_clock.setRate(m_movie.header.frameRate);
    // A movie starts playing as soon as it is loaded.
    play();
}

SwfMovie::~SwfMovie() = default;

QSizeF SwfMovie::stageSize() const
{
    auto& frame = m_movie.header.frameSize;
    return QSizeF(std::max(0, frame.width()) / 20.0, std::max(0, frame.height()) / 20.0);
}

QColor SwfMovie::backgroundColor() const
{
    // Without SetBackgroundColor the stage is white.
    return QColor::fromRgb(m_facts.background.value_or(0xffffff));
}

int SwfMovie::totalFrames() const { return m_movie.header.frameCount; }

void SwfMovie::play()
{
    m_playing = true;
    if (totalFrames() > 1 && !m_clock.running())
        m_clock.start();
}

void SwfMovie::stop()
{
    stopPlay();
    gotoFrame(0);
}

void SwfMovie::stopPlay()
{
    m_playing = false;
    m_clock.stop();
}

void SwfMovie::gotoFrame(int frame)
{
    int last = std::max(0, totalFrames() - 1);
    m_frame = std::clamp(frame, 0, last);
    m_host.repaintStage();
}

void SwfMovie::advance(int frames)
{
    int total = totalFrames();
    if (total <= 0)
        return;
    m_frame = static_cast<int>((static_cast<long long>(m_frame) + frames) % total);
    m_host.repaintStage();
}

void SwfMovie::paint(QPainter&, const QRectF&, qreal)
{
    // The display list is drawn here once the renderer is in place.
}

}
