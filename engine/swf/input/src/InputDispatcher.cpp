#include <velmora/swf/input/InputDispatcher.h>

#include <velmora/swf/text/EditField.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <utility>

namespace velmora::swf::input {

namespace {

// Bounds every recursive walk of the display tree. The root is level 0 and a walk returns once its
// level exceeds 64, so objects nested deeper cannot be found, hit or focused.
constexpr unsigned kMaxNesting = 64;

// An object counts as editable text if it carries a live field or if its character is defined as
// one, so either is enough on its own.
bool isEditText(const Movie& movie, const DisplayObject& object)
{
    return object.field || movie.get<EditText>(object.characterId) != nullptr;
}

}

// Gives the number a button action stores for the key that triggers it. Named keys are matched by
// code first, so Enter gives 13 whatever character came with it; otherwise a printable ASCII
// character stands for itself, such as 97 for "a". The result 0 means no button can be bound to
// the key, and buttonKeyPresses stops on it.
unsigned conditionKeyFor(const KeyEvent& key)
{
    switch (key.code) {
    case KeyCode::Left: return 1;
    case KeyCode::Right: return 2;
    case KeyCode::Home: return 3;
    case KeyCode::End: return 4;
    case KeyCode::Insert: return 5;
    case KeyCode::Delete: return 6;
    case KeyCode::Backspace: return 8;
    case KeyCode::Enter: return 13;
    case KeyCode::Up: return 14;
    case KeyCode::Down: return 15;
    case KeyCode::PageUp: return 16;
    case KeyCode::PageDown: return 17;
    case KeyCode::Tab: return 18;
    case KeyCode::Escape: return 19;
    default: break;
    }
    if (key.character >= 32 && key.character <= 126)
        return static_cast<unsigned>(key.character);
    return 0;
}

// The script and text handlers are not set here. Either may be null, so the methods below test
// m_scripts and m_text before use.
InputDispatcher::InputDispatcher(const Movie& movie, TimelineInstance& root, PlaybackContext& context)
    : m_movie(movie)
    , m_root(root)
    , m_context(context)
    , m_hit(movie)
{
}

// ---------------------------------------------------------------------------
// Finding things on the stage

std::optional<Located> InputDispatcher::locateInstance(std::uint64_t id)
{
    // Id 0 stands for "no object" in all the remembered ids, so callers can pass m_hovered,
    // m_pressed or m_focus without checking first.
    if (id == 0)
        return std::nullopt;
    struct Walk {
        std::uint64_t id;
        std::optional<Located> found;
        void visit(TimelineInstance& t, const Matrix& toStage, unsigned nesting)
        {
            if (nesting > kMaxNesting)
                return;
            for (auto& [depth, object] : t.mutableDisplayList()) {
                if (found)
                    return;
                if (object.instanceId == id) {
                    // The matrix stored is that of the containing timeline and leaves out the
                    // object's own. Callers working in the object's own space must concatenate
                    // object.matrix themselves. The pointers lead into the live display list, so
                    // they must not be kept across anything that may change it.
                    found = Located { &t, &object, toStage };
                    return;
                }
                if (object.sprite)
                    visit(*object.sprite, concatenate(toStage, object.matrix), nesting + 1);
            }
        }
    } walk { id, std::nullopt };
    walk.visit(m_root, Matrix {}, 0);
    return walk.found;
}

std::optional<Located> InputDispatcher::locate(const TimelineInstance* timeline)
{
    // The root sits in no display list, so it has no containing object to report. As a result it
    // can't be dragged or given focus through startDrag and setFocus.
    if (!timeline || timeline == &m_root)
        return std::nullopt;
    struct Walk {
        const TimelineInstance* target;
        std::optional<Located> found;
        void visit(TimelineInstance& t, const Matrix& toStage, unsigned nesting)
        {
            if (nesting > kMaxNesting)
                return;
            for (auto& [depth, object] : t.mutableDisplayList()) {
                if (found || !object.sprite)
                    continue;
                // Matches by the address of the timeline rather than by instance id, which lets
                // script-facing calls start from a clip pointer.
                if (object.sprite.get() == target) {
                    found = Located { &t, &object, toStage };
                    return;
                }
                visit(*object.sprite, concatenate(toStage, object.matrix), nesting + 1);
            }
        }
    } walk { timeline, std::nullopt };
    walk.visit(m_root, Matrix {}, 0);
    return walk.found;
}

std::optional<Matrix> InputDispatcher::toStage(const TimelineInstance* timeline)
{
    // The root is answered here because locate refuses it; its space is stage space. A null
    // timeline falls through to locate and yields nothing.
    if (timeline == &m_root)
        return Matrix {};
    auto where = locate(timeline);
    if (!where)
        return std::nullopt;
    return concatenate(where->parentToStage, where->object->matrix);
}

// Rebuilds a target from a remembered id, without testing visibility, enabled state or mouse
// position. That lets an object which has since been hidden or disabled still receive its roll-out
// or release.
std::optional<InputDispatcher::Target> InputDispatcher::find(std::uint64_t id)
{
    auto where = locateInstance(id);
    if (!where)
        return std::nullopt;
    DisplayObject& o = *where->object;
    // Buttons are tested before plain clips because a button has a sprite too and would otherwise
    // be taken for a clip-button.
    if (m_movie.get<Button>(o.characterId) && o.sprite)
        return Target { *where, TargetKind::Button, id };
    if (isEditText(m_movie, o))
        return Target { *where, TargetKind::TextField, id };
    // Any other clip qualifies here, without asking the scripts whether it still has mouse
    // handlers.
    if (o.sprite)
        return Target { *where, TargetKind::ClipButton, id };
    return std::nullopt;
}

// The topmost interactive object at the point. Other drawn things never
// hide a button: only interactive objects take the mouse. A clip with mouse
// handlers takes it for everything inside it.
std::optional<InputDispatcher::Target> InputDispatcher::findIn(
    TimelineInstance& t, const Matrix& toStage, HitPoint stage, unsigned nesting)
{
    if (nesting > kMaxNesting)
        return std::nullopt;
    auto& list = t.mutableDisplayList();
    HitPoint local = toLocal(toStage, stage);
    std::vector<const DisplayObject*> masks;
    for (auto& [depth, o] : list)
        if (o.clipDepth > 0)
            masks.push_back(&o);
    for (auto it = list.rbegin(); it != list.rend(); ++it) {
        DisplayObject& o = it->second;
        if (!o.visible || o.clipDepth > 0)
            continue;
        // Under a mask, only where the mask is.
        bool masked = false;
        for (const DisplayObject* mask : masks)
            if (mask->depth < o.depth && mask->clipDepth >= o.depth && !m_hit.hitsObject(*mask, local))
                masked = true;
        if (masked)
            continue;
        Matrix inner = concatenate(toStage, o.matrix);
        if (auto* button = m_movie.get<Button>(o.characterId)) {
            if (o.sprite && (!m_scripts || m_scripts->isEnabled(*o.sprite))
                && m_hit.hitsButtonArea(*button, toLocal(inner, stage))) {
                // A button that the state shows inside it takes the mouse
                // before the one around it.
                if (auto nested = findIn(*o.sprite, inner, stage, nesting + 1))
                    return nested;
                return Target { Located { &t, &o, toStage }, TargetKind::Button, o.instanceId };
            }
            continue;
        }
        if (isEditText(m_movie, o)) {
            if (!m_text || !m_hit.hitsObject(o, local, HitArea::Bounds))
                continue;
            HitPoint inField = toLocal(o.matrix, local);
            if (m_text->takesFocusOnClick(o) || m_text->hasLinkAt(o, inField.x, inField.y))
                return Target { Located { &t, &o, toStage }, TargetKind::TextField, o.instanceId };
            continue;
        }
        if (!o.sprite)
            continue;
        const bool clipButton = m_scripts && m_scripts->clipIsButton(*o.sprite) && m_scripts->isEnabled(*o.sprite);
        if (TimelineInstance* area = clipButton ? m_scripts->hitArea(*o.sprite) : nullptr) {
            // The clip answers only where its hit area draws, and hides
            // everything inside it.
            if (hitsHitArea(*area, stage))
                return Target { Located { &t, &o, toStage }, TargetKind::ClipButton, o.instanceId };
            continue;
        }
        // Nothing inside a clip can take the mouse where the clip draws
        // nothing (hit areas of buttons and text fields count as drawn):
        // asking first keeps a stage of many clips cheap, as most of them
        // are far from the mouse.
        if (!m_hit.hitsObject(o, local))
            continue;
        if (clipButton)
            return Target { Located { &t, &o, toStage }, TargetKind::ClipButton, o.instanceId };
        if (auto found = findIn(*o.sprite, inner, stage, nesting + 1))
            return found;
    }
    return std::nullopt;
}

// A hit area answers where it draws, at its own place on the stage, shown
// or hidden.
bool InputDispatcher::hitsHitArea(TimelineInstance& area, HitPoint stage)
{
    auto where = locate(&area);
    if (!where)
        return false;
    DisplayObject shown = *where->object;
    shown.visible = true;
    return m_hit.hitsObject(shown, toLocal(where->parentToStage, stage));
}

std::optional<InputDispatcher::Target> InputDispatcher::targetAt(HitPoint stage)
{
    return findIn(m_root, Matrix {}, stage, 0);
}

TimelineInstance* InputDispatcher::dropTarget()
{
    DisplayObject* o = dropTargetObject();
    return o ? o->sprite.get() : nullptr;
}

// Answers for a drag in progress from the current mouse position, and for a finished one from the
// ids stopDrag saved. Only the most recently dragged clip has a saved answer; any other gives
// null.
TimelineInstance* InputDispatcher::droppedOn(const TimelineInstance* dragged)
{
    if (!dragged)
        return nullptr;
    if (m_dragged && dragged == dragTarget())
        return dropTarget();
    auto last = locateInstance(m_lastDragged);
    if (!last || last->object->sprite.get() != dragged)
        return nullptr;
    // Looked up by id, so a drop target removed since the drop gives null instead of a stale
    // pointer.
    auto target = locateInstance(m_droppedOn);
    return target ? target->object->sprite.get() : nullptr;
}

DisplayObject* InputDispatcher::dropTargetObject()
{
    TimelineInstance* dragged = dragTarget();
    // The innermost clip holding the topmost thing drawn under the mouse.
    struct Walk {
        InputDispatcher& self;
        TimelineInstance* dragged;
        HitPoint stage;
        // The object whose clip holds the topmost hit; null when it is the
        // list's own timeline or nothing is hit.
        DisplayObject* visit(TimelineInstance& t, const Matrix& toStage, unsigned nesting)
        {
            if (nesting > kMaxNesting)
                return nullptr;
            auto& list = t.mutableDisplayList();
            HitPoint local = toLocal(toStage, stage);
            for (auto it = list.rbegin(); it != list.rend(); ++it) {
                DisplayObject& o = it->second;
                // The dragged clip lies under the mouse itself, so it is skipped together with its
                // contents; otherwise it would be its own drop target.
                if (!o.visible || o.clipDepth > 0 || (o.sprite && o.sprite.get() == dragged))
                    continue;
                if (!self.m_hit.hitsObject(o, local))
                    continue;
                if (o.sprite && !self.m_movie.get<Button>(o.characterId)) {
                    if (auto* inner = visit(*o.sprite, concatenate(toStage, o.matrix), nesting + 1))
                        return inner;
                    // The hit lies inside this clip but in no deeper one, so this clip is the
                    // innermost holder.
                    return &o;
                }
                // The topmost hit is a shape, text or button placed directly in this list. Null
                // tells the caller one level up to return its own clip; at the root it means there
                // is no drop target.
                return nullptr;
            }
            return nullptr;
        }
    } walk { *this, dragged, m_mouse };
    return walk.visit(m_root, Matrix {}, 0);
}

// ---------------------------------------------------------------------------
// Mouse

// A button tracks as a menu by its character's flag, a clip-button (or a
// button) when a script sets its trackAsMenu.
bool InputDispatcher::isTrackAsMenu(const Target& target) const
{
    if (target.kind == TargetKind::TextField)
        return false;
    if (auto& sprite = target.where.object->sprite; sprite && m_scripts)
        if (auto set = m_scripts->trackAsMenu(*sprite))
            return *set;
    auto* button = m_movie.get<Button>(target.where.object->characterId);
    return target.kind == TargetKind::Button && button && button->trackAsMenu;
}

// Changes the look alone; transition reports the event to scripts. Callers show the state first,
// so a handler sees the object already in its new state.
void InputDispatcher::showButtonState(const Target& target, Hover hover)
{
    if (target.kind == TargetKind::ClipButton) {
        // A clip used as a button shows its frames labelled _up, _over and
        // _down, where it has them.
        auto sprite = target.where.object->sprite;
        const char* label = hover == Hover::Idle ? "_up" : hover == Hover::OverDown ? "_down" : "_over";
        // A clip without the wanted label stays on its present frame.
        if (sprite && sprite->timeline().findLabel(label)) {
            sprite->stop();
            sprite->gotoLabel(label);
        }
        return;
    }
    if (target.kind != TargetKind::Button)
        return;
    auto* button = m_movie.get<Button>(target.where.object->characterId);
    auto sprite = target.where.object->sprite;
    if (!button || !sprite)
        return;
    // A button pressed and dragged off shows its over state, as the mouse
    // may come back.
    switch (hover) {
    case Hover::Idle: sprite->showState(button->upState); break;
    case Hover::OverUp:
    case Hover::OutDown: sprite->showState(button->overState); break;
    case Hover::OverDown: sprite->showState(button->downState); break;
    }
}

// Plays the button's sound for the change, if it has one, then tells the scripts. Text fields take
// no part. Handlers may alter the display list, so callers look the object up again by id before
// using it further.
void InputDispatcher::transition(const Target& target, PointerTransition kind)
{
    if (target.kind == TargetKind::TextField)
        return;
    // Hold the timeline: a handler may remove the object.
    auto sprite = target.where.object->sprite;
    if (!sprite)
        return;
    if (target.kind == TargetKind::Button) {
        if (auto* button = m_movie.get<Button>(target.where.object->characterId)) {
            std::optional<ButtonSoundEvent> sound;
            switch (kind) {
            case PointerTransition::RollOut: sound = ButtonSoundEvent::OverUpToIdle; break;
            case PointerTransition::RollOver: sound = ButtonSoundEvent::IdleToOverUp; break;
            case PointerTransition::Press: sound = ButtonSoundEvent::OverUpToOverDown; break;
            case PointerTransition::Release: sound = ButtonSoundEvent::OverDownToOverUp; break;
            // The drag and menu transitions and a release outside have no sound chosen here;
            // scripts still hear of them.
            default: break;
            }
            if (sound && m_context.host)
                if (const auto& start = button->sounds[static_cast<std::size_t>(*sound)])
                    m_context.host->startSound(*start, m_movie.get<Sound>(start->soundId));
        }
    }
    if (m_scripts)
        m_scripts->pointerTransition(*target.where.parent, *sprite, kind);
}

// The object that looks hovered is the one under the mouse, or the one that
// Tab (or a script) gave the focus since. A still mouse (a frame, or a move
// to the same place) leaves such a focused object lit unless what is under
// the mouse changed; a moving one puts the hover back where the mouse is.
void InputDispatcher::updateHover(MouseMotion motion)
{
    auto now = targetAt(m_mouse);
    std::uint64_t nowId = now ? now->instanceId : 0;
    if (!m_buttonDown) {
        bool sameUnder = nowId == m_underMouse;
        m_underMouse = nowId;
        if (motion == MouseMotion::Still && sameUnder)
            return;
        if (nowId == m_hovered)
            return;
        if (auto old = find(m_hovered)) {
            showButtonState(*old, Hover::Idle);
            transition(*old, PointerTransition::RollOut);
        }
        m_hovered = nowId;
        if (auto fresh = find(nowId)) {
            showButtonState(*fresh, Hover::OverUp);
            transition(*fresh, PointerTransition::RollOver);
        }
        return;
    }
    // The button is held: the pressed object follows the mouse leaving and
    // coming back; menu buttons pass the press to each other.
    auto pressed = find(m_pressed);
    if (pressed && pressed->kind != TargetKind::TextField) {
        bool inside = nowId == m_pressed;
        if (inside == m_pressedInside)
            return;
        m_pressedInside = inside;
        if (!inside && isTrackAsMenu(*pressed)) {
            showButtonState(*pressed, Hover::Idle);
            transition(*pressed, PointerTransition::MenuDragOut);
            m_pressed = 0;
        } else {
            showButtonState(*pressed, inside ? Hover::OverDown : Hover::OutDown);
            transition(*pressed, inside ? PointerTransition::DragOver : PointerTransition::DragOut);
            return;
        }
    }
    if (!m_pressed && now && isTrackAsMenu(*now)) {
        m_pressed = nowId;
        m_hovered = nowId;
        m_pressedInside = true;
        showButtonState(*now, Hover::OverDown);
        transition(*now, PointerTransition::MenuDragOver);
    }
}

// Moves the dragged clip to the mouse by rewriting the translation in its matrix; scale and
// rotation stay as they are. If the clip has left the stage the drag simply ends, without
// recording a drop.
void InputDispatcher::followDrag()
{
    auto where = locateInstance(m_dragged);
    if (!where) {
        m_dragged = 0;
        return;
    }
    // Translation and drag bounds are both measured in the parent's space, so the mouse is
    // converted to it before either is applied.
    HitPoint inParent = toLocal(where->parentToStage, m_mouse);
    Matrix& m = where->object->matrix;
    double x = inParent.x, y = inParent.y;
    if (m_dragCentre == DragCentre::KeepOffset) {
        x += m_dragOffset.x;
        y += m_dragOffset.y;
    }
    if (m_dragBounds) {
        // std::clamp requires its lower limit not to exceed the upper one. Taking the larger of
        // the two as upper limit meets that for a reversed rectangle, which then pins the clip to
        // xMin.
        x = std::clamp(x, double(m_dragBounds->xMin), double(std::max(m_dragBounds->xMin, m_dragBounds->xMax)));
        y = std::clamp(y, double(m_dragBounds->yMin), double(std::max(m_dragBounds->yMin, m_dragBounds->yMax)));
    }
    // A parent matrix that can't be inverted, such as one scaled to zero, may give no finite
    // position; the clip then stays where it was.
    if (std::isfinite(x) && std::isfinite(y)) {
        m.translateX = std::round(x);
        m.translateY = std::round(y);
    }
}

// Using the mouse leaves keyboard navigation: the focused button or clip
// keeps the focus but hears no keys and shows no rectangle until Tab or a
// script moves it. Up to version 8 any move, press or release does it;
// later only a press of the main button. The middle button never does.
void InputDispatcher::leaveKeyboardNavigation(MouseUse use)
{
    if (use == MouseUse::MainButton || m_movie.header.version < 9)
        m_focusRectShown = false;
}

void InputDispatcher::mouseMove(double x, double y)
{
    if (!std::isfinite(x) || !std::isfinite(y))
        return;
    const Rect& stage = m_movie.header.frameSize;
    HitPoint before = m_mouse;
    m_mouse = { std::clamp(x, -1e7, 1e7) * 20 + stage.xMin, std::clamp(y, -1e7, 1e7) * 20 + stage.yMin };
    bool moved = m_mouse.x != before.x || m_mouse.y != before.y;
    leaveKeyboardNavigation(MouseUse::Move);
    if (m_dragged)
        followDrag();
    if (m_scripts)
        m_scripts->mouseBroadcast(MouseBroadcast::Move, 0);
    if (m_textPressed && m_text)
        if (auto where = locateInstance(m_textPressed)) {
            HitPoint p = toLocal(concatenate(where->parentToStage, where->object->matrix), m_mouse);
            m_text->mouseDrag(*where->object, p.x, p.y);
        }
    updateHover(moved ? MouseMotion::Moved : MouseMotion::Still);
    runScripts();
}

void InputDispatcher::mouseDown(MouseButton button)
{
    // Only the main button presses buttons; the others are the player's.
    m_toggled.flip(button == MouseButton::Left ? 1 : button == MouseButton::Right ? 2 : 4);
    if (button == MouseButton::Right)
        leaveKeyboardNavigation(MouseUse::OtherButton);
    if (button != MouseButton::Left)
        return;
    m_buttonDown = true;
    leaveKeyboardNavigation(MouseUse::MainButton);
    if (m_scripts)
        m_scripts->mouseBroadcast(MouseBroadcast::Down, 0);
    runScripts();
    auto target = targetAt(m_mouse);
    // A press anywhere but on a text field takes the focus from one.
    if ((!target || target->kind != TargetKind::TextField) && m_focusKind == TargetKind::TextField && m_focus)
        changeFocus(0, TargetKind::Button);
    if (target && target->kind == TargetKind::TextField) {
        changeFocus(target->instanceId, TargetKind::TextField);
        if (auto where = locateInstance(target->instanceId); where && m_text) {
            HitPoint p = toLocal(concatenate(where->parentToStage, where->object->matrix), m_mouse);
            m_text->mouseDown(*where->object, p.x, p.y);
            m_textPressed = target->instanceId;
        }
    } else if (target) {
        m_underMouse = target->instanceId;
        if (target->instanceId != m_hovered)
            highlight(target->instanceId);
        m_pressed = target->instanceId;
        m_pressedInside = true;
        if (auto again = find(m_pressed)) {
            showButtonState(*again, Hover::OverDown);
            transition(*again, PointerTransition::Press);
        }
    }
    runScripts();
}

void InputDispatcher::mouseUp(MouseButton button)
{
    if (button != MouseButton::Middle)
        leaveKeyboardNavigation(MouseUse::OtherButton);
    if (button != MouseButton::Left || !m_buttonDown)
        return;
    m_buttonDown = false;
    if (m_scripts)
        m_scripts->mouseBroadcast(MouseBroadcast::Up, 0);
    if (m_textPressed) {
        if (auto where = locateInstance(m_textPressed); where && m_text) {
            HitPoint p = toLocal(concatenate(where->parentToStage, where->object->matrix), m_mouse);
            m_text->mouseUp(*where->object, p.x, p.y);
        }
        m_textPressed = 0;
    }
    if (auto pressed = find(m_pressed)) {
        if (m_pressedInside) {
            showButtonState(*pressed, Hover::OverUp);
            transition(*pressed, PointerTransition::Release);
        } else {
            showButtonState(*pressed, Hover::Idle);
            transition(*pressed, PointerTransition::ReleaseOutside);
            m_hovered = 0;
        }
    }
    m_pressed = 0;
    m_pressedInside = false;
    // Whatever the mouse is over now gets its roll-over.
    updateHover(MouseMotion::Moved);
    runScripts();
}

void InputDispatcher::mouseWheel(int lines)
{
    if (m_scripts)
        m_scripts->mouseBroadcast(MouseBroadcast::Wheel, lines);
    runScripts();
}

void InputDispatcher::frameDone()
{
    if (m_dragged)
        followDrag();
    if (m_mouse.x > -1e8)
        updateHover(MouseMotion::Still);
    runScripts();
}

Cursor InputDispatcher::cursor()
{
    // While a press is held, the pressed object decides the cursor even when the mouse has left
    // it.
    auto target = find(m_buttonDown && m_pressed ? m_pressed : m_hovered);
    if (!target) {
        auto under = targetAt(m_mouse);
        if (under && under->kind == TargetKind::TextField)
            return Cursor::IBeam;
        return Cursor::Arrow;
    }
    if (target->kind == TargetKind::TextField)
        return Cursor::IBeam;
    auto& sprite = target->where.object->sprite;
    if (sprite && m_scripts && !m_scripts->usesHandCursor(*sprite))
        return Cursor::Arrow;
    return Cursor::Hand;
}

// ---------------------------------------------------------------------------
// Dragging

void InputDispatcher::startDrag(TimelineInstance& clip, DragCentre centre, std::optional<Rect> bounds)
{
    auto where = locate(&clip);
    if (!where)
        return;
    m_dragged = where->object->instanceId;
    m_dragCentre = centre;
    m_dragBounds = bounds;
    HitPoint inParent = toLocal(where->parentToStage, m_mouse);
    // The distance from mouse to clip origin at the start, used when the offset is to be kept. A
    // clip at 300 grabbed at 260 has offset 40, so with the mouse at 500 it goes to 540.
    m_dragOffset = { where->object->matrix.translateX - inParent.x, where->object->matrix.translateY - inParent.y };
    if (m_mouse.x > -1e8)
        followDrag();
}

void InputDispatcher::stopDrag()
{
    if (!m_dragged)
        return;
    // Must run before m_dragged is cleared, since the search uses it to leave the dragged clip
    // out.
    DisplayObject* target = dropTargetObject();
    m_lastDragged = m_dragged;
    m_droppedOn = target ? target->instanceId : 0;
    m_dragged = 0;
}

TimelineInstance* InputDispatcher::dragTarget()
{
    auto where = locateInstance(m_dragged);
    return where ? where->object->sprite.get() : nullptr;
}

// ---------------------------------------------------------------------------
// Keyboard and focus

bool InputDispatcher::isToggled(unsigned code) const { return code < KeyCode::Count && m_toggled.test(code); }

TimelineInstance* InputDispatcher::keyFocusClip()
{
    return m_focusRectShown ? focusedClip() : nullptr;
}

TimelineInstance* InputDispatcher::focusedClip()
{
    if (m_focusKind == TargetKind::TextField)
        return nullptr;
    auto where = locateInstance(m_focus);
    return where ? where->object->sprite.get() : nullptr;
}

std::optional<Located> InputDispatcher::focusedTextField()
{
    if (m_focusKind != TargetKind::TextField)
        return std::nullopt;
    return locateInstance(m_focus);
}

// The one place where focus changes. The order matters: the old text field hears focusOut while it
// still has the focus, then the ids change, then the new field hears focusIn, and scripts are told
// last with both holders. Setting the same focus again sends nothing. Id 0 clears it.
void InputDispatcher::changeFocus(std::uint64_t id, TargetKind kind)
{
    if (id == m_focus && kind == m_focusKind)
        return;
    // Held: the handlers may remove either side.
    FocusHolder from = focusHolder();
    if (auto text = focusedTextField(); text && m_text)
        m_text->focusOut(*text->object);
    m_focus = id;
    m_focusKind = kind;
    if (auto text = focusedTextField(); text && m_text)
        m_text->focusIn(*text->object);
    if (m_scripts)
        m_scripts->focusChanged(from, focusHolder());
}

FocusHolder InputDispatcher::focusHolder()
{
    auto where = locateInstance(m_focus);
    if (!where)
        return {};
    if (m_focusKind == TargetKind::TextField)
        return { nullptr, where->object->field };
    return { where->object->sprite, nullptr };
}

bool InputDispatcher::setFocus(TimelineInstance* clip)
{
    if (!clip) {
        bool changed = m_focus != 0;
        changeFocus(0, TargetKind::Button);
        if (changed)
            highlight(0);
        return true;
    }
    auto where = locate(clip);
    if (!where)
        return false;
    bool isButton = m_movie.get<Button>(where->object->characterId) != nullptr;
    std::uint64_t id = where->object->instanceId;
    bool changed = id != m_focus;
    changeFocus(id, isButton ? TargetKind::Button : TargetKind::ClipButton);
    m_focusRectShown = true;
    // The script goes on first; the roll-over handlers run after it.
    if (changed)
        highlight(id);
    return true;
}

bool InputDispatcher::setTextFieldFocus(std::uint64_t id)
{
    auto where = locateInstance(id);
    if (!where || !m_text || !m_text->acceptsFocus(*where->object))
        return false;
    bool changed = id != m_focus;
    changeFocus(id, TargetKind::TextField);
    if (changed)
        highlight(0);
    return true;
}

std::optional<Rect> InputDispatcher::focusRectangle()
{
    if (!m_focusRectShown || m_focusKind == TargetKind::TextField)
        return std::nullopt;
    auto where = locateInstance(m_focus);
    if (!where || !where->object->focusRect.value_or(m_focusRectEnabled))
        return std::nullopt;
    auto bounds = m_hit.boundsOf(*where->object);
    if (!bounds)
        return std::nullopt;
    return transformRect(where->parentToStage, *bounds);
}

// Buttons, clip-buttons and text fields that can take the focus, in tab
// order: by tabIndex when any object has one (only those then, equal ones in
// the order of the display lists), otherwise by where they are on the stage,
// from the top down and left to right. Of objects at the same place, only
// the first in the display lists takes part.
std::vector<InputDispatcher::Target> InputDispatcher::focusOrder()
{
    struct Entry {
        Target target;
        std::optional<std::int32_t> index;
        Rect bounds;
    };
    std::vector<Entry> entries;
    struct Walk {
        InputDispatcher& self;
        std::vector<Entry>& out;

        std::optional<TargetKind> tabbable(DisplayObject& o)
        {
            std::optional<TargetKind> kind;
            if (self.m_movie.get<Button>(o.characterId) && o.sprite)
                kind = TargetKind::Button;
            else if (isEditText(self.m_movie, o) && self.m_text && self.m_text->acceptsFocus(o))
                kind = TargetKind::TextField;
            else if (o.sprite && self.m_scripts && self.m_scripts->clipIsButton(*o.sprite))
                kind = TargetKind::ClipButton;
            std::optional<bool> enabled = self.m_scripts ? self.m_scripts->tabEnabled(o) : std::nullopt;
            if (enabled == false)
                return std::nullopt;
            // A plain clip takes part when a script asks for it, or gives
            // it a place in the order.
            if (!kind && o.sprite && !isEditText(self.m_movie, o)
                && (enabled == true || (self.m_scripts && self.m_scripts->tabIndex(*o.sprite))))
                kind = TargetKind::ClipButton;
            if (kind && o.sprite && self.m_scripts && !self.m_scripts->isEnabled(*o.sprite))
                return std::nullopt;
            return kind;
        }

        void visit(TimelineInstance& t, const Matrix& toStage, unsigned nesting)
        {
            if (nesting > kMaxNesting || out.size() > 10000)
                return;
            if (self.m_scripts && !self.m_scripts->tabChildren(t))
                return;
            for (auto& [depth, o] : t.mutableDisplayList()) {
                if (!o.visible)
                    continue;
                bool isButton = self.m_movie.get<Button>(o.characterId) != nullptr;
                if (auto kind = tabbable(o)) {
                    auto bounds = self.m_hit.boundsOf(o);
                    std::optional<std::int32_t> index;
                    if (o.sprite && self.m_scripts)
                        index = self.m_scripts->tabIndex(*o.sprite);
                    else if (o.field && o.field->settings().tabIndex != -1)
                        index = o.field->settings().tabIndex;
                    out.push_back(Entry { Target { Located { &t, &o, toStage }, *kind, o.instanceId }, index,
                        bounds ? transformRect(toStage, *bounds) : Rect {} });
                }
                if (o.sprite && !isButton)
                    visit(*o.sprite, concatenate(toStage, o.matrix), nesting + 1);
            }
        }
    } walk { *this, entries };
    walk.visit(m_root, Matrix {}, 0);
    bool indexed = std::any_of(entries.begin(), entries.end(), [](const Entry& e) { return e.index.has_value(); });
    if (indexed) {
        std::erase_if(entries, [](const Entry& e) { return !e.index; });
        std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return *a.index < *b.index; });
    } else {
        auto before = [](const Entry& a, const Entry& b) {
            if (a.bounds.yMin != b.bounds.yMin)
                return a.bounds.yMin < b.bounds.yMin;
            return a.bounds.xMin < b.bounds.xMin;
        };
        std::stable_sort(entries.begin(), entries.end(), before);
        auto same = [&](const Entry& a, const Entry& b) { return !before(a, b) && !before(b, a); };
        entries.erase(std::unique(entries.begin(), entries.end(), same), entries.end());
    }
    std::vector<Target> order;
    for (auto& e : entries)
        order.push_back(e.target);
    return order;
}

