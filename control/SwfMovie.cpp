#include "SwfMovie.h"

#include "MovieFile.h"
#include "SoundOutput.h"

#include <velmora/swf/render/BitmapLibrary.h>

#include <QClipboard>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QFileInfo>
#include <QPainter>
#include <QUrl>
#include <QTimer>

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <new>
#include <utility>
#include <variant>

namespace velmora::control {

namespace {

// The root timeline's stream sound.
constexpr sound::SwfSoundPlayer::StreamKey kRootStream = 0;
// How far behind its sound the picture may fall before a tick skips ahead.
constexpr std::uint32_t kMaxFramesBehindSound = 8;

// Sprites nested deeper than this are taken to move.
constexpr int kMaxStillNesting = 8;

// What a paint may draw on the UI thread: a frame of more objects than this,
// or one whose last drawing took longer than half a display refresh, goes to
// the worker, and the window shows the last picture until it comes.
// Ordinary frames stay well inside both, so they show at once.
constexpr std::size_t kUiObjectBudget = 2000;
constexpr std::int64_t kUiDrawBudgetUs = 8000;

// Input that comes while the worker draws waits for it in a queue of this
// many events at most (consecutive mouse moves count as one).
constexpr std::size_t kMaxPendingEvents = 256;

// At this frame rate and above, the next tick shows what the user's input
// changed (within 50 ms), so that a hand moving the mouse does not add a
// picture between every two frames; slower movies show it at once.
constexpr double kTickShowsInputRate = 20;

swf::render::RenderOptions windowRenderOptions()
{
    return { .paintBackground = false, .bitmapDecoding = swf::render::BitmapDecoding::LargeByOwner };
}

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
    , m_renderer(windowRenderOptions())
    , m_clock(nullptr, [this](int frames) { advance(frames); })
    , m_drawer([this] { drawnOnWorker(); })
    , m_decoder([this] { decodedOnWorker(); })
{
    m_drawStats = qEnvironmentVariableIsSet("VELMORA_DRAW_STATS");
    m_statsClock.start();
}

namespace {

// Text fields copy to and paste from the desktop's clipboard (from the GUI
// thread, where input reaches the player); without a GUI application, from
// one of their own.
class DesktopClipboard final : public swf::script::Clipboard {
public:
    std::string text() override
    {
        if (QClipboard* clipboard = desktop())
            return clipboard->text().toStdString();
        return m_own;
    }
    void setText(const std::string& text) override
    {
        if (QClipboard* clipboard = desktop())
            clipboard->setText(QString::fromStdString(text));
        else
            m_own = text;
    }

private:
    static QClipboard* desktop()
    {
        return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) ? QGuiApplication::clipboard() : nullptr;
    }
    std::string m_own;
};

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
    static DesktopClipboard clipboard;
    movie->m_player->setClipboard(&clipboard);
    movie->m_fileName = QFileInfo(localPath(name)).fileName();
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
        self->change([](swf::Player& player) { player.showFirstFrame(); });
        self->changedByRequest();
    });
    return movie;
}

SwfMovie::~SwfMovie()
{
    m_drawer.wait();
    m_decoder.wait();
}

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
    std::optional<swf::script::Value> answer;
    change([&](swf::Player& player) {
        answer = player.callExternal(QString::fromStdU16String(request.name).toStdString(), std::move(args));
    });
    changedByRequest();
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
    change([](swf::Player& player) { player.play(); });
}

void SwfMovie::stop()
{
    if (!m_player)
        return;
    change([](swf::Player& player) { player.stop(); });
    gotoFrame(0);
}

void SwfMovie::stopPlay()
{
    change([](swf::Player& player) { player.stop(); });
}

void SwfMovie::gotoFrame(int frame)
{
    if (!m_player)
        return;
    change([frame](swf::Player& player) { player.gotoFrame(static_cast<std::size_t>(std::max(0, frame))); });
    ++m_serial;
    m_mustBeCurrent = true;
    m_host.repaintStage();
}

