// The input side of the bridge between the interpreter and the timelines:
// the handlers that the input dispatcher sets off (button actions, clip
// events, clip-button methods, Key, Mouse and Selection listeners) and the
// input state that built-in objects read.

#include <velmora/swf/script/MovieScripts.h>

#include "Internal.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <iterator>
#include <limits>
#include <string_view>

namespace velmora::swf::script {

namespace {

// Clip and TimelineInstance are two types for one address, so the cast keeps the pointer value,
// null included. It checks nothing about whether the instance still exists; code that gets a Clip
// back from a script goes through live() for that.
Clip* clipOf(TimelineInstance* timeline) { return reinterpret_cast<Clip*>(timeline); }

// Clip event flags as the CLIPACTIONS records store them.
constexpr std::uint32_t eventMouseMove = 0x8;
constexpr std::uint32_t eventMouseDown = 0x10;
constexpr std::uint32_t eventMouseUp = 0x20;
constexpr std::uint32_t eventKeyDown = 0x40;
constexpr std::uint32_t eventKeyUp = 0x80;
constexpr std::uint32_t eventPress = 0x400;
constexpr std::uint32_t eventRelease = 0x800;
constexpr std::uint32_t eventReleaseOutside = 0x1000;
constexpr std::uint32_t eventRollOver = 0x2000;
constexpr std::uint32_t eventRollOut = 0x4000;
constexpr std::uint32_t eventDragOver = 0x8000;
constexpr std::uint32_t eventDragOut = 0x10000;
// This flag alone doesn't select a handler: keyBroadcast also compares the action's keyCode with
// the pressed key.
constexpr std::uint32_t eventKeyPress = 0x20000;
// The events that turn a clip into a button. Mouse move, down and up are left out because
// mouseBroadcast sends those to clips wherever the pointer is.
constexpr std::uint32_t mouseEvents
    = eventPress | eventRelease | eventReleaseOutside | eventRollOver | eventRollOut | eventDragOver | eventDragOut;

// Must name the same methods as clipTransition, since clipIsButton decides from this list whether
// a clip counts as a button.
constexpr const char* clipButtonMethods[]
    = { "onPress", "onRelease", "onReleaseOutside", "onRollOver", "onRollOut", "onDragOver", "onDragOut" };

// A clip handles a transition by a clip event and a method.
struct ClipTransition {
    std::uint32_t event;
    const char* method;
};

ClipTransition clipTransition(input::PointerTransition t)
{
    using T = input::PointerTransition;
    switch (t) {
    case T::RollOver: return { eventRollOver, "onRollOver" };
    case T::RollOut: return { eventRollOut, "onRollOut" };
    case T::Press: return { eventPress, "onPress" };
    case T::Release: return { eventRelease, "onRelease" };
    case T::DragOut: return { eventDragOut, "onDragOut" };
    case T::DragOver: return { eventDragOver, "onDragOver" };
    case T::ReleaseOutside: return { eventReleaseOutside, "onReleaseOutside" };
    // Clips have one pair of drag events, so the menu variants fold into it. Button actions do
    // tell them apart, because pointerTransition tests the kind's own bit there.
    case T::MenuDragOver: return { eventDragOver, "onDragOver" };
    case T::MenuDragOut: return { eventDragOut, "onDragOut" };
    }
    // Reached only for a value outside the enumerators; with no event and no method,
    // queueClipEvent queues nothing.
    return { 0, nullptr };
}

// A property along the prototype chain, without running getters.
Property* lookup(Object* o, std::string_view name)
{
    // The nearest object that has the name wins. The depth limit ends the walk when a script has
    // linked prototypes into a loop.
    for (int depth = 0; o && depth < maxPrototypeDepth; ++depth, o = o->proto())
        if (Property* p = o->find(name))
            return p;
    return nullptr;
}


}

// ---------------------------------------------------------------------------
// What the dispatcher asks

bool MovieScripts::clipIsButton(TimelineInstance& t)
{
    for (const auto& action : clipActionsOf(&t))
        if (action.events & mouseEvents)
            return true;
    // Assigning any of these names (even undefined) makes the clip a
    // button until the property is deleted.
    Object* self = m_interpreter->clipObject(clipOf(&t));
    return std::any_of(std::begin(clipButtonMethods), std::end(clipButtonMethods),
        [&](const char* name) { return lookup(self, name) != nullptr; });
}

TimelineInstance* MovieScripts::hitArea(TimelineInstance& t)
{
    Property* p = lookup(m_interpreter->clipObject(clipOf(&t)), "hitArea");
    Object* area = p && !p->getter && p->value.isObject() ? p->value.asObject() : nullptr;
    TimelineInstance* found = area && area->kind() == ObjectKind::Clip ? live(area->clip) : nullptr;
    return found == &t ? nullptr : found;
}

bool MovieScripts::isEnabled(TimelineInstance& t)
{
    Property* p = lookup(m_interpreter->clipObject(clipOf(&t)), "enabled");
    // Enabled is the default: a missing property and a getter, which isn't run, both give true.
    // Only a plain value that converts to false disables the clip.
    return !p || p->getter || m_interpreter->toBoolean(p->value);
}

bool MovieScripts::usesHandCursor(TimelineInstance& t)
{
    Property* p = lookup(m_interpreter->clipObject(clipOf(&t)), "useHandCursor");
    return !p || p->getter || m_interpreter->toBoolean(p->value);
}

// A button's or clip's tabIndex is a 32-bit integer: a number out of its
// range (or not a number) turns into the smallest one.
std::optional<std::int32_t> MovieScripts::tabIndex(TimelineInstance& t)
{
    Property* p = lookup(m_interpreter->clipObject(clipOf(&t)), "tabIndex");
    if (!p || p->getter || p->value.isUndefined() || p->value.isNull())
        return std::nullopt;
    double n = m_interpreter->toNumber(p->value);
    std::int32_t index = std::isfinite(n) && n >= -2147483648.0 && n < 2147483648.0
        ? static_cast<std::int32_t>(std::trunc(n))
        : std::numeric_limits<std::int32_t>::min();
    if (index == -1)
        return std::nullopt;
    return index;
}

std::optional<bool> MovieScripts::tabEnabled(const DisplayObject& object)
{
    Object* self = nullptr;
    if (object.sprite)
        self = m_interpreter->clipObject(clipOf(object.sprite.get()));
    else if (object.field)
        self = m_interpreter->fieldObject(object.field);
    Property* p = self ? lookup(self, "tabEnabled") : nullptr;
    if (!p || p->getter || p->value.isUndefined())
        return std::nullopt;
    return m_interpreter->toBoolean(p->value);
}

std::optional<bool> MovieScripts::trackAsMenu(TimelineInstance& t)
{
    Property* p = lookup(m_interpreter->clipObject(clipOf(&t)), "trackAsMenu");
    if (!p || p->getter || p->value.isUndefined())
        return std::nullopt;
    return m_interpreter->toBoolean(p->value);
}

bool MovieScripts::tabChildren(TimelineInstance& t)
{
    Property* p = lookup(m_interpreter->clipObject(clipOf(&t)), "tabChildren");
    return !p || p->getter || p->value.isUndefined() || m_interpreter->toBoolean(p->value);
}

// ---------------------------------------------------------------------------
// Handlers

void MovieScripts::queueClipEvent(TimelineInstance* t, std::uint32_t event, const char* method, ValueList args)
{
    // The limit is tested once on entry, so a call adds its whole batch or nothing. With two
    // matching clip actions and a method, that batch is three runs: the two code blocks in stored
    // order, then the method.
    if (m_inputRuns.size() >= m_interpreter->limits().maxRunsPerStep)
        return;
    if (event)
        for (const auto& action : clipActionsOf(t))
            if (action.events & event)
                m_inputRuns.push_back(InputRun { t, action.code, nullptr, {}, {} });
    // The method is queued without checking that the clip has it; the lookup happens when runInput
    // calls it, so it sees whatever is assigned by then.
    if (method)
        m_inputRuns.push_back(InputRun { t, nullptr, nullptr, method, std::move(args) });
}

Object* MovieScripts::global(const char* name)
{
    // Looks only at the global object's own properties. The result is null when the name is
    // missing or holds something other than an object.
    Property* p = m_interpreter->global()->find(name);
    return p ? p->value.asObject() : nullptr;
}

void MovieScripts::queueListeners(const char* broadcaster, const char* method, ValueList args)
{
    for (Object* listener : listenersOf(global(broadcaster)))
        if (m_inputRuns.size() < m_interpreter->limits().maxRunsPerStep)
            m_inputRuns.push_back(InputRun { nullptr, nullptr, listener, method, args });
}

void MovieScripts::pointerTransition(TimelineInstance& parent, TimelineInstance& object, input::PointerTransition kind)
{
    rebuildTree();
    DisplayObject* o = objectOf(&object);
    const Button* button = o && m_context.movie ? m_context.movie->get<Button>(o->characterId) : nullptr;
    if (!button) {
        ClipTransition t = clipTransition(kind);
        queueClipEvent(&object, t.event, t.method);
        return;
    }
    auto bit = static_cast<std::uint16_t>(kind);
    for (const auto& action : button->actions) {
        // DefineButton's one block runs on release.
        std::uint16_t conditions = button->version == 1 ? ButtonCondition::OverDownToOverUp : action.conditions;
        if (!(conditions & bit))
            continue;
        auto code = std::make_shared<const std::vector<std::uint8_t>>(action.actions);
        m_inputRuns.push_back(InputRun { &parent, std::move(code), nullptr, {}, {} });
    }
    // Then the button object's own handler (onPress and the rest).
    if (m_interpreter->version() >= 6)
        queueClipEvent(&object, 0, clipTransition(kind).method);
}

void MovieScripts::buttonKeyPress(TimelineInstance& parent, TimelineInstance& object, unsigned conditionKey)
{
    rebuildTree();
    DisplayObject* o = objectOf(&object);
    const Button* button = o && m_context.movie ? m_context.movie->get<Button>(o->characterId) : nullptr;
    if (!button)
        return;
    // The key code is packed into the conditions word, so it is masked and shifted down before
    // comparing. An action without a key holds 0 there, which means conditionKey has to be
    // non-zero to select by key.
    for (const auto& action : button->actions)
        if (((action.conditions & ButtonCondition::KeyPressMask) >> ButtonCondition::KeyPressShift) == conditionKey)
            m_inputRuns.push_back(InputRun {
                &parent, std::make_shared<const std::vector<std::uint8_t>>(action.actions), nullptr, {}, {} });
}

// Every clip on the stage, parents first.
std::vector<TimelineInstance*> MovieScripts::clipsInOrder()
{
    std::vector<TimelineInstance*> work;
    if (!m_root)
        return work;
    work.push_back(m_root);
    // The list doubles as a breadth-first queue and grows while it is read, hence the index:
    // push_back may reallocate and would invalidate iterators. The number caps how many clips are
    // opened for children, not the length of the result.
    for (std::size_t i = 0; i < work.size() && i < 100000; ++i)
        for (auto& [depth, object] : work[i]->mutableDisplayList())
            if (object.sprite && !(m_context.movie && m_context.movie->get<Button>(object.characterId)))
                work.push_back(object.sprite.get());
    return work;
}

// Every clip on the stage, the root included, newest first: the order in
// which clip events and the clips' key and mouse handlers hear of the
// user (the player keeps its clips in a list that each new one heads).
std::vector<TimelineInstance*> MovieScripts::clipsNewestFirst()
{
    std::vector<std::pair<std::uint64_t, TimelineInstance*>> clips;
    if (!m_root)
        return {};
    std::vector<TimelineInstance*> work { m_root };
    for (std::size_t i = 0; i < work.size() && i < 100000; ++i)
        for (auto& [depth, object] : work[i]->mutableDisplayList())
            if (object.sprite && !(m_context.movie && m_context.movie->get<Button>(object.characterId))) {
                work.push_back(object.sprite.get());
                clips.emplace_back(object.instanceId, object.sprite.get());
            }
    std::stable_sort(clips.begin(), clips.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    std::vector<TimelineInstance*> order;
    order.reserve(clips.size() + 1);
    for (const auto& [id, clip] : clips)
        order.push_back(clip);
    order.push_back(m_root);
    return order;
}

void MovieScripts::mouseBroadcast(input::MouseBroadcast kind, int wheelDelta)
{
    using B = input::MouseBroadcast;
    if (kind == B::Wheel) {
        queueListeners("Mouse", "onMouseWheel", { Value(wheelDelta) });
        return;
    }
    std::uint32_t event = kind == B::Down ? eventMouseDown : kind == B::Up ? eventMouseUp : eventMouseMove;
    const char* method = kind == B::Down ? "onMouseDown" : kind == B::Up ? "onMouseUp" : "onMouseMove";
    bool methods = m_interpreter->version() >= 6;
    for (TimelineInstance* t : clipsNewestFirst())
        queueClipEvent(t, event, methods ? method : nullptr);
    queueListeners("Mouse", method);
}

void MovieScripts::keyBroadcast(input::KeyBroadcast kind, const input::KeyEvent& key)
{
    bool down = kind == input::KeyBroadcast::Down;
    unsigned condition = down ? input::conditionKeyFor(key) : 0;
    // The focused button or clip hears of the key first.
    if (TimelineInstance* focused = m_input ? m_input->keyFocusClip() : nullptr)
        queueClipEvent(focused, 0, down ? "onKeyDown" : "onKeyUp");
    for (TimelineInstance* t : clipsNewestFirst()) {
        if (t == m_root)
            continue;
        queueClipEvent(t, down ? eventKeyDown : eventKeyUp, nullptr);
        if (condition)
            for (const auto& action : clipActionsOf(t))
                if ((action.events & eventKeyPress) && action.keyCode == condition)
                    m_inputRuns.push_back(InputRun { t, action.code, nullptr, {}, {} });
    }
    queueListeners("Key", down ? "onKeyDown" : "onKeyUp");
}

// The handlers run at once, the old holder's first: a script that sets the
// focus sees them all before setFocus returns, and the listeners of the key
// that moved it hear of the key after them.
void MovieScripts::focusChanged(const input::FocusHolder& from, const input::FocusHolder& to)
{
    auto valueOf = [&](const input::FocusHolder& holder) -> Value {
        if (holder.clip)
            if (Clip* clip = clipOf(holder.clip.get()))
                return Value(m_interpreter->clipObject(clip));
        if (holder.field)
            return Value(m_interpreter->fieldObject(holder.field));
        return Value::null();
    };
    // Both values are taken before any handler runs, so every handler gets the same pair even if
    // one of them moves the focus again. A holder with neither clip nor field becomes null, and
    // its handler call is skipped.
    Value oldFocus = valueOf(from);
    Value newFocus = valueOf(to);
    if (Object* old = oldFocus.asObject())
        m_interpreter->callMethodNow(old, "onKillFocus", { newFocus });
    if (Object* fresh = newFocus.asObject())
        m_interpreter->callMethodNow(fresh, "onSetFocus", { oldFocus });
    // Listeners get both the old and the new holder, whereas the holders' own handlers above each
    // get only the other one.
    for (Object* listener : listenersOf(global("Selection")))
        m_interpreter->callMethodNow(listener, "onSetFocus", { oldFocus, newFocus });
}

void MovieScripts::runInput()
{
    std::vector<InputRun> runs = std::move(m_inputRuns);
    m_inputRuns.clear();
    for (std::size_t i = 0; i < runs.size(); ++i) {
        InputRun& run = runs[i];
        // A press, a release or a key is the user's own action: while its
        // handler runs, getURL may open a web address.
        static constexpr std::string_view gestures[] = { "onPress", "onRelease", "onReleaseOutside", "onKeyDown",
            "onKeyUp", "onMouseDown", "onMouseUp" };
        bool gesture = run.code != nullptr
            || std::find(std::begin(gestures), std::end(gestures), std::string_view(run.method)) != std::end(gestures);
        struct Gesture {
            Interpreter& in;
            bool was;
            ~Gesture() { in.setUserGesture(was); }
        } scope { *m_interpreter, m_interpreter->userGesture() };
        if (gesture)
            m_interpreter->setUserGesture(true);
        if (run.self) {
            // A listener that is a removed clip hears nothing more.
            if (run.self->kind() == ObjectKind::Clip && !run.self->clip)
                continue;
            countRun(m_interpreter->callMethod(run.self, run.method, std::move(run.args)));
            continue;
        }
        if (!run.timeline || !live(clipOf(run.timeline)))
            continue;
        if (run.code)
            countRun(m_interpreter->run(run.code, clipOf(run.timeline)));
        else
            countRun(m_interpreter->callMethod(m_interpreter->clipObject(clipOf(run.timeline)), run.method, std::move(run.args)));
    }
}

// ---------------------------------------------------------------------------
// InputHost

bool MovieScripts::isKeyDown(unsigned code) { return m_input && m_input->isKeyDown(code); }
// Without an input source these queries report no key down, no toggle and code 0.
bool MovieScripts::isKeyToggled(unsigned code) { return m_input && m_input->isToggled(code); }
unsigned MovieScripts::lastKeyCode() { return m_input ? m_input->lastKeyCode() : 0; }
unsigned MovieScripts::lastKeyCharacter() { return m_input ? static_cast<unsigned>(m_input->lastKeyCharacter()) : 0; }

void MovieScripts::setMouseHidden(bool hidden)
{
    if (m_input)
        m_input->setMouseHidden(hidden);
}

std::optional<input::HitPoint> MovieScripts::mouseIn(Clip* clip)
{
    TimelineInstance* t = live(clip);
    if (!m_input || !t)
        return std::nullopt;
    auto toStage = m_input->toStage(t);
    if (!toStage)
        return std::nullopt;
    // The clip stands where it is drawn: at whole device pixels (halves
    // rounded to even).
    Matrix m = *toStage;
    double pixel = 20.0 / m_input->deviceScale();
    m.translateX = std::nearbyint(m.translateX / pixel) * pixel;
    m.translateY = std::nearbyint(m.translateY / pixel) * pixel;
    input::HitPoint mouse = m_input->mouseTwips();
    // A clip scaled to nothing has no inverse; it reads the mouse's device
    // pixels as twips.
    if (m.scaleX * m.scaleY - m.rotateSkew0 * m.rotateSkew1 == 0) {
        double scale = m_input->deviceScale();
        return input::HitPoint { mouse.x / 20.0 * scale, mouse.y / 20.0 * scale };
    }
    // The inverse keeps its translation in whole twips, as a matrix of the
    // format does; only then is the mouse carried into the clip.
    Matrix inverse = invert(m);
    inverse.translateX = std::floor(inverse.translateX + 0.5);
    inverse.translateY = std::floor(inverse.translateY + 0.5);
    auto local = inverse.apply(mouse.x, mouse.y);
    return input::HitPoint { local.x, local.y };
}

double MovieScripts::mouseX(Clip* clip)
{
    auto p = mouseIn(clip);
    // Rounding to a whole twip before dividing gives pixels in steps of 0.05: 1003.4 twips becomes
    // 1003, then 50.15. A clip that can't be placed reads 0.
    return p ? std::round(p->x) / 20.0 : 0.0;
}

double MovieScripts::mouseY(Clip* clip)
{
    auto p = mouseIn(clip);
    return p ? std::round(p->y) / 20.0 : 0.0;
}

void MovieScripts::startDrag(Clip* clip, bool lockCentre, std::optional<DragBounds> bounds)
{
    TimelineInstance* t = live(clip);
    if (!m_input || !t || t == m_root)
        return;
    std::optional<Rect> twips;
    if (bounds) {
        auto toTwips = [](double v) {
            // Twentieths of a pixel, truncated: 12.5 becomes 250. The clamp keeps the product
            // inside the 32-bit range, where the cast would otherwise be undefined, and NaN or
            // infinity becomes 0.
            return static_cast<std::int32_t>(std::isfinite(v) ? std::clamp(v * 20, -2e9, 2e9) : 0);
        };
        std::int32_t l = toTwips(bounds->left), t2 = toTwips(bounds->top), r = toTwips(bounds->right),
                     b = toTwips(bounds->bottom);
        // Scripts may give the edges in either order. Left 100 and right 20 become 2000 and 400
        // twips, stored as a minimum of 400 and a maximum of 2000.
        twips = Rect { std::min(l, r), std::max(l, r), std::min(t2, b), std::max(t2, b) };
    }
    m_input->startDrag(*t, lockCentre ? input::DragCentre::LockCentre : input::DragCentre::KeepOffset, twips);
}

void MovieScripts::stopDrag()
{
    if (m_input)
        m_input->stopDrag();
}

Clip* MovieScripts::dropTarget(Clip* dragged)
{
    TimelineInstance* t = live(dragged);
    if (!m_input || !t)
        return nullptr;
    TimelineInstance* under = m_input->droppedOn(t);
    return under ? clipOf(under) : nullptr;
}

bool MovieScripts::hitTestPoint(Clip* clip, double x, double y, HitShape shape)
{
    TimelineInstance* t = live(clip);
    if (!m_input || !t)
        return false;
    input::HitPoint stage { x * 20, y * 20 };
    auto area = shape == HitShape::Shape ? input::HitArea::Shape : input::HitArea::Bounds;
    auto& hit = m_input->hitTester();
    auto where = t == m_root ? std::nullopt : m_input->locate(t);
    if (t != m_root && !where)
        return false;
    // Against the drawn pixels, a script's mask is never hit and the clip
    // it masks only where it is. (A mask the timeline placed is hit.)
    if (where && area == input::HitArea::Shape) {
        const DisplayObject& o = *where->object;
        if (o.isMask)
            return false;
        if (auto mask = o.mask.lock()) {
            auto maskWhere = m_input->locate(mask.get());
            if (!maskWhere || !hit.hitsObject(*maskWhere->object, input::toLocal(maskWhere->parentToStage, stage), area))
                return false;
        }
    }
    // Unlike the mouse, hitTest finds hidden clips too.
    hit.setHidden(input::Hidden::Included);
    bool found = t == m_root ? hit.hitsList(t->displayList(), stage, area)
                             : hit.hitsObject(*where->object, input::toLocal(where->parentToStage, stage), area);
    hit.setHidden(input::Hidden::Skipped);
    return found;
}

bool MovieScripts::hitTestClip(Clip* a, Clip* b)
{
    if (!m_input)
        return false;
    auto stageBounds = [&](Clip* clip) -> std::optional<Rect> {
        TimelineInstance* t = live(clip);
        if (!t)
            return std::nullopt;
        if (t == m_root)
            return m_input->hitTester().boundsOfList(t->displayList());
        auto where = m_input->locate(t);
        auto bounds = where ? m_input->hitTester().boundsOf(*where->object) : std::nullopt;
        if (!bounds)
            return std::nullopt;
        // Brings the box from the parent's space to the stage, so clips under different parents
        // can be compared. The root's box is used as it is.
        return input::transformRect(where->parentToStage, *bounds);
    };
    auto p = stageBounds(a);
    auto q = stageBounds(b);
    // The comparison is inclusive: a box ending at x 200 and another starting at 200 count as
    // touching, if they also meet vertically. Without bounds for either clip the answer is false.
    return p && q && p->xMin <= q->xMax && q->xMin <= p->xMax && p->yMin <= q->yMax && q->yMin <= p->yMax;
}

Clip* MovieScripts::focusedClip()
{
    TimelineInstance* t = m_input ? m_input->focusedClip() : nullptr;
    return t ? clipOf(t) : nullptr;
}

bool MovieScripts::setFocus(Clip* clip)
{
    if (!m_input)
        return false;
    if (!clip)
        return m_input->setFocus(nullptr);
    TimelineInstance* t = live(clip);
    if (!t || t == m_root)
        return false;
    // A button takes the focus, and a clip that answers the mouse as one;
    // any other clip only while its focusEnabled is true.
    DisplayObject* o = objectOf(t);
    bool button = o && m_context.movie && m_context.movie->get<Button>(o->characterId);
    if (!button && !clipIsButton(*t)) {
        Property* enabled = lookup(m_interpreter->clipObject(clip), "focusEnabled");
        if (!enabled || enabled->getter || !m_interpreter->toBoolean(enabled->value))
            return false;
    }
    return m_input->setFocus(t);
}

FieldRef MovieScripts::focusedField()
{
    auto where = m_input ? m_input->focusedTextField() : std::nullopt;
    return where ? where->object->field : nullptr;
}

bool MovieScripts::setFieldFocus(const FieldRef& field)
{
    if (!m_input || !field)
        return false;
    // Focus is set by instance id, so the field must currently have a place on a timeline;
    // otherwise the request returns false.
    auto [t, object] = placeOf(field.get());
    return object && m_input->setTextFieldFocus(object->instanceId);
}

bool MovieScripts::focusRectEnabled() { return !m_input || m_input->focusRectEnabled(); }

void MovieScripts::setFocusRectEnabled(bool enabled)
{
    if (m_input)
        m_input->setFocusRectEnabled(enabled);
}


// ---------------------------------------------------------------------------
// Links in text fields

void MovieScripts::followLink(text::EditField* field, const std::string& url, const std::string& target)
{
    constexpr std::string_view scheme = "asfunction:";
    const bool asFunction = url.size() >= scheme.size()
        && std::equal(scheme.begin(), scheme.end(), url.begin(),
            [](char a, char b) { return a == std::tolower(static_cast<unsigned char>(b)); });
    if (!asFunction) {
        getURL(url, target, std::string());
        return;
    }
    // Everything after the first comma is the one argument, as written.
    std::string rest = url.substr(scheme.size());
    std::size_t comma = rest.find(',');
    std::string name = rest.substr(0, comma);
    ValueList args;
    if (comma != std::string::npos)
        args.push_back(Value(rest.substr(comma + 1)));
    Clip* home = fieldParent(field);
    if (!home || name.empty())
        return;
    Interpreter& vm = *m_interpreter;
    vm.runGuarded([&] {
        Value function = vm.readVariable(home, name);
        if (!function.isObject() || !function.asObject()->isFunction())
            return;
        // `this` is where the function was found: the object before the
        // last dot, or for a plain name the field's clip when it has the
        // name, else _global.
        std::size_t dot = name.rfind('.');
        Object* clip = vm.clipObject(home);
        Object* self = lookup(clip, name) ? clip : vm.global();
        if (dot != std::string::npos) {
            Value holder = vm.readVariable(home, name.substr(0, dot));
            if (holder.isObject())
                self = holder.asObject();
        }
        vm.call(function, self, std::move(args));
    });
}

}