void InputDispatcher::moveFocus(int direction)
{
    auto order = focusOrder();
    if (order.empty())
        return;
    auto at = std::find_if(order.begin(), order.end(), [&](const Target& t) { return t.instanceId == m_focus; });
    std::size_t next;
    if (at == order.end())
        next = direction > 0 ? 0 : order.size() - 1;
    else
        next = (static_cast<std::size_t>(at - order.begin()) + order.size() + static_cast<std::size_t>(direction > 0 ? 1 : order.size() - 1)) % order.size();
    // The object that Tab reaches looks hovered (its roll-over handlers
    // run) before the focus handlers hear of the move.
    highlight(order[next].kind == TargetKind::TextField ? 0 : order[next].instanceId);
    runScripts();
    changeFocus(order[next].instanceId, order[next].kind);
    m_focusRectShown = true;
    if (auto text = focusedTextField(); text && m_text)
        m_text->selectAll(*text->object);
}

void InputDispatcher::highlight(std::uint64_t id)
{
    if (auto old = find(m_hovered)) {
        showButtonState(*old, Hover::Idle);
        transition(*old, PointerTransition::RollOut);
    }
    m_hovered = id;
    if (auto fresh = find(id)) {
        showButtonState(*fresh, Hover::OverUp);
        transition(*fresh, PointerTransition::RollOver);
    }
}