// Scripts that run out of their heap end their run inside the player; an
// allocation the system refuses elsewhere (display objects, sounds, text)
// ends the movie here, as in a tick.
void SwfMovie::change(const std::function<void(swf::Player&)>& apply)
{
    auto* player = changePlayer();
    if (!player)
        return;
    try {
        apply(*player);
    } catch (const std::bad_alloc&) {
        fail(QStringLiteral("The movie ran out of memory and was stopped."));
    }
}

swf::Player* SwfMovie::changePlayer()
{
    m_drawer.wait();
    // What came while the worker drew goes first, in its order.
    if (applyPending())
        ++m_serial;
    if (m_player && !m_clock.running())
        m_clock.start();
    return m_player.get();
}

// The user's input changes the player at once while the worker is idle;
// while it draws, the event waits in order with the ticks that come
// meanwhile, and the end of the drawing applies them all. So the UI thread
// never waits for a picture.
void SwfMovie::input(std::function<void(swf::Player&)> apply, InputKind kind)
{
    if (!m_player)
        return;
    if (!m_drawer.busy()) {
        change(apply);
        if (tickShowsInput()) {
            ++m_serial;
            m_inputSinceDraw = true;
        } else {
            changedByRequest();
        }
        return;
    }
    if (kind == InputKind::MouseMove && !m_pending.empty() && m_pending.back().kind == InputKind::MouseMove) {
        m_pending.back().input = std::move(apply);
        return;
    }
    if (m_pending.size() < kMaxPendingEvents)
        m_pending.push_back({ 0, kind, std::move(apply) });
}

// Runs the input and the ticks that waited for the worker, in their order;
// only while it is idle. Whether the stage may have changed.
bool SwfMovie::applyPending()
{
    if (m_pending.empty())
        return false;
    auto pending = std::exchange(m_pending, {});
    m_deferredFrames = 0;
    bool changed = false;
    for (Pending& entry : pending) {
        if (!m_player)
            return false;
        if (entry.frames > 0) {
            changed = step(entry.frames) || changed;
            continue;
        }
        try {
            entry.input(*m_player);
        } catch (const std::bad_alloc&) {
            fail(QStringLiteral("The movie ran out of memory and was stopped."));
            return false;
        }
        // Input may wake a stage that stood still.
        if (!m_clock.running())
            m_clock.start();
        m_inputSinceDraw = true;
    }
    return changed || (m_inputSinceDraw && !tickShowsInput());
}

bool SwfMovie::tickShowsInput() const
{
    return m_clock.running() && m_clock.rate() >= kTickShowsInputRate;
}

// The player changed outside a tick: the next paint shows the change.
void SwfMovie::changedByRequest()
{
    ++m_serial;
    m_mustBeCurrent = true;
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
    m_drawer.wait();
    m_decoder.wait();
    {
        std::lock_guard lock(m_decodedMutex);
        m_decoded.reset();
        m_decodeFailed = false;
    }
    m_clock.stop();
    m_failure = why;
    m_player.reset();
    m_renderer.reset();
    m_shown = {};
    m_back = {};
    m_deferredFrames = 0;
    m_pending.clear();
    m_sound.update();
    std::fprintf(stderr, "velmora: %s\n", qPrintable(why));
    m_host.showStageMessage(StageMessage::OutOfMemory, m_fileName);
}

void SwfMovie::advance(int frames)
{
    if (m_drawer.busy()) {
        // The worker still draws from the player: the frames wait for the
        // picture (behind the input that came before them), not the UI
        // thread.
        frames = std::min(frames, FrameClock::kMaxCatchUp - m_deferredFrames);
        if (frames <= 0)
            return;
        m_deferredFrames += frames;
        if (!m_pending.empty() && m_pending.back().frames > 0)
            m_pending.back().frames += frames;
        else
            m_pending.push_back({ frames, InputKind::Other, {} });
        return;
    }
    bool changed = applyPending();
    if (!m_player)
        return;
    changed = step(frames) || changed || m_inputSinceDraw;
    if (changed) {
        ++m_serial;
        startDrawing();
        if (!m_drawer.busy())
            m_host.repaintStage();
    }
}

