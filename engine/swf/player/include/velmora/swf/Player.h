#pragma once
// The SWF engine's front door. A Player owns one parsed movie and its root
// timeline; the control drives it (play, stop, goto, one advance() per frame
// tick) and the renderer draws displayList(). Sounds and video frames go out
// through the PlayerHost.
//
// ActionScript 1/2 frame actions run after each step (load, advance, goto)
// through the script engine.

#include <velmora/base/Result.h>
#include <velmora/swf/DisplayList.h>
#include <velmora/swf/Movie.h>
#include <velmora/swf/PlayerHost.h>
#include <velmora/swf/TimelineInstance.h>
#include <velmora/swf/script/MovieScripts.h>
#include <velmora/swf/text/FontBook.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace velmora::swf {

class Player {
public:
    // Parses the movie and shows its first frame (reporting that frame's
    // sounds to `host`, which may be null and must outlive the player).
    // `scriptLimits` bound every run of the movie's actions.
    static Result<std::unique_ptr<Player>> load(std::vector<std::uint8_t> bytes, PlayerHost* host = nullptr,
        const LoadLimits& limits = {}, const script::ScriptLimits& scriptLimits = {});
    static constexpr std::size_t defaultMaxFileSize = 512u * 1024 * 1024;
    static Result<std::unique_ptr<Player>> loadFile(const std::string& path, PlayerHost* host = nullptr,
        std::size_t maxFileSize = defaultMaxFileSize);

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
        m_root->gotoFrame(n);
        m_scripts->runPending();
    }
    bool gotoLabel(const std::string& label)
    {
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

    // One frame tick: nested sprites advance; the root enters its next frame
    // when playing (at the last frame it loops or stops).
    void advance()
    {
        m_scripts->beginTick();
        m_root->advance(m_looping);
        m_scripts->runPending();
    }

    const DisplayList& displayList() const { return m_root->displayList(); }
    const TimelineInstance& root() const { return *m_root; }

    // The movie's ActionScript: its interpreter, the runs it abandoned.
    const script::MovieScripts& scripts() const { return *m_scripts; }

    // Replaces the host (null: no reports).
    void setHost(PlayerHost* host) { m_context.host = host; }

private:
    Player(std::unique_ptr<Movie>, PlayerHost*, const script::ScriptLimits&);

    std::unique_ptr<Movie> m_movie;
    std::unique_ptr<text::FontBook> m_fonts;
    PlaybackContext m_context;
    // Outlives the timelines, which report to it until they are gone.
    std::unique_ptr<script::MovieScripts> m_scripts;
    std::unique_ptr<TimelineInstance> m_root;
    Looping m_looping { Looping::Loop };
};

}
