// The display list operations that scripts ask of the movie: clips made,
// copied, moved and removed, their depths, bounds and drawings.

#include <velmora/swf/Bounds.h>
#include <velmora/swf/script/MovieScripts.h>

#include <algorithm>
#include <cctype>
#include <limits>

namespace velmora::swf::script {

namespace {

// A Clip pointer is an opaque handle here: it holds the address of a TimelineInstance and must not
// be dereferenced as anything else. The handle owns nothing, which is why the methods that receive
// one pass it through live() and treat null as a clip that is gone.
Clip* clipOf(TimelineInstance* timeline) { return reinterpret_cast<Clip*>(timeline); }

// The size test has to come first, because this form of std::equal reads as many bytes from b as a
// has. The lambda takes unsigned char since std::tolower is undefined for negative values other
// than EOF.
bool equalsIgnoreCase(const std::string& a, const std::string& b)
{
    return a.size() == b.size()
        && std::equal(a.begin(), a.end(), b.begin(), [](unsigned char x, unsigned char y) {
               return std::tolower(x) == std::tolower(y);
           });
}

}

// Gives null without a movie, for an empty name, or when no export reached so far has the name.
const Sprite* MovieScripts::exported(const std::string& linkage)
{
    const Movie* movie = m_context.movie;
    if (!movie || linkage.empty())
        return nullptr;
    // The last tag that gave the name wins; names compare without case, as
    // the player's dictionary of names does.
    const Movie::Export* found = nullptr;
    // There is no early exit, so later matches replace earlier ones. With "Ball" as id 5 in frame
    // 0 and "ball" as id 9 in frame 3, the result is id 5 while m_rootReached is 2 and id 9 once
    // it is 3.
    for (const auto& e : movie->exports)
        if (e.frame <= m_rootReached && equalsIgnoreCase(e.name, linkage))
            found = &e;
    return found ? movie->get<Sprite>(found->id) : nullptr;
}

// The reverse of exported(): it searches by character id, under the same frame limit and with the
// last match winning. The name keeps the case it was exported with, and an empty string means
// there is none.
std::string MovieScripts::linkageOf(Clip* clip)
{
    TimelineInstance* t = live(clip);
    DisplayObject* o = t ? objectOf(t) : nullptr;
    if (!o || !m_context.movie)
        return std::string();
    std::string name;
    for (const auto& e : m_context.movie->exports)
        if (e.id == o->characterId && e.frame <= m_rootReached)
            name = e.name;
    return name;
}

// Places a new instance of an exported sprite in the parent's display list. A dead parent, an
// unknown linkage or a depth that toListDepth refuses gives null before anything has changed.
Clip* MovieScripts::attachClip(Clip* parent, const std::string& linkage, const std::string& name, std::int32_t depth)
{
    TimelineInstance* t = live(parent);
    const Sprite* sprite = exported(linkage);
    ListDepth at;
    if (!t || !sprite || !toListDepth(depth, at))
        return nullptr;
    CharacterId id = 0;
    // A sprite was found, so exported() has already seen a non-null movie. Comparing sprite
    // pointers as well as names picks the id that belongs to that sprite.
    for (const auto& e : m_context.movie->exports)
        if (equalsIgnoreCase(e.name, linkage) && m_context.movie->get<Sprite>(e.id) == sprite)
            id = e.id;
    // The flag is raised on both sides of the change. Should something clear it while the clip is
    // being placed, the second assignment still marks the finished list as new.
    m_treeDirty = true;
    DisplayObject* o = t->placeClip(at, id, sprite->timeline, name);
    m_treeDirty = true;
    return takePlacedClip(o);
}

// Shared last step of attachClip and createEmptyClip. It drops the new clip's queued entries that
// have event 0x40000 and no block; its other entries stay queued. duplicateClip returns its handle
// without this step.
Clip* MovieScripts::takePlacedClip(DisplayObject* placed)
{
    if (!placed)
        return nullptr;
    TimelineInstance* made = placed->sprite.get();
    std::erase_if(m_queue, [&](const Pending& p) { return p.timeline == made && !p.block && p.event == 0x40000; });
    return clipOf(made);
}

// Works like attachClip, but with character id 0 and the shared empty timeline in place of an
// exported sprite.
Clip* MovieScripts::createEmptyClip(Clip* parent, const std::string& name, std::int32_t depth)
{
    TimelineInstance* t = live(parent);
    ListDepth at;
    if (!t || !toListDepth(depth, at))
        return nullptr;
    m_treeDirty = true;
    DisplayObject* o = t->placeClip(at, 0, TimelineInstance::emptyTimeline(), name);
    m_treeDirty = true;
    return takePlacedClip(o);
}

Clip* MovieScripts::duplicateClip(Clip* clip, const std::string& name, std::int32_t depth)
{
    TimelineInstance* t = live(clip);
    if (!t || t == m_root)
        return nullptr;
    TimelineInstance* parent = m_parents[t];
    DisplayObject* from = objectOf(t);
    ListDepth at;
    if (!parent || !from || !toListDepth(depth, at))
        return nullptr;
    // Copied before the list changes under the pointer.
    DisplayObject original = *from;
    // Looked up before the list changes, then recorded for the copy in m_copiedPlace.
    const PlaceObject* place = placeOf(t);
    // A shared owner for the source timeline. Placing at the source's own depth may replace it,
    // yet t is a raw pointer that copyDrawing reads afterwards.
    std::shared_ptr<TimelineInstance> keep = original.sprite;
    m_treeDirty = true;
    DisplayObject* o = parent->placeClip(at, original.characterId, t->timeline(), name);
    m_treeDirty = true;
    if (!o)
        return nullptr;
    o->matrix = original.matrix;
    o->colorTransform = original.colorTransform;
    o->ratio = original.ratio;
    // The copy does not take over a clip layer's masking, even when the source is one.
    o->clipDepth = 0;
    o->blendMode = original.blendMode;
    o->filters = original.filters;
    o->cacheAsBitmap = original.cacheAsBitmap;
    o->visible = original.visible;
    o->sprite->copyDrawing(*t);
    if (place)
        m_copiedPlace[o->sprite.get()] = place;
    return clipOf(o->sprite.get());
}

// The root cannot be removed, nor can a clip that is already unloading. Script depths 0 to 1048575
// qualify; a clip the timeline placed sits below scriptDepthOffset and stays.
void MovieScripts::removeClip(Clip* clip)
{
    TimelineInstance* t = live(clip);
    if (!t || t == m_root)
        return;
    DisplayObject* o = objectOf(t);
    // Only clips at the depths scripts use can be removed this way.
    if (!o || o->unloading || o->depth < scriptDepthOffset || o->depth - scriptDepthOffset >= 1048576)
        return;
    TimelineInstance* parent = m_parents[t];
    m_treeDirty = true;
    parent->removeAt(o->depth);
    m_treeDirty = true;
}

// Empties a clip but leaves the clip itself in its parent. Unlike removeClip, it accepts the root.
void MovieScripts::unloadClip(Clip* clip)
{
    TimelineInstance* t = live(clip);
    if (!t)
        return;
    // Depths are gathered first because removeAt changes the list that the loop is walking.
    std::vector<ListDepth> depths;
    for (const auto& [depth, object] : t->displayList())
        if (!object.unloading)
            depths.push_back(depth);
    m_treeDirty = true;
    for (ListDepth d : depths)
        t->removeAt(d);
    if (t->drawing())
        t->mutableDrawing().clear();
    t->stop();
    m_treeDirty = true;
}

// Script depths are list depths less scriptDepthOffset, so a clip placed by the timeline at list
// depth 1 reports 1 - scriptDepthOffset.
std::optional<std::int32_t> MovieScripts::depthOf(Clip* clip)
{
    TimelineInstance* t = live(clip);
    // Testing t as well keeps a dead clip from matching a null m_root.
    if (t == m_root && t)
        return -scriptDepthOffset;
    DisplayObject* o = t ? objectOf(t) : nullptr;
    if (!o)
        return std::nullopt;
    return o->depth - scriptDepthOffset;
}

// Before moving, the clip and a clip at the target depth, if there is one, get their placement
// stored in m_copiedPlace. A record already stored is kept. The highest script depth accepted is
// 2130690044.
bool MovieScripts::swapDepths(Clip* clip, std::int32_t depth)
{
    TimelineInstance* t = live(clip);
    if (!t || t == m_root)
        return false;
    DisplayObject* o = objectOf(t);
    ListDepth to;
    if (!o || o->unloading || !toListDepth(depth, to) || to >= scriptDepthOffset + 2130690045)
        return false;
    TimelineInstance* parent = m_parents[t];
    // Clip events stay with the clips, wherever they move.
    for (TimelineInstance* moved : { t, parent->displayList().count(to) ? parent->displayList().at(to).sprite.get() : nullptr })
        if (moved && !m_copiedPlace.count(moved))
            if (const PlaceObject* place = placeOf(moved))
                m_copiedPlace[moved] = place;
    m_treeDirty = true;
    return parent->swapDepths(o->depth, to);
}

// One above the highest occupied script depth: with 0 and 7 in use the answer is 8, and with
// timeline depths alone it is 0. Clips being unloaded do not count.
std::int32_t MovieScripts::nextHighestDepth(Clip* clip)
{
    TimelineInstance* t = live(clip);
    if (!t)
        return 0;
    // Worked out in 64 bits so that adding 1 cannot overflow; the result is clamped on return.
    std::int64_t next = 0;
    for (const auto& [depth, object] : t->displayList())
        if (depth >= scriptDepthOffset && !object.unloading)
            next = std::max<std::int64_t>(next, static_cast<std::int64_t>(depth) - scriptDepthOffset + 1);
    return static_cast<std::int32_t>(std::min<std::int64_t>(next, std::numeric_limits<std::int32_t>::max()));
}

// Gives null both for an empty depth and for an object there that is not a clip, whereas
// occupied() answers true for the latter.
Clip* MovieScripts::clipAtDepth(Clip* clip, std::int32_t depth)
{
    TimelineInstance* t = live(clip);
    ListDepth at;
    if (!t || !toListDepth(depth, at))
        return nullptr;
    auto it = t->displayList().find(at);
    if (it == t->displayList().end() || !it->second.sprite)
        return nullptr;
    return clipOf(it->second.sprite.get());
}

bool MovieScripts::occupied(Clip* clip, std::int32_t depth)
{
    TimelineInstance* t = live(clip);
    ListDepth at;
    return t && toListDepth(depth, at) && t->displayList().count(at);
}

// Multiplies the placements from the clip upwards, with the outer matrix on the left. The root's
// own placement is left out, and a dead clip gives the default matrix.
Matrix MovieScripts::toStage(Clip* clip)
{
    Matrix m;
    TimelineInstance* t = live(clip);
    // The count stops the walk if the parent links ever form a loop.
    for (int guard = 0; t && t != m_root && guard < 1000; ++guard) {
        DisplayObject* o = objectOf(t);
        if (!o)
            break;
        m = concatenate(o->matrix, m);
        t = m_parents[t];
    }
    return m;
}

std::optional<Rect> MovieScripts::localBounds(Clip* clip)
{
    TimelineInstance* t = live(clip);
    if (!t || !m_context.movie)
        return std::nullopt;
    return timelineBounds(*t, *m_context.movie, Matrix {});
}

// The pointer leads into the parent's display list, so do not hold it across a change to that
// list.
DisplayObject* MovieScripts::placement(Clip* clip)
{
    TimelineInstance* t = live(clip);
    return t ? objectOf(t) : nullptr;
}

Drawing* MovieScripts::drawing(Clip* clip)
{
    TimelineInstance* t = live(clip);
    return t ? &t->mutableDrawing() : nullptr;
}

// The old mask is released before the new one is looked at, so a null or dead mask, or the clip
// itself, simply leaves the clip unmasked.
void MovieScripts::setMask(Clip* clip, Clip* mask)
{
    TimelineInstance* t = live(clip);
    DisplayObject* o = t ? objectOf(t) : nullptr;
    // A clip layer masks; it is not masked in turn.
    if (!o || o->clipDepth != 0)
        return;
    // The link to the mask is weak; a mask that has gone since needs no reset.
    if (auto old = o->mask.lock())
        if (DisplayObject* was = objectOf(old.get()))
            was->isMask = false;
    o->mask.reset();
    TimelineInstance* m = live(mask);
    DisplayObject* maskObject = m && m != t ? objectOf(m) : nullptr;
    if (!maskObject)
        return;
    o->mask = maskObject->sprite;
    maskObject->isMask = true;
    // A clip layer that becomes a script's mask no longer masks its layer.
    maskObject->clipDepth = 0;
}

}
