#pragma once
// One playing timeline: the root movie or a sprite instance. It owns the
// display list that its frames build, and advances the sprite instances on it.

#include <velmora/swf/DisplayList.h>
#include <velmora/swf/FrameScripts.h>
#include <velmora/swf/Movie.h>
#include <velmora/swf/PlayerHost.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace velmora::swf {

enum class Looping : std::uint8_t { Loop, StopAtEnd };

// Shared by all timelines of one player: the movie, the host and the limits
// that keep a hostile movie (a sprite that places itself) bounded.
struct PlaybackContext {
    const Movie* movie { nullptr };
    PlayerHost* host { nullptr };
    FrameScripts* scripts { nullptr };
    std::uint64_t nextInstanceId { 1 };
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
    // Shows frame n (clamped). A jump backwards rebuilds the list from frame
    // 0; objects that stay keep their state.
    void gotoFrame(std::size_t n);
    bool gotoLabel(const std::string& label);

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

    PlaybackContext& m_context;
    const Timeline& m_timeline;
    StreamId m_streamId;
    unsigned m_nesting;
    DisplayList m_list;
    std::size_t m_current { 0 };
    bool m_started { false };
    bool m_playing { true };
};

}