// Enter and Space on a focused button press and release it.
void InputDispatcher::pressFocused()
{
    if (!m_focusRectShown || !m_focusRectEnabled)
        return;
    auto target = find(m_focus);
    if (!target || target->kind == TargetKind::TextField)
        return;
    showButtonState(*target, Hover::OverDown);
    transition(*target, PointerTransition::Press);
    if (auto again = find(m_focus)) {
        showButtonState(*again, m_hovered == m_focus ? Hover::OverUp : Hover::Idle);
        transition(*again, PointerTransition::Release);
    }
}

bool InputDispatcher::buttonKeyPresses(const KeyEvent& key)
{
    unsigned condition = conditionKeyFor(key);
    if (!condition || !m_scripts)
        return false;
    std::vector<std::pair<TimelineInstance*, std::shared_ptr<TimelineInstance>>> hits;
    struct Walk {
        InputDispatcher& self;
        unsigned condition;
        decltype(hits)& out;
        void visit(TimelineInstance& t, unsigned nesting)
        {
            if (nesting > kMaxNesting)
                return;
            for (auto& [depth, o] : t.mutableDisplayList()) {
                // Hidden buttons (or buttons in hidden clips) hear no keys.
                if (!o.sprite || !o.visible)
                    continue;
                if (auto* button = self.m_movie.get<Button>(o.characterId)) {
                    for (const auto& action : button->actions)
                        if (((action.conditions & ButtonCondition::KeyPressMask) >> ButtonCondition::KeyPressShift) == condition) {
                            out.emplace_back(&t, o.sprite);
                            break;
                        }
                    continue;
                }
                visit(*o.sprite, nesting + 1);
            }
        }
    } walk { *this, condition, hits };
    walk.visit(m_root, 0);
    // One key press runs one button's actions: the first enabled one that
    // names the key, in the order of the display lists.
    for (auto& [parent, button] : hits)
        if (m_scripts->isEnabled(*button)) {
            m_scripts->buttonKeyPress(*parent, *button, condition);
            return true;
        }
    return false;
}