// Plays `frames` frames; only while the worker is idle. Whether the stage
// may have changed.
bool SwfMovie::step(int frames)
{
    swf::Player* player = m_player.get();
    if (!player)
        return false;
    const bool stillBefore = standsStill();
    try {
        for (int i = 0; i < frames; ++i)
            player->advance();
        followStreamSound();
        m_sound.update();
    } catch (const std::bad_alloc&) {
        fail(QStringLiteral("The movie ran out of memory and was stopped."));
        return true;
    }
    const bool stillAfter = standsStill();
    // Nothing can change until the host asks for something: the clock rests
    // (changePlayer wakes it) so that a still stage costs no ticks at all.
    if (stillBefore && stillAfter && !m_sound.sounding()) {
        m_clock.stop();
        return false;
    }
    return true;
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
    // After a failure the stage shows the host's message instead.
    if (!m_failure.isEmpty())
        return;
    try {
        paintFrame(painter, stage, devicePixelRatio);
    } catch (const std::bad_alloc&) {
        fail(QStringLiteral("The movie ran out of memory while drawing and was stopped."));
    }
}

void SwfMovie::startDrawing()
{
    if (!m_player || !m_placement || m_drawer.busy())
        return;
    // The worker is idle: what it drew last is taken before it draws again.
    takeDrawn();
    if (!m_player)
        return;
    Placement placement = *m_placement;
    std::uint64_t serial = m_serial;
    m_inputSinceDraw = false;
    m_drawer.start([this, placement, serial] {
        bool failed = false;
        try {
            drawInto(m_back, placement, serial);
        } catch (const std::bad_alloc&) {
            failed = true;
        }
        std::lock_guard lock(m_backMutex);
        m_backReady = !failed;
        m_backFailed = failed;
    });
}

void SwfMovie::drawnOnWorker()
{
    QMetaObject::invokeMethod(
        &m_uiThread,
        [this] {
            if (m_drawer.busy())
                return;
            takeDrawn();
            // A bitmap decoded meanwhile goes in before the frames go on.
            const bool adopted = adoptDecoded();
            const bool changed = applyPending();
            if (adopted || changed) {
                ++m_serial;
                startDrawing();
            }
            m_host.repaintStage();
        },
        Qt::QueuedConnection);
}

// Only while the worker is idle.
void SwfMovie::takeDrawn()
{
    bool failed = false;
    {
        std::lock_guard lock(m_backMutex);
        failed = std::exchange(m_backFailed, false);
        if (m_backReady) {
            m_backReady = false;
            std::swap(m_shown, m_back);
        }
    }
    if (failed) {
        fail(QStringLiteral("The movie ran out of memory while drawing and was stopped."));
        m_host.repaintStage();
        return;
    }
    decodeWanted(m_shown.wantedBitmaps);
}

// Decodes the first bitmap a picture went without, one at a time: its
// pixels (at most one bitmap more than the renderer's budget) wait for the
// renderer, and the picture drawn with them asks for the next.
void SwfMovie::decodeWanted(const std::vector<swf::CharacterId>& wanted)
{
    if (!m_player || wanted.empty() || m_decoder.busy())
        return;
    {
        std::lock_guard lock(m_decodedMutex);
        if (m_decoded || m_decodeFailed)
            return;
    }
    // The movie's characters do not change once it is loaded: the decoder
    // reads them while ticks change the player.
    const swf::Movie* movie = &m_player->movie();
    auto next = std::find_if(wanted.begin(), wanted.end(), [&](swf::CharacterId id) { return !m_renderer.holdsBitmap(id); });
    if (next == wanted.end())
        return;
    const swf::CharacterId id = *next;
    const swf::Character* character = movie->character(id);
    if (!character)
        return;
    m_decoder.start([this, movie, character, id] {
        std::optional<Result<swf::bitmap::Bitmap>> pixels;
        bool outOfMemory = false;
        try {
            pixels.emplace(swf::render::decodeBitmapCharacter(*movie, *character));
        } catch (const std::bad_alloc&) {
            outOfMemory = true;
        }
        std::lock_guard lock(m_decodedMutex);
        if (outOfMemory)
            m_decodeFailed = true;
        else
            m_decoded.emplace(DecodedBitmap { id, std::move(*pixels) });
    });
}

