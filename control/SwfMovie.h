#pragma once
// A SWF movie in layer 0: the engine's Player paced by a FrameClock at the
// movie's frame rate and drawn by the cairo renderer at the window's device
// resolution.
//
// The clock keeps ticking while the root timeline is halted, as sprites
// placed on the stage go on playing their own timelines then. Stop halts the
// root timeline and returns it to the first frame; StopPlay halts it where it
// stands; Play resumes from the frame that shows.
//
// Running out of memory while a frame plays or draws, while a request from
// the host or the user runs, or while a bitmap decodes ends the movie: the
// player and its caches are dropped, the stage shows why, and the control
// takes the next movie as usual.
//
// Its sounds play through the control's mixer. While the root timeline has
// a stream sound, the frames follow the sound: a tick that finds the sound
// ahead of the picture steps the timeline on to the frame being heard.
//
// Frames are drawn on a worker thread: each tick steps the player on the UI
// thread (frame scripts and sounds run there, in order) and hands the
// drawing of the new frame to the worker, and the window shows the finished
// picture when it comes. While the worker reads the player nothing changes
// it: ticks and the user's input that come meanwhile wait in order for the
// picture (the UI thread stays free) and run when it is done; the host's
// requests, which answer at once, wait for the worker first. A paint after
// such a request, or at a new size, draws the current frame at once when it
// is small and was quick to draw last time; a bigger or slower one goes to
// the worker, and the last picture shows until it comes.
//
// Large bitmaps are decoded on a thread of their own, never where a frame is
// drawn: a frame that needs one draws without it and asks for it, and once
// its pixels are there the frame is drawn again. So neither the UI thread
// nor a tick waits while a movie's pictures decode.
// A tick that can change nothing on the stage (standsStill) repaints
// nothing, so a halted or one-frame movie costs next to nothing.

#include "FrameClock.h"
#include "FrameDrawer.h"
#include "LoadedMovie.h"

#include <velmora/base/Result.h>
#include <velmora/sound/SwfSoundHost.h>
#include <velmora/sound/SwfSoundPlayer.h>
#include <velmora/swf/Player.h>
#include <velmora/swf/bitmap/Bitmap.h>
#include <velmora/swf/render/Renderer.h>

#include <QColor>
#include <QElapsedTimer>
#include <QImage>
#include <QObject>
#include <QSizeF>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace velmora::control {

class SwfMovie final : public LoadedMovie {
public:
    // Loads the movie file `name` (a path or a file: URL).
    static Result<std::unique_ptr<SwfMovie>> load(const QString& name, MovieHost& host);
    ~SwfMovie() override;

    const swf::Movie& movie() const { return m_player->movie(); }
    // Why the movie stopped for good (for the log; the stage shows the
    // out-of-memory message); empty while it plays.
    const QString& failure() const { return m_failure; }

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
    // Calls the function the movie registered under the request's name with
    // ExternalInterface.addCallback; undefined when there is none.
    std::u16string call(const ExternalCall&) override;
    void paint(QPainter& painter, const QRectF& stage, qreal devicePixelRatio) override;

    // Nothing on the stage can change at the next tick: no scripts in the
    // movie, the root timeline halted (or only one frame long), and only
    // shapes, morphs at their ratio, bitmaps and static text on the stage.
    bool standsStill() const;

    void mouseMove(QPointF) override;
    void mouseButton(swf::input::MouseButton, bool down) override;
    void mouseWheel(int lines) override;
    void key(const swf::input::KeyEvent&, bool down) override;
    void text(const std::u32string&) override;
    void composition(const swf::input::Composition&) override;
    void stageFocus(bool) override;
    std::optional<swf::input::Cursor> cursor() override;

private:
    // Where a picture goes: its pixel rectangle in the window's device
    // pixels and the stage's mapping into it.
    struct Placement {
        QRect pixels;
        swf::Matrix toDevice;
        bool operator==(const Placement&) const = default;
    };
    struct Picture {
        QImage image;
        Placement placement;
        std::uint64_t serial { 0 };
        // Bitmaps the picture went without, for the decoder.
        std::vector<swf::CharacterId> wantedBitmaps;
    };
    struct DecodedBitmap {
        swf::CharacterId id;
        Result<swf::bitmap::Bitmap> pixels;
    };
    // The player's host: sounds to the mixer, fscommand to the control's
    // OnFSCommand, web addresses (that a user's action opened) to the
    // desktop's browser.
    class PlayerHost final : public sound::SwfSoundHost {
    public:
        PlayerHost(sound::SwfSoundPlayer& player, MovieHost& host)
            : SwfSoundHost(player)
            , m_host(host)
        {
        }
        void fsCommand(const std::string& command, const std::string& args) override;
        void openUrl(const std::string& url, const std::string& target) override;

