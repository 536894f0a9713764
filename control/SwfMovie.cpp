#include "SwfMovie.h"

#include "MovieFile.h"
#include "SoundOutput.h"

#include <QDesktopServices>
#include <QPainter>
#include <QUrl>
#include <QTimer>

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <new>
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
    , m_soundHost(m_sound, host)
    , m_renderer(swf::render::RenderOptions { .paintBackground = false })
    , m_clock(nullptr, [this](int frames) { advance(frames); })
{
}

Result<std::unique_ptr<SwfMovie>> SwfMovie::load(const QString& name, MovieHost& host)
{
    std::unique_ptr<SwfMovie> movie(new SwfMovie(host));
    // The first frame's actions run when it is first shown, once the call
    // that loaded the movie and the host's calls after it (Stop, Play) are
    // done: a stop() there holds.
    auto player = loadMovieFile(name, &movie->m_soundHost, swf::FirstFrame::OnFirstShow);
    if (!player)
        return player.error();
    movie->m_player = player.release_value();
    movie->m_hasScripts = hasScripts(movie->m_player->movie().root);
    auto stage = movie->m_player->stageRect();
    movie->m_stageSize = QSizeF(std::max(0, stage.width()) / 20.0, std::max(0, stage.height()) / 20.0);
    auto colour = movie->m_player->backgroundColor();
    movie->m_background = QColor(colour.r, colour.g, colour.b);
    // The count the file declares, as the host sizes its position bar by
    // it; frames declared but never delivered hold the last frame that was.
    std::size_t declared = movie->m_player->movie().header.frameCount;
    movie->m_totalFrames
        = static_cast<int>(std::min<std::size_t>(declared > 0 ? declared : movie->m_player->frameCount(), INT32_MAX));
    movie->m_clock.setRate(movie->m_player->frameRate());
    // A movie plays as soon as it is loaded.
    movie->m_player->play();
    movie->m_clock.start();
    SwfMovie* self = movie.get();
    QTimer::singleShot(0, &movie->m_clock, [self] {
        self->m_player->showFirstFrame();
        self->m_host.repaintStage();
    });
    return movie;
}

SwfMovie::~SwfMovie() = default;

std::u16string SwfMovie::call(const ExternalCall& request)
{
    std::vector<swf::script::Value> args;
    for (const auto& argument : request.arguments) {
        if (std::holds_alternative<Null>(argument))
            args.push_back(swf::script::Value::null());
        else if (auto* b = std::get_if<bool>(&argument))
            args.emplace_back(*b);
        else if (auto* n = std::get_if<double>(&argument))
            args.emplace_back(*n);
        else if (auto* text = std::get_if<std::u16string>(&argument))
            args.emplace_back(QString::fromStdU16String(*text).toStdString());
        else
            args.emplace_back();
    }
    if (!m_player)
        return std::u16string(kUndefinedReply);
    auto answer = m_player->callExternal(QString::fromStdU16String(request.name).toStdString(), std::move(args));
    m_host.repaintStage();
    if (!answer)
        return std::u16string(kUndefinedReply);
    switch (answer->type()) {
    case swf::script::ValueType::Null:
        return u"<null/>";
    case swf::script::ValueType::Boolean:
        return answer->asBoolean() ? u"<true/>" : u"<false/>";
    case swf::script::ValueType::Number:
        return u"<number>" + QString::fromStdString(swf::script::numberToString(answer->asNumber())).toStdU16String() + u"</number>";
    case swf::script::ValueType::String: {
        QString text = QString::fromStdString(answer->asString()).toHtmlEscaped().replace(QLatin1Char('\''), QLatin1String("&apos;"));
        return u"<string>" + text.toStdU16String() + u"</string>";
    }
    default:
        return std::u16string(kUndefinedReply);
    }
}

void SwfMovie::PlayerHost::fsCommand(const std::string& command, const std::string& args)
{
    m_host.raiseFSCommand(QString::fromStdString(command).toStdU16String(), QString::fromStdString(args).toStdU16String());
}

