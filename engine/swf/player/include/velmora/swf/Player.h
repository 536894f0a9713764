#pragma once
// The SWF engine's front door. A Player owns one parsed movie and its root
// timeline; the control drives it (play, stop, goto, one advance() per frame
// tick) and the renderer draws displayList(). Sounds and video frames go out
// through the PlayerHost.
//
// ActionScript 1/2 frame actions run after each step (load, advance, goto)
// through the script engine.
//
// The user's input comes in through mouseMove/mouseDown/.../keyDown/
// textInput; each call hit-tests, changes button states and runs the
// handlers it sets off before it returns. Editable text fields take their
// keys through a TextInputHandler (setTextInput).

#include <velmora/base/Result.h>
#include <velmora/swf/DisplayList.h>
#include <velmora/swf/Movie.h>
#include <velmora/swf/PlayerHost.h>
#include <velmora/swf/TimelineInstance.h>
#include <velmora/swf/input/InputDispatcher.h>
#include <velmora/swf/script/FieldInput.h>
#include <velmora/swf/script/MovieScripts.h>
#include <velmora/swf/text/FontBook.h>

#include <cstddef>
#include <cstdint>
#include <algorithm>
#include <memory>
#include <optional>
#include <string_view>
#include <string>
#include <vector>

namespace velmora::swf {

class As3Scripts;

// When the first frame's actions run. OnLoad: inside load(), as tools that
// render or trace a movie want. OnFirstShow: when the frame is first shown
// (showFirstFrame(), or else the first advance() or goto to another frame),
// so that calls the host makes right after loading (stop, play) come before
// them and a stop() in the first frame holds.
enum class FirstFrame : std::uint8_t { OnLoad, OnFirstShow };

// Where a movie lives, for the files it reads and the data it keeps.
struct MovieEnvironment {
    // The movie's file: it may load files from its folder and below.
    std::string moviePath;
    // Where shared objects are kept on disk (a per-user folder; each movie
    // gets one of its own below it). Empty: in memory only.
    std::string sharedObjectRoot;
    // The size of the file as stored (set by load()).
    std::size_t fileBytes { 0 };
};

class Player {
public:
    // Parses the movie and shows its first frame (reporting that frame's
    // sounds to `host`, which may be null and must outlive the player).
    // `scriptLimits` bound every run of the movie's actions.
    static Result<std::unique_ptr<Player>> load(std::vector<std::uint8_t> bytes, PlayerHost* host = nullptr,
        const LoadLimits& limits = {}, const script::ScriptLimits& scriptLimits = {},
        FirstFrame firstFrame = FirstFrame::OnLoad, const MovieEnvironment& environment = {});
    static constexpr std::size_t defaultMaxFileSize = 512u * 1024 * 1024;
    static Result<std::unique_ptr<Player>> loadFile(const std::string& path, PlayerHost* host = nullptr,
        std::size_t maxFileSize = defaultMaxFileSize, FirstFrame firstFrame = FirstFrame::OnLoad,
        const std::string& sharedObjectRoot = {});

    ~Player();
    Player(const Player&) = delete;
    Player& operator=(const Player&) = delete;

    const Movie& movie() const { return *m_movie; }
    // Frames of the root timeline that parsed complete (at least 1).
    std::size_t frameCount() const { return m_root->frameCount(); }
    double frameRate() const { return m_movie->header.frameRate; }
    // The stage in twips.
    Rect stageRect() const { return m_movie->header.frameSize; }
    Rgba backgroundColor() const { return m_movie->backgroundColor; }
    std::uint8_t version() const { return m_movie->header.version; }

    // 0-based.
    std::size_t currentFrame() const { return m_root->currentFrame(); }
    // Shows frame n, clamped to the last frame. Playing state is unchanged.
    void gotoFrame(std::size_t n)
    {
        if (m_firstFramePending && std::min(n, frameCount() - 1) == currentFrame())
            return;
        m_firstFramePending = false;
        startAs3();
        m_root->gotoFrame(n);
        m_scripts->runPending();
    }
    bool gotoLabel(const std::string& label)
    {
        m_firstFramePending = false;
        startAs3();
        bool found = m_root->gotoLabel(label);
        m_scripts->runPending();
        return found;
    }
    void play() { m_root->play(); }
    void stop() { m_root->stop(); }
    bool isPlaying() const { return m_root->isPlaying(); }
    // Flash loops the root timeline unless told otherwise.
    void setLooping(Looping looping) { m_looping = looping; }
    Looping looping() const { return m_looping; }