    private:
        MovieHost& m_host;
    };

    enum class InputKind { MouseMove, Other };
    // A tick's frames (input null) or the user's input that came while the
    // worker drew.
    struct Pending {
        int frames { 0 };
        InputKind kind { InputKind::Other };
        std::function<void(swf::Player&)> input;
    };

    explicit SwfMovie(MovieHost& host);
    void advance(int frames);
    bool step(int frames);
    void input(std::function<void(swf::Player&)> apply, InputKind kind);
    bool applyPending();
    bool tickShowsInput() const;
    void followStreamSound();
    // The player, once the worker has stopped reading it; every change to
    // the player goes through here. Null after a failure.
    swf::Player* changePlayer();
    void change(const std::function<void(swf::Player&)>& apply);
    void changedByRequest();
    void startDrawing();
    void drawnOnWorker();
    void takeDrawn();
    swf::render::FrameReport drawInto(Picture& picture, const Placement& placement, std::uint64_t serial);
    void drawCurrentOrHandOver(const Placement& placement);
    void decodeWanted(const std::vector<swf::CharacterId>& wanted);
    void decodedOnWorker();
    bool adoptDecoded();
    void countShown();
    void fail(const QString& why);
    void paintFrame(QPainter& painter, const QRectF& stage, qreal devicePixelRatio);

    MovieHost& m_host;
    sound::SwfSoundPlayer m_sound;
    PlayerHost m_soundHost;
    // After the sound: the player reports to it until it is gone.
    std::unique_ptr<swf::Player> m_player;
    swf::render::Renderer m_renderer;
    // Counts changes of the player's state; a picture is current when it
    // was drawn at the count.
    std::uint64_t m_serial { 1 };
    // The picture the window shows, and the one the worker draws into.
    Picture m_shown;
    Picture m_back;
    // Set by the worker when m_back holds a finished picture, or when it
    // ran out of memory drawing it.
    std::mutex m_backMutex;
    bool m_backReady { false };
    bool m_backFailed { false };
    std::optional<Placement> m_placement;
    // After a request from the host the next paint shows its result.
    bool m_mustBeCurrent { true };
    // Ticks and input waiting for the worker, in order, and the frames
    // among them (a few at most, as the clock catches up no further).
    std::vector<Pending> m_pending;
    int m_deferredFrames { 0 };
    // The user's input changed the player since the last picture; the next
    // tick draws it.
    bool m_inputSinceDraw { false };
    // How long the last picture took to draw, wherever it was drawn.
    std::int64_t m_lastDrawUs { 0 };
    // What the window was last told, for while the worker draws.
    std::optional<swf::input::Cursor> m_cursor { swf::input::Cursor::Arrow };
    // With VELMORA_DRAW_STATS set, the frames shown each second go to
    // standard error.
    bool m_drawStats { false };
    std::uint64_t m_lastShownSerial { 0 };
    int m_shownThisSecond { 0 };
    QElapsedTimer m_statsClock;
    QObject m_uiThread;
    FrameClock m_clock;
    bool m_hasScripts { true };
    // Kept from the player, which goes when the movie fails.
    QSizeF m_stageSize;
    QColor m_background;
    int m_totalFrames { 0 };
    QString m_failure;
    QString m_fileName;
    // The bitmap the decoder finished, until the renderer takes it; set
    // instead when decoding ran out of memory.
    std::mutex m_decodedMutex;
    std::optional<DecodedBitmap> m_decoded;
    bool m_decodeFailed { false };
    // Last, so that they stop before what their jobs use goes away.
    FrameDrawer m_drawer;
    FrameDrawer m_decoder;
};

}
