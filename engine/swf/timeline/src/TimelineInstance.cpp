#include <velmora/swf/TimelineInstance.h>
#include <velmora/swf/text/EditField.h>

#include <algorithm>

namespace velmora::swf {

// The context and the timeline are held by reference and must outlive this object. The root counts
// towards liveSprites too.
TimelineInstance::TimelineInstance(PlaybackContext& context, const Timeline& timeline, StreamId streamId, unsigned nesting)
    : m_context(context)
    , m_timeline(timeline)
    , m_streamId(streamId)
    , m_nesting(nesting)
{
    ++m_context.liveSprites;
}

TimelineInstance::~TimelineInstance()
{
    // Reported from the destructor body, while the display list and drawing still exist, so the
    // engine can still look at them.
    if (m_context.scripts)
        m_context.scripts->timelineDestroyed(*this);
    --m_context.liveSprites;
}

std::size_t TimelineInstance::frameCount() const
{
    // Never 0, so that frameCount() - 1 cannot wrap around in gotoFrame.
    return std::max<std::size_t>(1, m_timeline.frames.size());
}

void TimelineInstance::start()
{
    if (m_started)
        return;
    m_started = true;
    m_current = 0;
    if (m_timeline.soundStreamHead && m_context.host)
        m_context.host->soundStreamHead(m_streamId, *m_timeline.soundStreamHead);
    if (m_timeline.frames.empty())
        return;
    replay(m_list, 0, 0);
    reportFrameEvents(0);
    createSprites();
}

void TimelineInstance::stop()
{
    // The host hears of the stop only when the timeline was playing; a second stop is silent.
    if (m_playing && m_timeline.soundStreamHead && m_context.host)
        m_context.host->soundStreamStop(m_streamId);
    m_playing = false;
}

void TimelineInstance::advance(Looping looping)
{
    if (!m_started)
        start();
    if (m_holdAdvance) {
        m_holdAdvance = false;
        return;
    }
    // Children first, from the top of the list down (the order in which
    // their frame actions then run); objects that this frame places start
    // at their frame 0 and advance from the next tick on.
    for (auto it = m_list.rbegin(); it != m_list.rend(); ++it)
        if (it->second.sprite)
            it->second.sprite->advance(Looping::Loop);
    if (!m_playing)
        return;
    if (m_current + 1 < frameCount()) {
        enterNextFrame();
        return;
    }
    if (looping == Looping::StopAtEnd) {
        stop();
        return;
    }
    if (frameCount() > 1)
        jumpTo(0);
}

void TimelineInstance::enterNextFrame()
{
    std::size_t next = m_current + 1;
    applyFrame(next);
    m_current = next;
    reportFrameEvents(next);
    createSprites();
}

void TimelineInstance::gotoFrame(std::size_t n)
{
    if (!m_started)
        start();
    // Past the end means the last frame: 50 in a timeline of 10 frames becomes 9.
    n = std::min(n, frameCount() - 1);
    if (n == m_current)
        return;
    // One step forward needs no second list, so it works on the live one as normal playback does.
    // Neither path changes whether the timeline is playing.
    if (n == m_current + 1) {
        enterNextFrame();
        return;
    }
    jumpTo(n);
}

bool TimelineInstance::gotoLabel(const std::string& label)
{
    auto frame = m_timeline.findLabel(label);
    if (!frame)
        return false;
    gotoFrame(*frame);
    return true;
}

// A jump builds the target frame's list without making any sprite timeline
// on the way (only the control tags are replayed), then keeps the objects of
// the old list that are the same placement, with their state.
void TimelineInstance::jumpTo(std::size_t target)
{
    if (m_timeline.frames.empty())
        return;
    DisplayList next;
    // Going forward continues from a copy of the current list, which shares its child timelines:
    // from frame 2 to 5, the tags of 3, 4 and 5 are applied. Going back starts from an empty list
    // at frame 0, so existing objects have to be matched up afterwards.
    if (target > m_current) {
        next = m_list;
        replay(next, m_current + 1, target);
    } else {
        replay(next, 0, target);
        adoptExisting(next);
    }
    // Must run before m_list is replaced: it compares both lists, and the engine is asked about
    // each clip while that clip is still in place.
    holdRemoved(m_list, next);
    m_list = std::move(next);
    m_current = target;
    createSprites();
    if (m_timeline.soundStreamHead && m_context.host && m_playing)
        m_context.host->soundStreamHead(m_streamId, *m_timeline.soundStreamHead);
    // Only the target frame's sounds and video are reported; those of the frames passed over are
    // not.
    reportFrameEvents(target);
}

void TimelineInstance::showState(const Timeline& state)
{
    DisplayList next;
    if (!state.frames.empty())
        for (const auto& tag : state.frames[0].tags)
            if (auto* place = std::get_if<PlaceObject>(&tag))
                applyPlace(next, *place, 0, m_context.movie);
    // Every state is placed as frame 0, so a character at the same depth in both states matches
    // and keeps its timeline.
    adoptExisting(next);
    m_list = std::move(next);
    createSprites();
}

void TimelineInstance::replay(DisplayList& list, std::size_t from, std::size_t to) const
{
    for (std::size_t f = from; f <= to && f < m_timeline.frames.size(); ++f) {
        for (const auto& tag : m_timeline.frames[f].tags) {
            // The frame index is recorded as placedAtFrame, which adoptExisting later compares.
            // Other tags, such as sounds, have no effect here.
            if (auto* place = std::get_if<PlaceObject>(&tag))
                applyPlace(list, *place, static_cast<std::uint32_t>(f), m_context.movie);
            else if (auto* remove = std::get_if<RemoveObject>(&tag))
                applyRemove(list, *remove);
        }
    }
}

void TimelineInstance::adoptExisting(DisplayList& next)
{
    // What scripts made or moved stays, whatever the timeline had there.
    for (const auto& [depth, object] : m_list)
        if (object.scripted || object.unloading)
            next.insert_or_assign(depth, object);
    for (auto& [depth, object] : next) {
        if (object.scripted || object.unloading)
            continue;
        auto old = m_list.find(depth);
        if (old == m_list.end())
            continue;
        const DisplayObject& was = old->second;
        if (was.characterId == object.characterId && was.placedAtFrame == object.placedAtFrame) {
            object.instanceId = was.instanceId;
            object.nameNumber = was.nameNumber;
            object.announced = was.announced;
            object.sprite = was.sprite;
            object.field = was.field;
        }
    }
}

// One frame's control tags on the live list: what they remove may be held
// for its unload handlers.
void TimelineInstance::applyFrame(std::size_t frame)
{
    if (frame >= m_timeline.frames.size())
        return;
    for (const auto& tag : m_timeline.frames[frame].tags) {
        if (auto* place = std::get_if<PlaceObject>(&tag)) {
            // A placement without the move flag on a depth that a timeline
            // object holds leaves that object in place (the new one goes
            // beneath it).
            // Movies of version 5 and before differ: there a clip with
            // unload handlers gives the depth up, and goes without running
            // them.
            auto it = m_list.find(place->depth);
            bool replaces = !place->move && it != m_list.end() && !it->second.scripted && !it->second.unloading
                && m_context.movie && m_context.movie->header.version <= 5;
            if (replaces && it->second.sprite && m_context.scripts
                && m_context.scripts->hasUnloadHandler(*it->second.sprite))
                m_list.erase(it);
            applyPlace(m_list, *place, static_cast<std::uint32_t>(frame), m_context.movie);
        } else if (auto* remove = std::get_if<RemoveObject>(&tag)) {
            auto it = m_list.find(remove->depth);
            if (it != m_list.end() && !it->second.scripted && !it->second.unloading)
                removeObject(it);
        }
    }
}

// A clip on its way out moves to a depth below every other, mirrored from
// its own (-32769 - depth, as scripts count depths), until it has unloaded.
void TimelineInstance::removeObject(DisplayList::iterator it)
{
    // In list depths this comes to -1 - depth: depth 1 is held at -2 and 16385 at -16386. Depths
    // from 0 up therefore land below 0, clear of everything still on stage.
    ListDepth scriptDepth = it->second.depth - scriptDepthOffset;
    ListDepth held = -32769 - scriptDepth + scriptDepthOffset;
    // Asked while the clip is still in place, so that its handlers can be
    // found.
    bool hold = it->second.sprite && m_context.scripts && !m_list.count(held)
        && m_context.scripts->holdForUnload(*it->second.sprite);
    // Taken out of the map before the erase, so that if this was the last owner, the clip's
    // destructor reports to the scripts only once the list no longer has it.
    DisplayObject object = std::move(it->second);
    m_list.erase(it);
    if (hold) {
        object.depth = held;
        object.unloading = true;
        // From the lowest depth, a clip still acting as a mask would cover everything up to its
        // clip depth.
        object.clipDepth = 0;
        m_list.emplace(held, std::move(object));
    }
}

// After a jump: clips that the new list no longer holds are held for their
// unload handlers like removed ones.
void TimelineInstance::holdRemoved(const DisplayList& before, DisplayList& after)
{
    if (!m_context.scripts)
        return;
    for (const auto& [depth, object] : before) {
        if (!object.sprite || object.unloading)
            continue;
        auto it = after.find(depth);
        // Compares the timeline itself, not the character: a fresh placement of the same sprite
        // means that the old clip is gone.
        if (it != after.end() && it->second.sprite == object.sprite)
            continue;
        ListDepth held = -32769 - (depth - scriptDepthOffset) + scriptDepthOffset;
        // A depth holds one object, so when the reserved one is taken the clip is not held and the
        // engine is not asked.
        if (after.count(held) || !m_context.scripts->holdForUnload(*object.sprite))
            continue;
        DisplayObject copy = object;
        copy.depth = held;
        copy.unloading = true;
        copy.clipDepth = 0;
        after.emplace(held, std::move(copy));
    }
}

const Timeline& TimelineInstance::emptyTimeline()
{
    static const Timeline empty {};
    return empty;
}

DisplayObject* TimelineInstance::placeClip(ListDepth depth, CharacterId id, const Timeline& timeline,
    const std::string& name)
{
    // Checked before anything is removed, so a refused call leaves the depth as it was. With
    // maxNesting 32, a parent at nesting 31 can still take a clip and one at 32 cannot.
    if (m_nesting + 1 > m_context.maxNesting || m_context.liveSprites >= m_context.maxSprites)
        return nullptr;
    auto existing = m_list.find(depth);
    if (existing != m_list.end())
        removeObject(existing);
    DisplayObject object;
    object.depth = depth;
    object.characterId = id;
    object.name = name;
    object.scripted = true;
    object.placedAtFrame = static_cast<std::uint32_t>(m_current);
    // The id is needed now, as it also serves as the new timeline's stream id.
    object.instanceId = m_context.nextInstanceId++;
    object.sprite = std::make_shared<TimelineInstance>(m_context, timeline, object.instanceId, m_nesting + 1);
    auto [slot, inserted] = m_list.insert_or_assign(depth, std::move(object));
    (void)inserted;
    // The list may change while the new clip starts (its first frame is
    // entered here); look the object up again afterwards.
    std::shared_ptr<TimelineInstance> sprite = slot->second.sprite;
    sprite->start();
    auto it = m_list.find(depth);
    // Null as well when the clip's first frame moved, removed or replaced it.
    return it != m_list.end() && it->second.sprite == sprite ? &it->second : nullptr;
}

void TimelineInstance::removeAt(ListDepth depth)
{
    // Unlike the timeline's tags, this also removes scripted objects. A clip already unloading is
    // left for destroyUnloaded, and an empty depth is ignored.
    auto it = m_list.find(depth);
    if (it != m_list.end() && !it->second.unloading)
        removeObject(it);
}

void TimelineInstance::destroyUnloaded(const TimelineInstance& child)
{
    for (auto it = m_list.begin(); it != m_list.end(); ++it) {
        if (it->second.sprite.get() == &child && it->second.unloading) {
            // The clip's destructor reports to the scripts: take it out of
            // the list before it goes.
            std::shared_ptr<TimelineInstance> keep = std::move(it->second.sprite);
            // The local pointer lets go after the erase, so `child` may no longer exist once this
            // returns.
            m_list.erase(it);
            return;
        }
    }
}

bool TimelineInstance::swapDepths(ListDepth from, ListDepth to)
{
    // False only when there is nothing at `from`. Swapping a depth with itself changes nothing,
    // not even the scripted mark.
    auto a = m_list.find(from);
    if (a == m_list.end() || from == to)
        return a != m_list.end();
    DisplayObject moving = std::move(a->second);
    m_list.erase(a);
    moving.scripted = true;
    auto b = m_list.find(to);
    if (b != m_list.end()) {
        DisplayObject other = std::move(b->second);
        m_list.erase(b);
        other.scripted = true;
        // The depth field must always agree with the map key, hence the removal and fresh
        // insertion of both objects. Their ids and timelines move along untouched.
        other.depth = from;
        m_list.emplace(from, std::move(other));
    }
    moving.depth = to;
    m_list.emplace(to, std::move(moving));
    return true;
}

Drawing& TimelineInstance::mutableDrawing()
{
    if (!m_drawing)
        m_drawing = std::make_shared<Drawing>();
    return *m_drawing;
}

void TimelineInstance::copyDrawing(const TimelineInstance& from)
{
    // A deep copy, so later drawing in one clip does not show in the other. A source without a
    // drawing clears this one.
    if (from.m_drawing)
        m_drawing = std::make_shared<Drawing>(*from.m_drawing);
    else
        m_drawing.reset();
}

const Timeline* TimelineInstance::childTimeline(CharacterId id) const
{
    if (!m_context.movie)
        return nullptr;
    // The result points into the movie, and child timelines keep a reference to it, so the movie
    // must outlive them.
    if (auto* sprite = m_context.movie->get<Sprite>(id))
        return &sprite->timeline;
    if (auto* button = m_context.movie->get<Button>(id))
        return &button->upState;
    return nullptr;
}

void TimelineInstance::createSprites()
{
    for (auto& [depth, object] : m_list) {
        if (object.instanceId == 0)
            object.instanceId = m_context.nextInstanceId++;
        if (!object.field && m_context.fonts && m_context.movie) {
            if (const auto* definition = m_context.movie->get<EditText>(object.characterId))
                object.field = std::make_shared<text::EditField>(*definition, *m_context.fonts);
        }
        const Timeline* timeline = object.sprite ? nullptr : childTimeline(object.characterId);
        if (object.nameNumber == 0 && object.name.empty() && (object.field || object.sprite || timeline))
            object.nameNumber = m_context.nextNameNumber++;
        if (object.sprite || !timeline)
            continue;
        // A sprite that places itself, directly or not, would nest forever;
        // beyond the limits it shows nothing.
        if (m_nesting + 1 > m_context.maxNesting || m_context.liveSprites >= m_context.maxSprites)
            continue;
        object.sprite = std::make_shared<TimelineInstance>(m_context, *timeline, object.instanceId, m_nesting + 1);
        object.sprite->start();
    }
}

void TimelineInstance::reportFrameEvents(std::size_t frame)
{
    // Scripts come first, so a stop() made during this call already holds back the stream block
    // below.
    if (m_context.scripts)
        m_context.scripts->frameEntered(*this, frame);
    PlayerHost* host = m_context.host;
    if (!host || frame >= m_timeline.frames.size() || !m_context.movie)
        return;
    const Movie& movie = *m_context.movie;
    for (const auto& tag : m_timeline.frames[frame].tags) {
        if (auto* start = std::get_if<StartSound>(&tag)) {
            // A sound given by class name is passed as null, and so is an id that names no sound.
            host->startSound(*start, start->className.empty() ? movie.get<Sound>(start->soundId) : nullptr);
        } else if (auto* block = std::get_if<SoundStreamBlock>(&tag)) {
            if (m_timeline.soundStreamHead && m_playing)
                host->soundStreamBlock(m_streamId, *m_timeline.soundStreamHead, *block, static_cast<std::uint32_t>(frame));
        } else if (auto* video = std::get_if<VideoFrameTag>(&tag)) {
            if (auto* stream = movie.get<VideoStream>(video->streamId))
                host->videoFrame(video->streamId, *stream, video->frameNumber);
        }
    }
}

}
