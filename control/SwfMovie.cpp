#include "SwfMovie.h"

#include <QPainter>


#include <algorithm>
#include <cmath>

namespace velmora::control {

SwfMovie::SwfMovie(std::unique_ptr<swf::Player> player, MovieHost& host)
    : m_player(std::move(player))
    , m_host(host)
    , m_clock(nullptr, [this](int frames) { advance(frames); })
{
    m_clock.setRate(m_player->frameRate());
    // A movie plays as soon as it is loaded.
    m_player->play();
    m_clock.start();
}

SwfMovie::~SwfMovie() = default;

QSizeF SwfMovie::stageSize() const
{
    auto stage = m_player->stageRect();
    return QSizeF(std::max(0, stage.width()) / 20.0, std::max(0, stage.height()) / 20.0);
}

QColor SwfMovie::backgroundColor() const
{
    auto colour = m_player->backgroundColor();
    return QColor(colour.r, colour.g, colour.b);
}

int SwfMovie::totalFrames() const
{
    // The count the file declares, as the host sizes its position bar by
    // it; frames declared but never delivered hold the last frame that was.
    std::size_t declared = m_player->movie().header.frameCount;
    return static_cast<int>(std::min<std::size_t>(declared > 0 ? declared : m_player->frameCount(), INT32_MAX));
}

int SwfMovie::currentFrame() const { return static_cast<int>(std::min<std::size_t>(m_player->currentFrame(), INT32_MAX)); }

bool SwfMovie::playing() const { return m_player->isPlaying(); }

void SwfMovie::play() { m_player->play(); }

void SwfMovie::stop()
{
    m_player->stop();
    gotoFrame(0);
}

void SwfMovie::stopPlay() { m_player->stop(); }

void SwfMovie::gotoFrame(int frame)
{
    m_player->gotoFrame(static_cast<std::size_t>(std::max(0, frame)));
    m_host.repaintStage();
}

void SwfMovie::advance(int frames)
{
    for (int i = 0; i < frames; ++i)
        m_player->advance();
    m_host.repaintStage();
}

void SwfMovie::paint(QPainter&, const QRectF&, qreal)
{
    // The display list is drawn here once the renderer is linked in.
}

}