void SwfMovie::decodedOnWorker()
{
    QMetaObject::invokeMethod(
        &m_uiThread,
        [this] {
            // While a frame is drawn the renderer is busy: the end of the
            // drawing takes the bitmap.
            if (m_drawer.busy() || !adoptDecoded())
                return;
            ++m_serial;
            startDrawing();
            m_host.repaintStage();
        },
        Qt::QueuedConnection);
}

// Hands a decoded bitmap to the renderer; only while no frame is drawn.
// Whether one came (a decoding that ran out of memory ends the movie).
bool SwfMovie::adoptDecoded()
{
    std::optional<DecodedBitmap> decoded;
    bool failed = false;
    {
        std::lock_guard lock(m_decodedMutex);
        decoded = std::exchange(m_decoded, std::nullopt);
        failed = std::exchange(m_decodeFailed, false);
    }
    if (failed) {
        fail(QStringLiteral("The movie ran out of memory decoding a bitmap and was stopped."));
        m_host.repaintStage();
        return false;
    }
    if (!decoded || !m_player)
        return false;
    m_renderer.adoptBitmap(m_player->movie(), decoded->id, std::move(decoded->pixels));
    return true;
}

swf::render::FrameReport SwfMovie::drawInto(Picture& picture, const Placement& placement, std::uint64_t serial)
{
    if (picture.image.size() != placement.pixels.size())
        picture.image = QImage(placement.pixels.size(), QImage::Format_ARGB32_Premultiplied);
    picture.placement = placement;
    picture.serial = serial;
    if (picture.image.isNull())
        return {};
    QElapsedTimer timer;
    timer.start();
    picture.image.fill(Qt::transparent);
    swf::render::CairoSurface surface(cairo_image_surface_create_for_data(picture.image.bits(), CAIRO_FORMAT_ARGB32,
        picture.image.width(), picture.image.height(), static_cast<int>(picture.image.bytesPerLine())));
    swf::render::CairoContext cr(cairo_create(surface.get()));
    auto report = m_renderer.render(*m_player, cr.get(), placement.toDevice);
    picture.wantedBitmaps = m_renderer.pendingBitmaps();
    cr.reset();
    cairo_surface_flush(surface.get());
    m_lastDrawUs = timer.nsecsElapsed() / 1000;
    return report;
}