    // Runs the first frame's actions if they are still waiting
    // (FirstFrame::OnFirstShow).
    void showFirstFrame()
    {
        if (!m_firstFramePending)
            return;
        m_firstFramePending = false;
        startAs3();
        m_scripts->runPending();
    }

    // One frame tick: nested sprites advance; the root enters its next frame
    // when playing (at the last frame it loops or stops).
    void advance();

    // The user's input. Mouse positions are in stage pixels from the
    // stage's top-left corner.
    void mouseMove(double x, double y) { m_input->mouseMove(x, y); }
    void mouseDown(input::MouseButton button) { m_input->mouseDown(button); }
    void mouseUp(input::MouseButton button) { m_input->mouseUp(button); }
    void mouseWheel(int lines) { m_input->mouseWheel(lines); }
    void keyDown(const input::KeyEvent& key) { m_input->keyDown(key); }
    void keyUp(const input::KeyEvent& key) { m_input->keyUp(key); }
    void textInput(std::u32string_view text) { m_input->textInput(text); }
    void textCommand(const input::KeyEvent& key) { m_input->textCommand(key); }
    // The clipboard that text fields copy to and paste from: the desktop's;
    // null for one of the player's own. Must outlive the player.
    void setClipboard(script::Clipboard* clipboard) { m_fieldInput->setClipboard(clipboard); }
    void composition(const input::Composition& c) { m_input->composition(c); }
    void stageFocus(bool focused) { m_input->stageFocus(focused); }
    // What the pointer looks like over the stage, and whether a script hid it.
    input::Cursor cursor() { return m_input->cursor(); }
    bool mouseHidden() const { return m_input->mouseHidden(); }
    // The focus rectangle to draw (stage twips), while one shows.
    std::optional<Rect> focusRectangle() const { return m_input->focusRectangle(); }
    // Editable text fields; null for none. Must outlive the player.
    void setTextInput(input::TextInputHandler* text) { m_input->setTextInput(text); }
    input::InputDispatcher& input() { return *m_input; }

    const DisplayList& displayList() const { return m_root->displayList(); }
    const TimelineInstance& root() const { return *m_root; }

    // The movie's ActionScript: its interpreter, the runs it abandoned.
    const script::MovieScripts& scripts() const { return *m_scripts; }
    // Objects the script engine holds now (for memory checks).
    std::size_t scriptObjects() { return m_scripts->interpreter().liveObjects(); }

    // Set while the user's click or key press is being handled: only then may
    // the movie's getURL open an address in the browser.
    void setUserGesture(bool inProgress) { m_scripts->interpreter().setUserGesture(inProgress); }
    bool userGesture() { return m_scripts->interpreter().userGesture(); }

    // The host's CallFunction for a function that the movie registered with
    // ExternalInterface.addCallback: its answer (never an object), or
    // nullopt when the movie registered none of that name.
    std::optional<script::Value> callExternal(const std::string& name, std::vector<script::Value> args)
    {
        script::Value result;
        if (!m_scripts->interpreter().callExternal(name, std::move(args), result))
            return std::nullopt;
        m_scripts->runPending();
        return result;
    }

    // Replaces the host (null: no reports).
    void setHost(PlayerHost* host) { m_context.host = host; }

private:
    Player(std::unique_ptr<Movie>, PlayerHost*, const script::ScriptLimits&, FirstFrame, const MovieEnvironment&);

    std::unique_ptr<Movie> m_movie;
    std::unique_ptr<text::FontBook> m_fonts;
    PlaybackContext m_context;
    // Outlives the timelines, which report to it until they are gone.
    std::unique_ptr<script::MovieScripts> m_scripts;
    // Editable text fields take the keys and text the dispatcher hands them.
    std::unique_ptr<script::FieldInput> m_fieldInput;
    std::unique_ptr<TimelineInstance> m_root;
    // Refers to the root; goes first.
    std::unique_ptr<input::InputDispatcher> m_input;
    // The movie's ActionScript 3, if it has any.
    std::unique_ptr<As3Scripts> m_as3;
    void startAs3();
    Looping m_looping { Looping::Loop };
    bool m_firstFramePending { false };
};

}