// With Caps Lock on, a letter types its capital, or its small letter with
// Shift held. A character already in the right case (the desktop may have
// applied Caps Lock itself) stays as it is.
static char32_t withCapsLock(char32_t c, bool capsLock, std::uint8_t modifiers)
{
    // std::isalpha is defined for values in unsigned char range, so wider characters must be
    // turned away before it is called.
    if (!capsLock || c > 0x7F || !std::isalpha(static_cast<int>(c)))
        return c;
    bool shift = modifiers & ShiftModifier;
    return static_cast<char32_t>(shift ? std::tolower(static_cast<int>(c)) : std::toupper(static_cast<int>(c)));
}

// What the desktop says of the lock keys overrides the player's count.
void InputDispatcher::noteLockKeys(const KeyEvent& key)
{
    if (key.capsLock != LockState::Unknown)
        m_toggled.set(KeyCode::CapsLock, key.capsLock == LockState::On);
    if (key.numLock != LockState::Unknown)
        m_toggled.set(KeyCode::NumLock, key.numLock == LockState::On);
}

void InputDispatcher::keyDown(const KeyEvent& pressed)
{
    KeyEvent key = pressed;
    if (key.code < KeyCode::Count) {
        m_keys.set(key.code);
        m_toggled.flip(key.code);
    }
    noteLockKeys(key);
    key.character = withCapsLock(key.character, isToggled(KeyCode::CapsLock), key.modifiers);
    m_lastKey = key;
    KeyResult used = KeyResult::Ignored;
    if (auto text = focusedTextField(); text && m_text)
        used = m_text->keyDown(*text->object, key);
    // The focused object and the key's listeners hear of the key before
    // Tab moves the focus; the object that has it then hears the release.
    if (m_scripts)
        m_scripts->keyBroadcast(KeyBroadcast::Down, key);
    runScripts();
    // A button's keyPress condition for the key takes it: Tab then moves no
    // focus, Enter or Space press no focused button, and the character it
    // types does not reach the focused text field.
    m_keyTaken = false;
    if (used == KeyResult::Ignored && buttonKeyPresses(key)) {
        m_keyTaken = true;
    } else if (used == KeyResult::Ignored) {
        if (key.code == KeyCode::Tab)
            moveFocus(key.modifiers & ShiftModifier ? -1 : 1);
        else if ((key.code == KeyCode::Enter || key.code == KeyCode::Space) && m_focusKind != TargetKind::TextField)
            pressFocused();
    }
    runScripts();
}

