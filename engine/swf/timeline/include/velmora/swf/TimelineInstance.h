#pragma once
// One playing timeline: the root movie or a sprite instance. It owns the
// display list that its frames build, and advances the sprite instances on it.

#include <velmora/swf/DisplayList.h>
#include <velmora/swf/Drawing.h>
#include <velmora/swf/FrameScripts.h>
#include <velmora/swf/Movie.h>
#include <velmora/swf/PlayerHost.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace velmora::swf {

namespace text {
class FontBook;
}

enum class Looping : std::uint8_t { Loop, StopAtEnd };

// Shared by all timelines of one player: the movie, the host and the limits
// that keep a hostile movie (a sprite that places itself) bounded.
struct PlaybackContext {
    const Movie* movie { nullptr };
    PlayerHost* host { nullptr };
    FrameScripts* scripts { nullptr };
    // Measures the text of the movie's text fields; null: no field state.
    text::FontBook* fonts { nullptr };
    std::uint64_t nextInstanceId { 1 };
    std::uint64_t nextNameNumber { 1 };
    std::size_t liveSprites { 0 };
    std::size_t maxSprites { 20000 };
    unsigned maxNesting { 32 };
};

class TimelineInstance {
public:
    // `nesting` is 0 for the root. The first frame is not entered yet.
    TimelineInstance(PlaybackContext&, const Timeline&, StreamId, unsigned nesting);
    ~TimelineInstance();
    TimelineInstance(const TimelineInstance&) = delete;
    TimelineInstance& operator=(const TimelineInstance&) = delete;

    // Enters frame 0: builds its display list and reports its sounds.
    void start();

    // At least 1: a timeline without frames shows one empty frame.
    std::size_t frameCount() const;
    std::size_t currentFrame() const { return m_current; }
    const DisplayList& displayList() const { return m_list; }
    // For scripts that move or hide the objects of this timeline.
    DisplayList& mutableDisplayList() { return m_list; }
    const Timeline& timeline() const { return m_timeline; }
    bool isPlaying() const { return m_playing; }
    void play() { m_playing = true; }
    void stop();

    // One tick: the sprites already on stage advance, then this timeline
    // enters its next frame if playing. At the end it loops back to frame 0
    // or stops, as `looping` says (sprites always loop).
    void advance(Looping looping);
    // The next advance() leaves this timeline (and what it holds) where it
    // is: a clip that a script made has shown its first frame already.
    void holdNextAdvance() { m_holdAdvance = true; }
    // Shows frame n (clamped). A jump backwards rebuilds the list from frame
    // 0; objects that stay keep their state.
    void gotoFrame(std::size_t n);
    bool gotoLabel(const std::string& label);

    // What scripts do to the display list. Script-made objects are marked
    // `scripted`: the timeline's tags and jumps leave them alone.
    //
    // Places a new clip playing `timeline` at `depth`, replacing whatever
    // is there, and enters its first frame. Null beyond the nesting limits.
    DisplayObject* placeClip(ListDepth depth, CharacterId id, const Timeline& timeline, const std::string& name);
    // Removes the object at `depth` (clips with unload handlers stay until
    // those have run, see FrameScripts::holdForUnload).
    void removeAt(ListDepth depth);
    // Finishes the removal of a clip that was held for its unload handlers.
    void destroyUnloaded(const TimelineInstance& child);
    // Moves the object at `from` to `to`, and what was at `to` (if
    // anything) to `from`.
    bool swapDepths(ListDepth from, ListDepth to);

    // The shape that scripts draw into this clip, under its children.
    const Drawing* drawing() const { return m_drawing.get(); }
    Drawing& mutableDrawing();
    void copyDrawing(const TimelineInstance& from);

    // An empty timeline, for clips that scripts make from nothing.
    static const Timeline& emptyTimeline();
    // Buttons: shows another state (a one-frame timeline of the button's
    // records for that state). Characters that the states share stay as they
    // are, with their own timelines; the others come and go.
    void showState(const Timeline& state);

private:
    void enterNextFrame();
    void jumpTo(std::size_t target);
    void replay(DisplayList&, std::size_t from, std::size_t to) const;
    void adoptExisting(DisplayList& next);
    void createSprites();
    const Timeline* childTimeline(CharacterId) const;
    void reportFrameEvents(std::size_t frame);
    void applyFrame(std::size_t frame);
    void removeObject(DisplayList::iterator);
    void holdRemoved(const DisplayList& before, DisplayList& after);

    PlaybackContext& m_context;
    const Timeline& m_timeline;
    StreamId m_streamId;
    unsigned m_nesting;
    DisplayList m_list;
    std::shared_ptr<Drawing> m_drawing;
    std::size_t m_current { 0 };
    bool m_started { false };
    bool m_playing { true };
    bool m_holdAdvance { false };
};

}
