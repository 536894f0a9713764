#include <velmora/swf/script/MovieScripts.h>
#include <velmora/swf/text/EditField.h>

#include <velmora/swf/Bounds.h>

#include <algorithm>
#include <cctype>
#include <cmath>

namespace velmora::swf::script {

namespace {

// The handle and the timeline share one address, and no separate clip object lies behind it. The
// cast alone says nothing about whether the timeline still exists; live does that check.
TimelineInstance* timelineOf(Clip* clip)
{
    return reinterpret_cast<TimelineInstance*>(clip);
}

Clip* clipOf(TimelineInstance* timeline)
{
    return reinterpret_cast<Clip*>(timeline);
}

// Names fold ASCII letters only, whatever the process's locale.
char asciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool sameName(std::string_view a, std::string_view b, bool caseSensitive)
{
    if (a.size() != b.size())
        return false;
    if (caseSensitive)
        return a == b;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (asciiLower(a[i]) != asciiLower(b[i]))
            return false;
    return true;
}

// The name scripts see: the placed name, or "instanceN" for an object
// placed without one.
std::string shownName(const DisplayObject& object)
{
    if (!object.name.empty())
        return object.name;
    return "instance" + std::to_string(object.nameNumber ? object.nameNumber : object.instanceId);
}

bool hasName(const DisplayObject& object, std::string_view name, bool caseSensitive)
{
    if (!object.name.empty())
        return sameName(object.name, name, caseSensitive);
    return name.size() > 8 && sameName(name.substr(0, 8), "instance", caseSensitive)
        && sameName(shownName(object), name, caseSensitive);
}

constexpr double radiansToDegrees = 180.0 / M_PI;

// Clip event flags as stored (little-endian), in the order the format lists them.
constexpr std::uint32_t eventLoad = 0x01;
constexpr std::uint32_t eventEnterFrame = 0x02;
constexpr std::uint32_t eventUnload = 0x04;
constexpr std::uint32_t eventInitialize = 0x200;
constexpr std::uint32_t eventConstruct = 0x40000;
// A record with this flag carries one extra byte, the key code, ahead of its actions.
constexpr std::uint32_t eventKeyPress = 0x20000;

// Reads size bytes, lowest first, and moves pos past them: 01 02 gives 0x0201. There is no bounds
// test here, so the caller must make sure that pos + size lies within b.
std::uint32_t readFlags(const std::vector<std::uint8_t>& b, std::size_t& pos, std::size_t size)
{
    std::uint32_t v = 0;
    for (std::size_t i = 0; i < size; ++i)
        v |= static_cast<std::uint32_t>(b[pos + i]) << (8 * i);
    pos += size;
    return v;
}

}

MovieScripts::MovieScripts(PlaybackContext& context, ScriptLimits limits)
    : m_context(context)
{
    // The interpreter is made at the end of this constructor, because the version and the adjusted
    // limits are passed to it there.
    std::uint8_t version = context.movie ? context.movie->header.version : 10;
    // ScriptLimits (SWF 7): MaxRecursionDepth (UI16), then the script
    // timeout, which the run's action budget stands for here.
    if (context.movie) {
        for (const auto& tag : context.movie->unknownTags) {
            // The first ScriptLimits tag with a complete depth field decides; shorter ones are
            // passed over.
            if (tag.code != 65 || tag.body.size() < 2)
                continue;
            // The depth is stored low byte first, so 00 01 means 256. A depth of 0 keeps the limit
            // the caller gave.
            unsigned depth = tag.body[0] | (tag.body[1] << 8);
            if (depth > 0)
                limits.maxCallDepth = depth;
            break;
        }
    }
    m_interpreter = std::make_unique<Interpreter>(static_cast<ScriptHost&>(*this), version, limits);
}

MovieScripts::~MovieScripts() = default;

void MovieScripts::setRoot(TimelineInstance* root)
{
    m_root = root;
    // The parent map is not rebuilt here but at the next lookup, so several changes in a row cost
    // one walk.
    m_treeDirty = true;
}

void MovieScripts::frameEntered(TimelineInstance& timeline, std::size_t frame)
{
    m_treeDirty = true;
    if (&timeline == m_root)
        m_rootReached = std::max(m_rootReached, frame);
    // A clip's load event follows the actions of its first frame.
    bool first = m_loaded.insert(&timeline).second;
    // A new clip is constructed (its class, its initialize events) before
    // its first frame's actions run.
    if (first && &timeline != m_root) {
        // Construction goes ahead of the unload events that the same frame's
        // removals queued just before.
        auto at = m_queue.end();
        while (at != m_queue.begin() && !std::prev(at)->block && std::prev(at)->event == eventUnload)
            --at;
        m_queue.insert(at, Pending { &timeline, nullptr, eventConstruct });
    }
    const auto& frames = timeline.timeline().frames;
    if (frame >= frames.size()) {
        if (first)
            m_queue.push_back(Pending { &timeline, nullptr, eventLoad });
        return;
    }
    // A step already holding more blocks than it may run drops the frame.
    if (m_queue.size() >= m_interpreter->limits().maxRunsPerStep)
        return;
    // Init actions of this frame run once, before any frame action of it.
    std::size_t firstAction = m_queue.size();
    for (const auto& tag : frames[frame].tags) {
        auto* block = std::get_if<ActionBlock>(&tag);
        if (!block)
            continue;
        if (block->init) {
            if (m_initDone.insert(block).second)
                m_queue.insert(m_queue.begin() + static_cast<std::ptrdiff_t>(firstAction++), Pending { &timeline, block });
        } else {
            m_queue.push_back(Pending { &timeline, block });
        }
    }
    if (first && &timeline != m_root)
        m_queue.push_back(Pending { &timeline, nullptr, eventLoad });
}

void MovieScripts::timelineDestroyed(TimelineInstance& timeline)
{
    // Entries that refer to the timeline are blanked rather than erased, because this can be
    // called from inside an action while runPending walks m_batch by index. Erasing would shift
    // the entries still to run; a null timeline is simply skipped.
    m_treeDirty = true;
    for (auto& p : m_queue)
        if (p.timeline == &timeline)
            p.timeline = nullptr;
    for (auto& p : m_batch)
        if (p.timeline == &timeline)
            p.timeline = nullptr;
    for (auto& r : m_inputRuns)
        if (r.timeline == &timeline)
            r.timeline = nullptr;
    if (&timeline == m_root)
        m_root = nullptr;
    // Forgetting the address matters because a later timeline may be allocated at the same place,
    // and it must count as new in frameEntered.
    m_loaded.erase(&timeline);
    m_copiedPlace.erase(&timeline);
    std::replace(m_enterFrame.begin(), m_enterFrame.end(), &timeline, static_cast<TimelineInstance*>(nullptr));
    m_interpreter->clipRemoved(clipOf(&timeline));
}

void MovieScripts::rebuildTree()
{
    if (!m_treeDirty)
        return;
    m_parents.clear();
    m_depthHints.clear();
    m_fieldParents.clear();
    // Walks the display lists from the root, so afterwards m_parents holds just the sprites that
    // can be reached from it. live depends on this: a timeline that is not in the map is treated
    // as gone. Without a root the maps stay empty.
    if (m_root) {
        std::vector<TimelineInstance*> work { m_root };
        while (!work.empty()) {
            TimelineInstance* t = work.back();
            work.pop_back();
            for (auto& [depth, object] : t->mutableDisplayList()) {
                if (object.field)
                    m_fieldParents.emplace(object.field.get(), t);
                // emplace reports whether the sprite is new, so one that was already recorded is
                // not walked a second time.
                if (object.sprite && m_parents.emplace(object.sprite.get(), t).second) {
                    m_depthHints.emplace(object.sprite.get(), depth);
                    work.push_back(object.sprite.get());
                }
            }
        }
    }
    // A binding belongs to a placed field. One whose field is no longer on a display list is
    // dropped, so a field placed later is treated as freshly bound.
    for (auto it = m_bindings.begin(); it != m_bindings.end();)
        it = m_fieldParents.count(it->first) ? std::next(it) : m_bindings.erase(it);
    m_treeDirty = false;
}

const Code& MovieScripts::codeOf(const ActionBlock& block)
{
    // The block's bytes are copied once into a shared buffer and found again by the block's
    // address, so repeated visits to a frame do not copy them again.
    auto it = m_code.find(&block);
    if (it == m_code.end())
        it = m_code.emplace(&block, std::make_shared<const std::vector<std::uint8_t>>(block.actions)).first;
    return it->second;
}

void MovieScripts::beginTick()
{
    double rate = m_context.movie ? m_context.movie->header.frameRate : 0;
    // The script clock advances by one frame time, not by real time: 25 frames a second add 40 ms.
    // A rate of 0 or less, or of 1000 and more, counts as 12, which adds about 83.3 ms.
    m_clockMs += 1000.0 / (rate > 0 && rate < 1000 ? rate : 12.0);
    // Tells the next runPending that a tick has passed, so that timers run once even if it is
    // called several times before the next tick.
    m_ticked = true;
    rebuildTree();
    m_enterFrame.clear();
    if (!m_root)
        return;
    // Parents before children, as the frame actions run.
    std::vector<TimelineInstance*> work { m_root };
    // The list grows while it is walked, so it is read by index; push_back could invalidate an
    // iterator. Appending children at the end puts a whole level before the next one. The bound
    // stops a runaway list.
    for (std::size_t i = 0; i < work.size() && i < 100000; ++i) {
        m_enterFrame.push_back(work[i]);
        for (auto& [depth, object] : work[i]->mutableDisplayList())
            if (object.sprite)
                work.push_back(object.sprite.get());
    }
}

void MovieScripts::countRun(RunStatus status)
{
    // A run counts towards the step's limit whether it finished or not; an abandoned one is also
    // reported to the host with the interpreter's reason.
    ++m_runsThisStep;
    if (status != RunStatus::Abandoned)
        return;
    ++m_abandoned;
    if (m_context.host)
        m_context.host->scriptError(m_interpreter->abandonReason());
}

const PlaceObject* MovieScripts::placeOf(TimelineInstance* t)
{
    rebuildTree();
    if (auto copied = m_copiedPlace.find(t); copied != m_copiedPlace.end())
        return copied->second;
    auto parent = m_parents.find(t);
    DisplayObject* o = objectOf(t);
    if (parent == m_parents.end() || !o || o->scripted)
        return nullptr;
    const auto& frames = parent->second->timeline().frames;
    if (o->placedAtFrame >= frames.size())
        return nullptr;
    const auto& tags = frames[o->placedAtFrame].tags;
    // A clip held for its unload handlers sits at its mirrored depth
    // (-32769 - depth); its tag names the depth it was placed at.
    ListDepth depth = o->unloading ? -32769 - (o->depth - scriptDepthOffset) + scriptDepthOffset : o->depth;
    auto matches = [&](std::size_t i) {
        auto* p = std::get_if<PlaceObject>(&tags[i]);
        return p && p->depth == depth && p->characterId == o->characterId ? p : nullptr;
    };
    // The index is a guess (a frame's tags may have been freed and another
    // frame's put in their place): what it names is checked, and a miss
    // reads the frame and indexes it again.
    auto& index = m_placeIndex[tags.data()];
    if (auto found = index.find({ depth, o->characterId }); found != index.end())
        if (found->second < tags.size())
            if (auto* place = matches(found->second))
                return place;
    index.clear();
    for (std::size_t i = 0; i < tags.size(); ++i)
        if (auto* p = std::get_if<PlaceObject>(&tags[i]); p && p->characterId)
            index[{ p->depth, *p->characterId }] = i;
    auto found = index.find({ depth, o->characterId });
    return found != index.end() ? matches(found->second) : nullptr;
}

const std::vector<MovieScripts::ClipAction>& MovieScripts::clipActionsOf(TimelineInstance* t)
{
    static const std::vector<ClipAction> none;
    const PlaceObject* place = placeOf(t);
    if (!place || place->clipActions.empty())
        return none;
    // Clip events belong to movie clips: a button placed with them ignores
    // them.
    if (m_context.movie && place->characterId && m_context.movie->get<Button>(*place->characterId))
        return none;
    auto it = m_clipActions.find(place);
    if (it != m_clipActions.end())
        return it->second;
    // CLIPACTIONS: reserved u16, all-event flags, then records of event
    // flags, a u32 size, a key code for KeyPress, and the actions; a zero
    // flag field ends it. Flags are 32 bits from SWF 6 on, 16 before.
    std::vector<ClipAction> list;
    const auto& b = place->clipActions;
    std::size_t flagSize = m_context.movie && m_context.movie->header.version >= 6 ? 4 : 2;
    std::size_t pos = 2 + flagSize;
    while (pos + flagSize <= b.size()) {
        std::uint32_t events = readFlags(b, pos, flagSize);
        if (events == 0 || pos + 4 > b.size())
            break;
        std::uint32_t size = readFlags(b, pos, 4);
        std::size_t start = pos;
        std::size_t end = std::min(b.size(), start + size);
        std::uint8_t keyCode = 0;
        if ((events & eventKeyPress) && start < end)
            keyCode = b[start];
        if (events & eventKeyPress)
            start = std::min(end, start + 1);
        list.push_back(ClipAction { events, std::make_shared<const std::vector<std::uint8_t>>(b.begin() + static_cast<std::ptrdiff_t>(start), b.begin() + static_cast<std::ptrdiff_t>(end)), keyCode });
        pos = end;
    }
    return m_clipActions.emplace(place, std::move(list)).first->second;
}

void MovieScripts::runEvent(TimelineInstance* t, std::uint32_t event)
{
    // The clip may have gone between queueing and now. live compares the address without following
    // it, so this test also holds for a timeline that was destroyed.
    if (!live(clipOf(t)))
        return;
    // Copied: a handler may load more clips and grow the cache.
    std::vector<ClipAction> actions = clipActionsOf(t);
    // One record can answer several events, so flags are tested with a mask. The clip is tested
    // again before each handler, since the one before may have removed it.
    auto runActions = [&](std::uint32_t events) {
        for (const auto& action : actions)
            if ((action.events & events) && live(clipOf(t)))
                countRun(m_interpreter->run(action.code, clipOf(t)));
    };
    if (event == eventConstruct) {
        // onClipEvent(construct), the class registered for the clip's
        // linkage name, then onClipEvent(initialize).
        runActions(eventConstruct);
        // The linkage name is read after the construct handlers and the clip is tested again,
        // because those handlers may have removed it.
        std::string linkage = linkageOf(clipOf(t));
        if (!linkage.empty() && live(clipOf(t)))
            countRun(m_interpreter->constructClip(clipOf(t), linkage));
        runActions(eventInitialize);
        return;
    }
    // For the other events the onClipEvent handlers run first, then the clip's method of the
    // matching name, if the event has one in the list below.
    runActions(event);
    if (!live(clipOf(t)))
        return;
    const char* method = event == eventEnterFrame ? "onEnterFrame"
        : event == eventLoad                      ? "onLoad"
        : event == eventUnload                    ? "onUnload"
                                                  : nullptr;
    if (method)
        countRun(m_interpreter->callClipMethod(clipOf(t), method));
    // The clip was kept on its parent's list so that its unload handlers could still use it; now
    // the parent lets it go. The tree is rebuilt first because the handlers may have changed it,
    // and t is not used after destroyUnloaded.
    if (event == eventUnload && live(clipOf(t))) {
        rebuildTree();
        auto parent = m_parents.find(t);
        if (parent != m_parents.end())
            parent->second->destroyUnloaded(*t);
        m_treeDirty = true;
    }
}

bool MovieScripts::hasClipEvent(TimelineInstance* t, std::uint32_t event)
{
    for (const auto& action : clipActionsOf(t))
        if (action.events & event)
            return true;
    return false;
}

bool MovieScripts::hasUnloadHandler(TimelineInstance& t)
{
    return m_root && (hasClipEvent(&t, eventUnload) || m_interpreter->hasMethod(clipOf(&t), "onUnload"));
}

bool MovieScripts::holdForUnload(TimelineInstance& t)
{
    m_treeDirty = true;
    if (!hasUnloadHandler(t))
        return false;
    m_queue.push_back(Pending { &t, nullptr, eventUnload });
    return true;
}

void MovieScripts::runPending()
{
    m_runsThisStep = 0;
    m_interpreter->beginStep(m_interpreter->limits().maxActionsPerStep);
    // Fields placed by this step bind their variables before any action.
    syncFields();
    // Timers and finished loads have their turn once per tick, first.
    if (m_ticked) {
        m_ticked = false;
        m_interpreter->runScheduled();
    }
    runInput();
    std::vector<TimelineInstance*> enterFrame = std::move(m_enterFrame);
    m_enterFrame.clear();
    for (std::size_t i = 0; i < enterFrame.size(); ++i)
        if (enterFrame[i])
            runEvent(enterFrame[i], eventEnterFrame);

    // Gotos inside actions queue more frames; a movie whose frames keep
    // jumping to each other stops after this many rounds in one step.
    constexpr int maxRounds = 64;
    for (int round = 0; round < maxRounds && !m_queue.empty(); ++round) {
        m_batch = std::move(m_queue);
        m_queue.clear();
        for (std::size_t i = 0; i < m_batch.size(); ++i) {
            if (m_runsThisStep >= m_interpreter->limits().maxRunsPerStep) {
                // The rest of the step's blocks are dropped, like one run
                // that passed its budget.
                ++m_abandoned;
                m_queue.clear();
                break;
            }
            Pending p = m_batch[i];
            if (!p.timeline || !live(clipOf(p.timeline)))
                continue;
            if (!p.block)
                runEvent(p.timeline, p.event);
            else
                countRun(m_interpreter->run(codeOf(*p.block), clipOf(p.timeline)));
        }
        m_batch.clear();
    }
    m_queue.clear();
    syncFields();
}

// ---------------------------------------------------------------------------
// ScriptHost

TimelineInstance* MovieScripts::live(Clip* clip)
{
    // Turns a handle into a timeline, or null if it is not the root and not reachable from it. The
    // pointer is compared and looked up but not followed, so a handle kept by a script after its
    // clip was destroyed can be passed in.
    TimelineInstance* t = timelineOf(clip);
    if (!t)
        return nullptr;
    if (t == m_root)
        return t;
    rebuildTree();
    return m_parents.count(t) ? t : nullptr;
}

DisplayObject* MovieScripts::objectOf(TimelineInstance* t)
{
    // Reads the parent map as it stands, so the caller must have brought it up to date through
    // live or rebuildTree. The root is on no display list and gives null.
    auto it = m_parents.find(t);
    if (it == m_parents.end())
        return nullptr;
    auto& list = it->second->mutableDisplayList();
    // The remembered depth may be out of date after a depth change, so the object found there must
    // hold this very sprite; otherwise the whole list is searched.
    if (auto hint = m_depthHints.find(t); hint != m_depthHints.end())
        if (auto at = list.find(hint->second); at != list.end() && at->second.sprite.get() == t)
            return &at->second;
    for (auto& [depth, object] : list)
        if (object.sprite.get() == t)
            return &object;
    return nullptr;
}

Clip* MovieScripts::rootClip()
{
    return clipOf(m_root);
}

Clip* MovieScripts::parentOf(Clip* clip)
{
    TimelineInstance* t = live(clip);
    if (!t || t == m_root)
        return nullptr;
    // live has just confirmed that a timeline other than the root has an entry, so the lookup does
    // not add an empty one.
    return clipOf(m_parents[t]);
}

Clip* MovieScripts::childByName(Clip* clip, std::string_view name, bool caseSensitive)
{
    TimelineInstance* t = live(clip);
    if (!t)
        return nullptr;
    for (auto& [depth, object] : t->mutableDisplayList())
        if (object.sprite && hasName(object, name, caseSensitive))
            return clipOf(object.sprite.get());
    return nullptr;
}

void MovieScripts::play(Clip* clip)
{
    if (TimelineInstance* t = live(clip))
        t->play();
}

void MovieScripts::stop(Clip* clip)
{
    if (TimelineInstance* t = live(clip))
        t->stop();
}

void MovieScripts::gotoFrame(Clip* clip, std::size_t frame, GotoPlay mode)
{
    TimelineInstance* t = live(clip);
    if (!t)
        return;
    if (mode == GotoPlay::Play)
        t->play();
    else
        t->stop();
    t->gotoFrame(frame);
}

bool MovieScripts::gotoLabel(Clip* clip, const std::string& label, GotoPlay mode)
{
    TimelineInstance* t = live(clip);
    // The label is looked up before the play state changes, so an unknown label leaves the clip
    // playing or stopped as it was.
    if (!t || !t->timeline().findLabel(label))
        return false;
    if (mode == GotoPlay::Play)
        t->play();
    else
        t->stop();
    return t->gotoLabel(label);
}

std::size_t MovieScripts::currentFrame(Clip* clip)
{
    TimelineInstance* t = live(clip);
    return t ? t->currentFrame() : 0;
}

std::size_t MovieScripts::totalFrames(Clip* clip)
{
    TimelineInstance* t = live(clip);
    return t ? t->frameCount() : 0;
}

namespace {

double objectProperty(const DisplayObject* o, ClipProperty property)
{
    // Without an object, as for the root, the properties read as those of an untouched clip:
    // position 0, scale 100, rotation 0, alpha 100, visible.
    Matrix m = o ? o->matrix : Matrix {};
    switch (property) {
    case ClipProperty::X:
        return m.translateX / 20.0;
    case ClipProperty::Y:
        return m.translateY / 20.0;
    case ClipProperty::XScale:
        // The length of the transformed x axis, which takes rotation out of the scale: 0.6 and 0.8
        // give 100 percent, and the rotation below then reads about 53.13 degrees.
        return std::hypot(m.scaleX, m.rotateSkew0) * 100.0;
    case ClipProperty::YScale:
        return std::hypot(m.rotateSkew1, m.scaleY) * 100.0;
    case ClipProperty::Rotation:
        return std::atan2(m.rotateSkew0, m.scaleX) * radiansToDegrees;
    case ClipProperty::Alpha:
        return o ? o->colorTransform.alphaMult * 100.0 : 100.0;
    case ClipProperty::Visible:
        return !o || o->visible ? 1 : 0;
    default:
        return 0;
    }
}

void setObjectProperty(DisplayObject* o, ClipProperty property, double value)
{
    if (!o || !std::isfinite(value))
        return;
    Matrix& m = o->matrix;
    // The matrix stores scale and rotation mixed together. They are taken apart here, one of them
    // is replaced below, and compose builds the four terms again, so setting the scale keeps the
    // rotation and the other way round.
    double xscale = std::hypot(m.scaleX, m.rotateSkew0);
    double yscale = std::hypot(m.rotateSkew1, m.scaleY);
    double rotation = std::atan2(m.rotateSkew0, m.scaleX);
    auto compose = [&] {
        m.scaleX = std::cos(rotation) * xscale;
        m.rotateSkew0 = std::sin(rotation) * xscale;
        m.rotateSkew1 = -std::sin(rotation) * yscale;
        m.scaleY = std::cos(rotation) * yscale;
    };
    switch (property) {
    case ClipProperty::X:
        // Positions are rounded to whole twips, so a script that sets 10.03 stores 201 and reads
        // back 10.05.
        m.translateX = std::round(value * 20.0);
        break;
    case ClipProperty::Y:
        m.translateY = std::round(value * 20.0);
        break;
    case ClipProperty::XScale:
        xscale = value / 100.0;
        compose();
        break;
    case ClipProperty::YScale:
        yscale = value / 100.0;
        compose();
        break;
    case ClipProperty::Rotation:
        // Whole turns are removed first: 450 degrees is stored as 90.
        rotation = std::fmod(value, 360.0) / radiansToDegrees;
        compose();
        break;
    case ClipProperty::Alpha:
        o->colorTransform.alphaMult = value / 100.0;
        break;
    case ClipProperty::Visible:
        o->visible = value != 0;
        break;
    default:
        break;
    }
}

}

double MovieScripts::getProperty(Clip* clip, ClipProperty property)
{
    if (property == ClipProperty::XMouse)
        return mouseX(clip);
    if (property == ClipProperty::YMouse)
        return mouseY(clip);
    TimelineInstance* t = live(clip);
    DisplayObject* o = placementOf(t);
    if (property == ClipProperty::Width || property == ClipProperty::Height) {
        // The size of the contents in the parent's coordinates.
        if (!t || !m_context.movie)
            return 0;
        auto bounds = timelineBounds(*t, *m_context.movie, o ? o->matrix : Matrix {});
        if (!bounds)
            return 0;
        return (property == ClipProperty::Width ? bounds->width() : bounds->height()) / 20.0;
    }
    return objectProperty(o, property);
}

DisplayObject* MovieScripts::placementOf(TimelineInstance* t)
{
    if (t && t == m_root)
        return &m_rootPlacement;
    return t ? objectOf(t) : nullptr;
}

void MovieScripts::setProperty(Clip* clip, ClipProperty property, double value)
{
    TimelineInstance* t = live(clip);
    DisplayObject* o = placementOf(t);
    if (!o || !std::isfinite(value))
        return;
    if (property == ClipProperty::Width || property == ClipProperty::Height) {
        // Scales the clip so that its contents take that size, along that
        // axis of the clip.
        auto bounds = m_context.movie ? timelineBounds(*t, *m_context.movie, Matrix {}) : std::nullopt;
        double size = !bounds ? 0 : property == ClipProperty::Width ? bounds->width() : bounds->height();
        if (size <= 0)
            return;
        ClipProperty scale = property == ClipProperty::Width ? ClipProperty::XScale : ClipProperty::YScale;
        setObjectProperty(o, scale, value * 20 / size * 100.0);
        return;
    }
    setObjectProperty(o, property, value);
}

std::optional<bool> MovieScripts::clipFocusRect(Clip* clip)
{
    TimelineInstance* t = live(clip);
    DisplayObject* o = t ? objectOf(t) : nullptr;
    return o ? o->focusRect : std::nullopt;
}

void MovieScripts::setClipFocusRect(Clip* clip, std::optional<bool> shown)
{
    TimelineInstance* t = live(clip);
    if (DisplayObject* o = t ? objectOf(t) : nullptr)
        o->focusRect = shown;
}

std::string MovieScripts::name(Clip* clip)
{
    TimelineInstance* t = live(clip);
    DisplayObject* o = t ? objectOf(t) : nullptr;
    if (!o)
        return std::string();
    return shownName(*o);
}

bool MovieScripts::isButton(Clip* clip)
{
    TimelineInstance* t = live(clip);
    DisplayObject* o = t ? objectOf(t) : nullptr;
    return o && m_context.movie && m_context.movie->get<Button>(o->characterId) != nullptr;
}

void MovieScripts::setName(Clip* clip, const std::string& name)
{
    TimelineInstance* t = live(clip);
    if (DisplayObject* o = t ? objectOf(t) : nullptr)
        o->name = name;
}

void MovieScripts::trace(const std::string& line)
{
    if (m_context.host)
        m_context.host->trace(line);
}

// getURL as a local player without a browser of its own answers it:
// "FSCommand:" goes to the host program, "javascript:" has no page to run
// in, and only http, https and mailto addresses open, in the desktop's
// browser, and only while the user's click or key is being handled.
void MovieScripts::getURL(const std::string& url, const std::string& target, const std::string&)
{
    if (!m_context.host)
        return;
    // Lowercasing the first 16 characters is enough, as the longest prefix tested below has 10.
    std::string lower = url.substr(0, std::min<std::size_t>(url.size(), 16));
    for (auto& c : lower)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (lower.rfind("fscommand:", 0) == 0) {
        // The command is cut from the original address, not from the lowercased copy, so its case
        // is kept: "FSCommand:Quit" sends "Quit".
        m_context.host->fsCommand(url.substr(10), target);
        return;
    }
    bool web = lower.rfind("http://", 0) == 0 || lower.rfind("https://", 0) == 0 || lower.rfind("mailto:", 0) == 0;
    if (web && m_interpreter->userGesture())
        m_context.host->openUrl(url, target);
}

void MovieScripts::fsCommand(const std::string& command, const std::string& args)
{
    if (m_context.host)
        m_context.host->fsCommand(command, args);
}

LoadedFile MovieScripts::loadFile(const std::string& url)
{
    return m_files.read(url);
}

// One folder per movie: the root, "localhost" (a local movie's domain) and
// the movie's own path, so that two movies never share their data.
std::string MovieScripts::sharedObjectFolder()
{
    // Both parts are needed; an empty result tells the caller that there is no folder. The movie
    // path is appended without a separator: "/data" and "/a/b.swf" give "/data/localhost/a/b.swf".
    if (m_sharedObjectRoot.empty() || m_files.moviePath().empty())
        return {};
    return m_sharedObjectRoot + "/localhost" + m_files.moviePath();
}

ColorTransform MovieScripts::colorTransform(Clip* clip)
{
    TimelineInstance* t = live(clip);
    DisplayObject* o = t ? objectOf(t) : nullptr;
    // A clip that is gone, or the root, reads as the default transform that changes nothing.
    return o ? o->colorTransform : ColorTransform {};
}

void MovieScripts::setColorTransform(Clip* clip, const ColorTransform& c)
{
    TimelineInstance* t = live(clip);
    if (DisplayObject* o = t ? objectOf(t) : nullptr)
        o->colorTransform = c;
}

Matrix MovieScripts::clipMatrix(Clip* clip)
{
    TimelineInstance* t = live(clip);
    DisplayObject* o = t ? objectOf(t) : nullptr;
    return o ? o->matrix : Matrix {};
}

void MovieScripts::setClipMatrix(Clip* clip, const Matrix& m)
{
    TimelineInstance* t = live(clip);
    DisplayObject* o = t ? objectOf(t) : nullptr;
    // One term that is NaN or infinite refuses the whole matrix, so the clip keeps its old one
    // rather than a mixture.
    if (o && std::isfinite(m.scaleX) && std::isfinite(m.rotateSkew0) && std::isfinite(m.rotateSkew1)
        && std::isfinite(m.scaleY) && std::isfinite(m.translateX) && std::isfinite(m.translateY))
        o->matrix = m;
}

StageInfo MovieScripts::stage()
{
    if (!m_context.movie)
        return {};
    // The frame size is stored in twips: a width of 11000 is a stage of 550 pixels.
    const Rect& r = m_context.movie->header.frameSize;
    return { r.width() / 20.0, r.height() / 20.0 };
}

// A sound started by name reaches the host as StartSound2 does: by class
// (linkage) name, with the offset as the in point in 44.1 kHz samples.
void MovieScripts::startSound(const std::string& name, double secondOffset, int loops)
{
    if (!m_context.host || name.empty())
        return;
    StartSound start;
    start.className = name;
    // The loop count is a 16-bit field, so 0 and negative numbers become 1 and large ones stop at
    // 65535.
    start.info.loopCount = static_cast<std::uint16_t>(std::clamp(loops, 1, 65535));
    // Two seconds become sample 88200. Capping the offset at 86400 seconds gives at most
    // 3810240000, which still fits 32 bits. A zero, negative or non-finite offset leaves the in
    // point unset.
    if (std::isfinite(secondOffset) && secondOffset > 0)
        start.info.inPoint = static_cast<std::uint32_t>(std::min(secondOffset, 86400.0) * 44100);
    m_context.host->startSound(start, nullptr);
}

void MovieScripts::stopSounds(const std::string& name)
{
    if (!m_context.host)
        return;
    // An empty name stops the sounds altogether. A given name is sent as a start request with the
    // stop flag set, which is how the format stops one sound.
    if (name.empty()) {
        m_context.host->stopAllSounds();
        return;
    }
    StartSound stop;
    stop.className = name;
    stop.info.syncStop = true;
    m_context.host->startSound(stop, nullptr);
}

// ---------------------------------------------------------------------------
// Text fields

std::pair<TimelineInstance*, DisplayObject*> MovieScripts::placeOf(text::EditField* field)
{
    // The map gives the timeline that holds the field, and its list is then searched for the
    // object. The returned pointer points into that display list and must not be kept once the
    // list changes.
    rebuildTree();
    auto it = m_fieldParents.find(field);
    if (it == m_fieldParents.end())
        return { nullptr, nullptr };
    for (auto& [depth, object] : it->second->mutableDisplayList())
        if (object.field.get() == field)
            return { it->second, &object };
    return { nullptr, nullptr };
}

FieldRef MovieScripts::fieldByName(Clip* clip, std::string_view name, bool caseSensitive)
{
    TimelineInstance* t = live(clip);
    if (!t)
        return nullptr;
    for (auto& [depth, object] : t->mutableDisplayList())
        if (object.field && hasName(object, name, caseSensitive))
            return object.field;
    return nullptr;
}

FieldRef MovieScripts::createTextField(Clip* clip, const std::string& name, std::int32_t depth, const Rect& bounds)
{
    TimelineInstance* t = live(clip);
    ListDepth d = 0;
    if (!t || !m_context.fonts || !toListDepth(depth, d))
        return nullptr;
    DisplayList& list = t->mutableDisplayList();
    // An object already at this depth is replaced, whether it is a field or a sprite.
    list.erase(d);
    DisplayObject object;
    object.depth = d;
    object.name = name;
    object.instanceId = m_context.nextInstanceId++;
    object.scripted = true;
    // The field sits at (x, y) with its box from the origin, so _x and _y
    // read what was asked for.
    object.matrix.translateX = bounds.xMin;
    object.matrix.translateY = bounds.yMin;
    Rect box { 0, bounds.width(), 0, bounds.height() };
    object.field = std::make_shared<text::EditField>(box, *m_context.fonts);
    // The reference is copied before the object is moved into the list, as object.field is empty
    // after the move.
    FieldRef field = object.field;
    list.emplace(d, std::move(object));
    m_treeDirty = true;
    return field;
}

void MovieScripts::removeTextField(text::EditField* field)
{
    auto [t, object] = placeOf(field);
    if (!t)
        return;
    // The depth comes from the object in the list and not from the script, so it needs no
    // conversion.
    t->mutableDisplayList().erase(object->depth);
    m_treeDirty = true;
}

Clip* MovieScripts::fieldParent(text::EditField* field)
{
    return clipOf(placeOf(field).first);
}

double MovieScripts::getFieldProperty(text::EditField* field, ClipProperty property)
{
    auto [t, object] = placeOf(field);
    if (!object)
        return 0;
    if (property == ClipProperty::Width || property == ClipProperty::Height) {
        const Rect& b = field->bounds();
        const Matrix& m = object->matrix;
        // A field's size is its box times the scale, without rotation: a box of 2000 twips at
        // scale 0.5 reads as 50 pixels.
        double xscale = std::hypot(m.scaleX, m.rotateSkew0), yscale = std::hypot(m.rotateSkew1, m.scaleY);
        return property == ClipProperty::Width ? b.width() * xscale / 20.0 : b.height() * yscale / 20.0;
    }
    return objectProperty(object, property);
}

void MovieScripts::setFieldProperty(text::EditField* field, ClipProperty property, double value)
{
    auto [t, object] = placeOf(field);
    if (!object || std::isnan(value))
        return;
    // A field's position and size are whole twips in 32 bits: a value too
    // large wraps round and an infinite one is 0.
    auto twipsOf = [](double pixels) { return toInt32(std::round(pixels * 20)); };
    if (property == ClipProperty::X || property == ClipProperty::Y) {
        double twips = twipsOf(value);
        (property == ClipProperty::X ? object->matrix.translateX : object->matrix.translateY) = twips;
        return;
    }
    // A field's width and height are its box, not a scale; a negative size
    // is refused.
    if (property == ClipProperty::Width || property == ClipProperty::Height) {
        if (value < 0)
            return;
        Rect b = field->bounds();
        std::int32_t twips = twipsOf(value);
        if (property == ClipProperty::Width)
            b.xMax = b.xMin + twips;
        else
            b.yMax = b.yMin + twips;
        field->setBounds(b);
        return;
    }
    if (std::isfinite(value))
        setObjectProperty(object, property, value);
}

std::string MovieScripts::fieldName(text::EditField* field)
{
    auto [t, object] = placeOf(field);
    if (!object)
        return {};
    return shownName(*object);
}

void MovieScripts::setFieldName(text::EditField* field, const std::string& name)
{
    if (auto [t, object] = placeOf(field); object)
        object->name = name;
}

std::int32_t MovieScripts::fieldDepth(text::EditField* field)
{
    auto [t, object] = placeOf(field);
    // Display lists store script depths shifted by scriptDepthOffset, which is taken off again
    // here. A field that is no longer placed answers 0.
    return object ? object->depth - scriptDepthOffset : 0;
}

void MovieScripts::fieldTextChanged(text::EditField* field)
{
    auto [t, object] = placeOf(field);
    if (!t)
        return;
    auto it = m_bindings.find(field);
    // A new variable name: the field shows the variable if it has a value.
    bool renamed = it == m_bindings.end() || it->second.variable != field->settings().variable;
    // With the same variable as before, the field's new text goes to the variable; with a new one,
    // the variable is read first and the text is written only if it is undefined.
    syncField(t, *field, !renamed);
}

// A field bound to a variable shows the variable's value; when the field's
// text changes (a script sets it, the user types) the variable takes it. A
// variable that does not exist yet takes the field's initial text.
void MovieScripts::syncField(TimelineInstance* t, text::EditField& field, bool fieldWins)
{
    const std::string& variable = field.settings().variable;
    // A field whose variable name was cleared loses its binding, so a name set later counts as
    // fresh.
    if (variable.empty()) {
        m_bindings.erase(&field);
        return;
    }
    Clip* clip = clipOf(t);
    auto shown = [&] { return field.settings().html ? field.htmlText() : field.text(); };
    auto it = m_bindings.find(&field);
    bool fresh = it == m_bindings.end() || it->second.variable != variable;
    // The text has changed since the last exchange, so it must be written out before the
    // variable's old value could overwrite it.
    if (!fresh && it->second.textRevision != field.textRevision())
        fieldWins = true;
    // This creates the binding if there is none, so it has to come after fresh has been worked
    // out.
    Binding& binding = m_bindings[&field];
    binding.variable = variable;
    if (fieldWins) {
        binding.value = shown();
        m_interpreter->writeVariable(clip, variable, binding.value);
        binding.textRevision = field.textRevision();
        return;
    }
    Value v = m_interpreter->readVariable(clip, variable);
    if (v.isUndefined()) {
        // A variable that disappears later, when the binding is no longer fresh, is not created
        // again from the field's text.
        if (fresh && field.length() > 0) {
            binding.value = shown();
            m_interpreter->writeVariable(clip, variable, binding.value);
        }
        binding.textRevision = field.textRevision();
        return;
    }
    std::string value = m_interpreter->toString(v);
    // The text is set only when the variable differs from the value last exchanged, so a step
    // without changes leaves the field alone.
    if (fresh || value != binding.value) {
        if (field.settings().html)
            field.setHtmlText(value);
        else
            field.setText(value);
        binding.value = value;
    }
    // Recorded after the text was set, since otherwise the field's own update would look like an
    // edit at the next sync and win over the variable.
    binding.textRevision = field.textRevision();
}

std::vector<std::pair<TimelineInstance*, DisplayObject*>> MovieScripts::textFields()
{
    std::vector<std::pair<TimelineInstance*, DisplayObject*>> out;
    if (!m_root)
        return out;
    std::vector<TimelineInstance*> work { m_root };
    // Goes level by level from the root with the same growing list and bound as beginTick. The
    // object pointers lead into the display lists, so the result is for use before those lists
    // change.
    for (std::size_t i = 0; i < work.size() && i < 100000; ++i) {
        for (auto& [depth, object] : work[i]->mutableDisplayList()) {
            if (object.field)
                out.emplace_back(work[i], &object);
            if (object.sprite)
                work.push_back(object.sprite.get());
        }
    }
    return out;
}

void MovieScripts::syncFields()
{
    for (auto& [t, object] : textFields())
        if (!object->field->settings().variable.empty())
            syncField(t, *object->field, false);
}

void MovieScripts::fieldEdited(text::EditField& field)
{
    auto [t, object] = placeOf(&field);
    if (!t)
        return;
    // Holds a reference to the field while scripts run, because the write below or the handler may
    // take it off the display list.
    FieldRef keep = object->field;
    // The variable is written before onChanged is called, so the handler already sees the new text
    // in it.
    syncField(t, field, true);
    Object* self = m_interpreter->fieldObject(keep);
    m_interpreter->callMethodNow(self, "onChanged", { Value(self) });
}

void MovieScripts::fieldFocusChanged(text::EditField* lost, text::EditField* gained)
{
    // The handlers run with the clips' (focusChanged).
    if (lost)
        lost->setFocused(false);
    if (gained)
        gained->setFocused(true);
}

}