void InputDispatcher::keyUp(const KeyEvent& released)
{
    KeyEvent key = released;
    noteLockKeys(key);
    key.character = withCapsLock(key.character, isToggled(KeyCode::CapsLock), key.modifiers);
    m_keyTaken = false;
    if (key.code < KeyCode::Count)
        m_keys.reset(key.code);
    m_lastKey.code = key.code;
    if (key.character)
        m_lastKey.character = key.character;
    if (auto text = focusedTextField(); text && m_text)
        m_text->keyUp(*text->object, key);
    if (m_scripts)
        m_scripts->keyBroadcast(KeyBroadcast::Up, key);
    runScripts();
}

void InputDispatcher::textInput(std::u32string_view text)
{
    if (std::exchange(m_keyTaken, false))
        return;
    if (auto field = focusedTextField(); field && m_text)
        m_text->textInput(*field->object, text);
    runScripts();
}

// Sends a key straight to the focused text field, without touching the key state, telling scripts
// of a key press, moving the focus or triggering buttons.
void InputDispatcher::textCommand(const KeyEvent& key)
{
    if (auto field = focusedTextField(); field && m_text)
        m_text->keyDown(*field->object, key);
    runScripts();
}

void InputDispatcher::composition(const Composition& composition)
{
    if (auto field = focusedTextField(); field && m_text)
        m_text->composition(*field->object, composition);
    runScripts();
}

void InputDispatcher::stageFocus(bool focused)
{
    if (focused)
        return;
    // Keys held while the window lost the focus are never seen released.
    m_keys.reset();
    // The focused object loses its look and then the focus.
    if (m_focus) {
        if (m_focusKind != TargetKind::TextField && m_hovered == m_focus)
            highlight(0);
        runScripts();
        changeFocus(0, TargetKind::Button);
        m_focusRectShown = false;
    }
    runScripts();
}

// Called at the end of the input methods, once their own state is settled, so the scripts run here
// see the finished result of the event.
void InputDispatcher::runScripts()
{
    if (m_scripts)
        m_scripts->runPending();
}

}