// Draws the current frame on the UI thread when it is small enough to show
// at once; a bigger one is left to the worker. Only while the worker is idle.
void SwfMovie::drawCurrentOrHandOver(const Placement& placement)
{
    // The last frame took long to draw: this one likely does too.
    if (m_lastDrawUs > kUiDrawBudgetUs) {
        startDrawing();
        return;
    }
    auto options = windowRenderOptions();
    options.limits.maxObjectsPerFrame = std::min(options.limits.maxObjectsPerFrame, kUiObjectBudget);
    m_renderer.setOptions(options);
    m_inputSinceDraw = false;
    swf::render::FrameReport report;
    try {
        report = drawInto(m_back, placement, m_serial);
    } catch (...) {
        m_renderer.setOptions(windowRenderOptions());
        throw;
    }
    m_renderer.setOptions(windowRenderOptions());
    if (report.objectsDrawn < kUiObjectBudget) {
        std::swap(m_shown, m_back);
        decodeWanted(m_shown.wantedBitmaps);
        return;
    }
    startDrawing();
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
    Placement placement;
    placement.pixels = pixels;
    placement.toDevice.scaleX = device.width() / stageTwips.width();
    placement.toDevice.scaleY = device.height() / stageTwips.height();
    placement.toDevice.translateX = device.left() - pixels.left() - stageTwips.xMin * placement.toDevice.scaleX;
    placement.toDevice.translateY = device.top() - pixels.top() - stageTwips.yMin * placement.toDevice.scaleY;
    m_placement = placement;

    if (!m_drawer.busy())
        takeDrawn();
    auto shows = [&](bool current) {
        return !m_shown.image.isNull() && m_shown.placement == placement && (!current || m_shown.serial == m_serial);
    };
    // A picture one frame old may show while the worker draws the next;
    // after a request, or at a new size, the current frame is drawn now
    // when it is small, else by the worker (its end repaints), and the last
    // picture shows meanwhile, so a heavy frame never holds the UI thread.
    if (!shows(m_mustBeCurrent) && !m_drawer.busy()) {
        drawCurrentOrHandOver(placement);
        if (!m_player)
            return;
    }
    if (shows(true))
        m_mustBeCurrent = false;
    if (m_shown.image.isNull())
        return;
    m_shown.image.setDevicePixelRatio(devicePixelRatio);
    if (m_shown.placement == placement)
        painter.drawImage(QPointF(pixels.left() / devicePixelRatio, pixels.top() / devicePixelRatio), m_shown.image);
    else
        painter.drawImage(QRectF(pixels.left() / devicePixelRatio, pixels.top() / devicePixelRatio,
                              pixels.width() / devicePixelRatio, pixels.height() / devicePixelRatio),
            m_shown.image);
    if (m_drawStats)
        countShown();
}

void SwfMovie::countShown()
{
    if (m_shown.serial != m_lastShownSerial) {
        m_lastShownSerial = m_shown.serial;
        ++m_shownThisSecond;
    }
    if (m_statsClock.elapsed() >= 1000) {
        std::fprintf(stderr, "velmora: %d frames shown in %.2f s\n", m_shownThisSecond, m_statsClock.elapsed() / 1000.0);
        m_shownThisSecond = 0;
        m_statsClock.restart();
    }
}

// ---------------------------------------------------------------------------
// Input: each event runs the handlers it sets off (once the worker has
// stopped reading the player), then the stage repaints with the result.

void SwfMovie::mouseMove(QPointF at)
{
    input([at](swf::Player& player) { player.mouseMove(at.x(), at.y()); }, InputKind::MouseMove);
}

void SwfMovie::mouseButton(swf::input::MouseButton button, bool down)
{
    input(
        [button, down](swf::Player& player) {
            if (down)
                player.mouseDown(button);
            else
                player.mouseUp(button);
        },
        InputKind::Other);
}

void SwfMovie::mouseWheel(int lines)
{
    input([lines](swf::Player& player) { player.mouseWheel(lines); }, InputKind::Other);
}

void SwfMovie::key(const swf::input::KeyEvent& key, bool down)
{
    input(
        [key, down](swf::Player& player) {
            if (down)
                player.keyDown(key);
            else
                player.keyUp(key);
        },
        InputKind::Other);
}

void SwfMovie::text(const std::u32string& text)
{
    input([text](swf::Player& player) { player.textInput(text); }, InputKind::Other);
}

void SwfMovie::composition(const swf::input::Composition& composition)
{
    input([composition](swf::Player& player) { player.composition(composition); }, InputKind::Other);
}

void SwfMovie::stageFocus(bool focused)
{
    input([focused](swf::Player& player) { player.stageFocus(focused); }, InputKind::Other);
}

// The pointer and the focus rectangle are asked for by the window at any
// time; while the worker reads the player they come from the last look.
std::optional<swf::input::Cursor> SwfMovie::cursor()
{
    if (!m_player)
        return std::nullopt;
    if (!m_drawer.busy())
        m_cursor = m_player->mouseHidden() ? std::nullopt : std::optional(m_player->cursor());
    return m_cursor;
}

}
