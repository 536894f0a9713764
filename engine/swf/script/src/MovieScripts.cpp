#include <velmora/swf/script/MovieScripts.h>

#include <algorithm>
#include <cctype>
#include <cmath>

namespace velmora::swf::script {

namespace {

TimelineInstance* timelineOf(Clip* clip)
{
    return reinterpret_cast<TimelineInstance*>(clip);
}

Clip* clipOf(TimelineInstance* timeline)
{
    return reinterpret_cast<Clip*>(timeline);
}

bool sameName(std::string_view a, std::string_view b, bool caseSensitive)
{
    if (a.size() != b.size())
        return false;
    if (caseSensitive)
        return a == b;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

constexpr double radiansToDegrees = 180.0 / M_PI;

// Clip event flags as stored (little-endian), in the order the format lists them.
constexpr std::uint32_t eventLoad = 0x01;
constexpr std::uint32_t eventEnterFrame = 0x02;
constexpr std::uint32_t eventKeyPress = 0x20000;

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
    std::uint8_t version = context.movie ? context.movie->header.version : 10;
    // ScriptLimits (SWF 7): MaxRecursionDepth (UI16), then the script
    // timeout, which the run's action budget stands for here.
    if (context.movie) {
        for (const auto& tag : context.movie->unknownTags) {
            if (tag.code != 65 || tag.body.size() < 2)
                continue;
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
    m_treeDirty = true;
}

void MovieScripts::frameEntered(TimelineInstance& timeline, std::size_t frame)
{
    m_treeDirty = true;
    // A clip's load event follows the actions of its first frame.
    bool first = m_loaded.insert(&timeline).second;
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
    m_loaded.erase(&timeline);
    std::replace(m_enterFrame.begin(), m_enterFrame.end(), &timeline, static_cast<TimelineInstance*>(nullptr));
    m_interpreter->clipRemoved(clipOf(&timeline));
}

void MovieScripts::rebuildTree()
{
    if (!m_treeDirty)
        return;
    m_parents.clear();
    if (m_root) {
        std::vector<TimelineInstance*> work { m_root };
        while (!work.empty()) {
            TimelineInstance* t = work.back();
            work.pop_back();
            for (auto& [depth, object] : t->mutableDisplayList())
                if (object.sprite && m_parents.emplace(object.sprite.get(), t).second)
                    work.push_back(object.sprite.get());
        }
    }
    m_treeDirty = false;
}

const Code& MovieScripts::codeOf(const ActionBlock& block)
{
    auto it = m_code.find(&block);
    if (it == m_code.end())
        it = m_code.emplace(&block, std::make_shared<const std::vector<std::uint8_t>>(block.actions)).first;
    return it->second;
}

void MovieScripts::beginTick()
{
    rebuildTree();
    m_enterFrame.clear();
    if (!m_root)
        return;
    // Parents before children, as the frame actions run.
    std::vector<TimelineInstance*> work { m_root };
    for (std::size_t i = 0; i < work.size() && i < 100000; ++i) {
        m_enterFrame.push_back(work[i]);
        for (auto& [depth, object] : work[i]->mutableDisplayList())
            if (object.sprite)
                work.push_back(object.sprite.get());
    }
}

void MovieScripts::countRun(RunStatus status)
{
    ++m_runsThisStep;
    if (status != RunStatus::Abandoned)
        return;
    ++m_abandoned;
    if (m_context.host)
        m_context.host->scriptError(m_interpreter->abandonReason());
}

const std::vector<MovieScripts::ClipAction>& MovieScripts::clipActionsOf(TimelineInstance* t)
{
    static const std::vector<ClipAction> none;
    rebuildTree();
    auto parent = m_parents.find(t);
    DisplayObject* o = objectOf(t);
    if (parent == m_parents.end() || !o)
        return none;
    const auto& frames = parent->second->timeline().frames;
    if (o->placedAtFrame >= frames.size())
        return none;
    const PlaceObject* place = nullptr;
    for (const auto& tag : frames[o->placedAtFrame].tags)
        if (auto* p = std::get_if<PlaceObject>(&tag); p && p->depth == o->depth && p->characterId == o->characterId)
            place = p;
    if (!place || place->clipActions.empty())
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
    if (!live(clipOf(t)))
        return;
    // Copied: a handler may load more clips and grow the cache.
    std::vector<ClipAction> actions = clipActionsOf(t);
    for (const auto& action : actions)
        if ((action.events & event) && live(clipOf(t)))
            countRun(m_interpreter->run(action.code, clipOf(t)));
    if (!live(clipOf(t)))
        return;
    const char* method = event == eventEnterFrame ? "onEnterFrame" : event == eventLoad ? "onLoad" : nullptr;
    if (method)
        countRun(m_interpreter->callClipMethod(clipOf(t), method));
}

void MovieScripts::runPending()
{
    m_runsThisStep = 0;
    m_interpreter->beginStep(m_interpreter->limits().maxActionsPerStep);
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
        // A parent's actions run before those of the sprites it holds.
        rebuildTree();
        auto level = [this](TimelineInstance* t) {
            int n = 0;
            for (auto it = m_parents.find(t); it != m_parents.end() && n < 1000; it = m_parents.find(it->second))
                ++n;
            return n;
        };
        std::vector<std::pair<int, Pending>> ordered;
        for (auto& p : m_batch)
            ordered.emplace_back(p.timeline ? level(p.timeline) : 0, p);
        std::stable_sort(ordered.begin(), ordered.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        for (std::size_t i = 0; i < ordered.size(); ++i)
            m_batch[i] = ordered[i].second;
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
}

// ---------------------------------------------------------------------------
// ScriptHost

TimelineInstance* MovieScripts::live(Clip* clip)
{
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
    auto it = m_parents.find(t);
    if (it == m_parents.end())
        return nullptr;
    for (auto& [depth, object] : it->second->mutableDisplayList())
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
    return clipOf(m_parents[t]);
}

Clip* MovieScripts::childByName(Clip* clip, std::string_view name, bool caseSensitive)
{
    TimelineInstance* t = live(clip);
    if (!t)
        return nullptr;
    for (auto& [depth, object] : t->mutableDisplayList())
        if (object.sprite && sameName(object.name, name, caseSensitive))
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

double MovieScripts::getProperty(Clip* clip, ClipProperty property)
{
    TimelineInstance* t = live(clip);
    DisplayObject* o = t ? objectOf(t) : nullptr;
    Matrix m = o ? o->matrix : Matrix {};
    switch (property) {
    case ClipProperty::X:
        return m.translateX / 20.0;
    case ClipProperty::Y:
        return m.translateY / 20.0;
    case ClipProperty::XScale:
        return std::hypot(m.scaleX, m.rotateSkew0) * 100.0;
    case ClipProperty::YScale:
        return std::hypot(m.rotateSkew1, m.scaleY) * 100.0;
    case ClipProperty::Rotation:
        return std::atan2(m.rotateSkew0, m.scaleX) * radiansToDegrees;
    case ClipProperty::Alpha:
        return o ? o->colorTransform.alphaMult * 100.0 : 100.0;
    case ClipProperty::Visible:
        return !o || o->visible ? 1 : 0;
    case ClipProperty::XMouse:
        return mouseX(clip);
    case ClipProperty::YMouse:
        return mouseY(clip);
    default:
        return 0;
    }
}

void MovieScripts::setProperty(Clip* clip, ClipProperty property, double value)
{
    TimelineInstance* t = live(clip);
    DisplayObject* o = t ? objectOf(t) : nullptr;
    if (!o || !std::isfinite(value))
        return;
    Matrix& m = o->matrix;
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

std::string MovieScripts::name(Clip* clip)
{
    TimelineInstance* t = live(clip);
    DisplayObject* o = t ? objectOf(t) : nullptr;
    if (!o)
        return std::string();
    if (o->name.empty())
        return "instance" + std::to_string(o->instanceId);
    return o->name;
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

void MovieScripts::getURL(const std::string& url, const std::string& target, const std::string& method)
{
    if (m_context.host)
        m_context.host->getURL(url, target, method);
}

// A sound started by name reaches the host as StartSound2 does: by class
// (linkage) name, with the offset as the in point in 44.1 kHz samples.
void MovieScripts::startSound(const std::string& name, double secondOffset, int loops)
{
    if (!m_context.host || name.empty())
        return;
    StartSound start;
    start.className = name;
    start.info.loopCount = static_cast<std::uint16_t>(std::clamp(loops, 1, 65535));
    if (std::isfinite(secondOffset) && secondOffset > 0)
        start.info.inPoint = static_cast<std::uint32_t>(std::min(secondOffset, 86400.0) * 44100);
    m_context.host->startSound(start, nullptr);
}

void MovieScripts::stopSounds(const std::string& name)
{
    if (!m_context.host)
        return;
    if (name.empty()) {
        m_context.host->stopAllSounds();
        return;
    }
    StartSound stop;
    stop.className = name;
    stop.info.syncStop = true;
    m_context.host->startSound(stop, nullptr);
}

}