// The engine passes only http, https and mailto addresses that a user's
// click or key asked for; the scheme is checked again here, where the
// browser is started.
void SwfMovie::PlayerHost::openUrl(const std::string& url, const std::string&)
{
    QUrl address(QString::fromStdString(url), QUrl::StrictMode);
    QString scheme = address.scheme().toLower();
    if (address.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https") || scheme == QLatin1String("mailto")))
        QDesktopServices::openUrl(address);
}

QSizeF SwfMovie::stageSize() const { return m_stageSize; }

QColor SwfMovie::backgroundColor() const { return m_background; }

int SwfMovie::totalFrames() const { return m_totalFrames; }

int SwfMovie::currentFrame() const
{
    return m_player ? static_cast<int>(std::min<std::size_t>(m_player->currentFrame(), INT32_MAX)) : 0;
}

bool SwfMovie::playing() const { return m_player && m_player->isPlaying(); }

void SwfMovie::play()
{
    if (m_player)
        m_player->play();
}

void SwfMovie::stop()
{
    if (!m_player)
        return;
    m_player->stop();
    gotoFrame(0);
}

void SwfMovie::stopPlay()
{
    if (m_player)
        m_player->stop();
}

void SwfMovie::gotoFrame(int frame)
{
    if (!m_player)
        return;
    try {
        m_player->gotoFrame(static_cast<std::size_t>(std::max(0, frame)));
    } catch (const std::bad_alloc&) {
        fail(QStringLiteral("The movie ran out of memory and was stopped."));
    }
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
    if (!m_player)
        return true;
    if (m_hasScripts || (m_player->isPlaying() && m_player->frameCount() > 1))
        return false;
    return listStandsStill(m_player->movie(), m_player->displayList(), 0);
}

// Out of memory ends this movie only: whatever it held goes with its
// player, and the control stays ready for the next file.
void SwfMovie::fail(const QString& why)
{
    m_clock.stop();
    m_failure = why;
    m_player.reset();
    m_renderer.reset();
    m_canvas = QImage();
    m_sound.update();
    std::fprintf(stderr, "velmora: %s\n", qPrintable(why));
}

void SwfMovie::advance(int frames)
{
    if (!m_player)
        return;
    const bool stillBefore = standsStill();
    try {
        for (int i = 0; i < frames; ++i)
            m_player->advance();
        followStreamSound();
    } catch (const std::bad_alloc&) {
        fail(QStringLiteral("The movie ran out of memory and was stopped."));
    }
    m_sound.update();
    if (!m_player || !stillBefore || !standsStill())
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
    if (!m_failure.isEmpty()) {
        paintMessage(painter, stage, m_failure);
        return;
    }
    try {
        paintFrame(painter, stage, devicePixelRatio);
    } catch (const std::bad_alloc&) {
        fail(QStringLiteral("The movie ran out of memory while drawing and was stopped."));
        paintMessage(painter, stage, m_failure);
    }
}

void SwfMovie::paintMessage(QPainter& painter, const QRectF& stage, const QString& text)
{
    painter.save();
    painter.setPen(m_background.lightness() < 128 ? Qt::white : Qt::black);
    painter.drawText(stage.adjusted(8, 8, -8, -8), Qt::AlignCenter | Qt::TextWordWrap, text);
    painter.restore();
}

void SwfMovie::paintFrame(QPainter& painter, const QRectF& stage, qreal devicePixelRatio)
{
    if (!m_player)
        return;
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

    swf::render::CairoSurface surface(cairo_image_surface_create_for_data(
        m_canvas.bits(), CAIRO_FORMAT_ARGB32, m_canvas.width(), m_canvas.height(), static_cast<int>(m_canvas.bytesPerLine())));
    swf::render::CairoContext cr(cairo_create(surface.get()));
    double scale = device.width() / stageTwips.width();
    swf::Matrix toDevice;
    toDevice.scaleX = scale;
    toDevice.scaleY = device.height() / stageTwips.height();
    toDevice.translateX = device.left() - pixels.left() - stageTwips.xMin * toDevice.scaleX;
    toDevice.translateY = device.top() - pixels.top() - stageTwips.yMin * toDevice.scaleY;
    m_renderer.render(*m_player, cr.get(), toDevice);
    cr.reset();
    cairo_surface_flush(surface.get());
    surface.reset();

    m_canvas.setDevicePixelRatio(devicePixelRatio);
    painter.drawImage(QPointF(pixels.left() / devicePixelRatio, pixels.top() / devicePixelRatio), m_canvas);
}

// ---------------------------------------------------------------------------
// Input: each event runs the handlers it sets off, then the stage repaints.

void SwfMovie::mouseMove(QPointF at)
{
    m_player->mouseMove(at.x(), at.y());
    m_host.repaintStage();
}

void SwfMovie::mouseButton(swf::input::MouseButton button, bool down)
{
    if (down)
        m_player->mouseDown(button);
    else
        m_player->mouseUp(button);
    m_host.repaintStage();
}

void SwfMovie::mouseWheel(int lines)
{
    m_player->mouseWheel(lines);
    m_host.repaintStage();
}

void SwfMovie::key(const swf::input::KeyEvent& key, bool down)
{
    if (down)
        m_player->keyDown(key);
    else
        m_player->keyUp(key);
    m_host.repaintStage();
}

void SwfMovie::text(const std::u32string& text)
{
    m_player->textInput(text);
    m_host.repaintStage();
}

void SwfMovie::composition(const swf::input::Composition& composition)
{
    m_player->composition(composition);
    m_host.repaintStage();
}

void SwfMovie::stageFocus(bool focused) { m_player->stageFocus(focused); }

std::optional<swf::input::Cursor> SwfMovie::cursor()
{
    if (m_player->mouseHidden())
        return std::nullopt;
    return m_player->cursor();
}

std::optional<QRectF> SwfMovie::focusRectangle()
{
    auto rect = m_player->focusRectangle();
    if (!rect)
        return std::nullopt;
    auto stage = m_player->stageRect();
    return QRectF((rect->xMin - stage.xMin) / 20.0, (rect->yMin - stage.yMin) / 20.0, rect->width() / 20.0,
        rect->height() / 20.0);
}

}
