#include "SwfMovie.h"

#include "MovieFile.h"
#include "SoundOutput.h"

#include <QPainter>

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <variant>

namespace velmora::control {

namespace {

// The root timeline's stream sound.
constexpr sound::SwfSoundPlayer::StreamKey kRootStream = 0;
// How far behind its sound the picture may fall before a tick skips ahead.
constexpr std::uint32_t kMaxFramesBehindSound = 8;

// Sprites nested deeper than this are taken to move.
constexpr int kMaxStillNesting = 8;

// Any ActionScript on a timeline (frame and init actions, clip event
// handlers): scripts may change the stage at any tick.
bool hasScripts(const swf::Timeline& timeline)
{
    for (const swf::Frame& frame : timeline.frames) {
        for (const swf::ControlTag& tag : frame.tags) {
            if (std::holds_alternative<swf::ActionBlock>(tag))
                return true;
            if (auto* place = std::get_if<swf::PlaceObject>(&tag); place && !place->clipActions.empty())
                return true;
        }
    }
    return false;
}

}

SwfMovie::SwfMovie(MovieHost& host)
    : m_host(host)
    , m_sound(host.soundOutput().mixer())
    , m_soundHost(m_sound)
    , m_renderer(swf::render::RenderOptions { .paintBackground = false })
    , m_clock(nullptr, [this](int frames) { advance(frames); })
{
}

Result<std::unique_ptr<SwfMovie>> SwfMovie::load(const QString& name, MovieHost& host)
{
    std::unique_ptr<SwfMovie> movie(new SwfMovie(host));
    auto player = loadMovieFile(name, &movie->m_soundHost);
    if (!player)
        return player.error();
    movie->m_player = player.release_value();
    movie->m_hasScripts = hasScripts(movie->m_player->movie().root);
    movie->m_clock.setRate(movie->m_player->frameRate());
    // A movie plays as soon as it is loaded.
    movie->m_player->play();
    movie->m_clock.start();
    return movie;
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

namespace {

// Nothing in `list` can change by itself: shapes, morphs at their ratio,
// bitmaps, static text, and sprites without scripts that are halted or one
// frame long and hold only such things. Buttons answer the mouse, text
// fields their variables, videos their streams: those count as moving.
bool listStandsStill(const swf::Movie& movie, const swf::DisplayList& list, int nesting)
{
    for (const auto& [depth, object] : list) {
        const swf::Character* character = movie.character(object.characterId);
        if (!character)
            return false;
        if (object.sprite) {
            const swf::TimelineInstance& sprite = *object.sprite;
            if (!std::holds_alternative<swf::Sprite>(*character) || nesting >= kMaxStillNesting
                || (sprite.isPlaying() && sprite.frameCount() > 1) || hasScripts(sprite.timeline())
                || !listStandsStill(movie, sprite.displayList(), nesting + 1))
                return false;
            continue;
        }
        const bool still = std::holds_alternative<swf::Shape>(*character) || std::holds_alternative<swf::MorphShape>(*character)
            || std::holds_alternative<swf::JpegBitmap>(*character) || std::holds_alternative<swf::LosslessBitmap>(*character)
            || std::holds_alternative<swf::StaticText>(*character);
        if (!still)
            return false;
    }
    return true;
}

}

bool SwfMovie::standsStill() const
{
    if (m_hasScripts || (m_player->isPlaying() && m_player->frameCount() > 1))
        return false;
    return listStandsStill(m_player->movie(), m_player->displayList(), 0);
}

void SwfMovie::advance(int frames)
{
    const bool stillBefore = standsStill();
    for (int i = 0; i < frames; ++i)
        m_player->advance();
    followStreamSound();
    m_sound.update();
    if (!stillBefore || !standsStill())
        m_host.repaintStage();
}

void SwfMovie::followStreamSound()
{
    if (!m_player->isPlaying())
        return;
    auto heard = m_sound.streamFrame(kRootStream, m_host.soundOutput().output().latencySeconds());
    if (!heard)
        return;
    std::size_t current = m_player->currentFrame();
    if (*heard <= current || *heard - current > kMaxFramesBehindSound)
        return;
    while (m_player->currentFrame() < *heard && m_player->isPlaying())
        m_player->advance();
}

void SwfMovie::paint(QPainter& painter, const QRectF& stage, qreal devicePixelRatio)
{
    auto stageTwips = m_player->stageRect();
    if (stageTwips.width() <= 0 || stageTwips.height() <= 0)
        return;
    // The canvas covers the stage's place in whole device pixels.
    QRectF device(stage.topLeft() * devicePixelRatio, stage.size() * devicePixelRatio);
    QRect pixels = device.toAlignedRect();
    pixels.setWidth(std::min(pixels.width(), swf::render::kMaxImageDimension));
    pixels.setHeight(std::min(pixels.height(), swf::render::kMaxImageDimension));
    if (pixels.isEmpty())
        return;
    if (m_canvas.size() != pixels.size())
        m_canvas = QImage(pixels.size(), QImage::Format_ARGB32_Premultiplied);
    if (m_canvas.isNull())
        return;
    m_canvas.fill(Qt::transparent);

    cairo_surface_t* surface = cairo_image_surface_create_for_data(
        m_canvas.bits(), CAIRO_FORMAT_ARGB32, m_canvas.width(), m_canvas.height(), static_cast<int>(m_canvas.bytesPerLine()));
    cairo_t* cr = cairo_create(surface);
    double scale = device.width() / stageTwips.width();
    swf::Matrix toDevice;
    toDevice.scaleX = scale;
    toDevice.scaleY = device.height() / stageTwips.height();
    toDevice.translateX = device.left() - pixels.left() - stageTwips.xMin * toDevice.scaleX;
    toDevice.translateY = device.top() - pixels.top() - stageTwips.yMin * toDevice.scaleY;
    m_renderer.render(*m_player, cr, toDevice);
    cairo_destroy(cr);
    cairo_surface_flush(surface);
    cairo_surface_destroy(surface);

    m_canvas.setDevicePixelRatio(devicePixelRatio);
    painter.drawImage(QPointF(pixels.left() / devicePixelRatio, pixels.top() / devicePixelRatio), m_canvas);
}

}
