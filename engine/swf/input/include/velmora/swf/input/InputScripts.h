#pragma once
// What a script engine hears from the input dispatcher, and what the
// dispatcher asks of it. The dispatcher decides what the mouse is over, which
// button state changes and which object has the focus; the script engine runs
// the handlers (button actions, clip events, listeners) and answers the
// questions only it can (whether a clip has mouse handlers, `enabled`).
//
// Interactive objects are named by the timeline they hold: a button's is the
// state it shows, a clip's its frames. `parent` is the timeline whose display
// list holds the object.

#include <velmora/swf/DisplayList.h>
#include <velmora/swf/TimelineInstance.h>
#include <velmora/swf/input/InputEvents.h>

#include <cstdint>
#include <memory>
#include <optional>

namespace velmora::swf::input {

// Mouse transitions of a button or a clip used as one, named by the
// ButtonCondition bit that stands for each.
enum class PointerTransition : std::uint16_t {
    RollOver = 0x0001, // IdleToOverUp
    RollOut = 0x0002, // OverUpToIdle
    Press = 0x0004, // OverUpToOverDown
    Release = 0x0008, // OverDownToOverUp
    DragOut = 0x0010, // OverDownToOutDown
    DragOver = 0x0020, // OutDownToOverDown
    ReleaseOutside = 0x0040, // OutDownToIdle
    MenuDragOver = 0x0080, // IdleToOverDown
    MenuDragOut = 0x0100, // OverDownToIdle
};

// What holds the keyboard focus: a button or clip (its timeline), a text
// field, or neither (the stage).
struct FocusHolder {
    std::shared_ptr<TimelineInstance> clip;
    std::shared_ptr<text::EditField> field;
};

enum class MouseBroadcast : std::uint8_t { Down, Up, Move, Wheel };
enum class KeyBroadcast : std::uint8_t { Down, Up };

class InputScripts {
public:
    virtual ~InputScripts() = default;

    // A sprite with press, release or roll handlers answers the mouse as a
    // button does (and hides the buttons inside it).
    virtual bool clipIsButton(TimelineInstance&) = 0;
    // The clip that a clip-button's `hitArea` names: where the mouse finds
    // the button in place of its own drawing. Null when unset.
    virtual TimelineInstance* hitArea(TimelineInstance&) { return nullptr; }
    // `enabled` of a button or clip-button (true unless a script cleared it).
    virtual bool isEnabled(TimelineInstance&) { return true; }
    // `useHandCursor` (true unless a script cleared it).
    virtual bool usesHandCursor(TimelineInstance&) { return true; }
    // `tabIndex` of a button or clip, if a script set one (-1 leaves it
    // unset, as it does for text fields).
    virtual std::optional<std::int32_t> tabIndex(TimelineInstance&) { return std::nullopt; }
    // `tabEnabled` of a button, clip or text field, if a script set it: false
    // leaves the object out of the Tab order, true puts even a clip without
    // mouse handlers in it.
    virtual std::optional<bool> tabEnabled(const DisplayObject&) { return std::nullopt; }
    // `tabChildren` of a clip (the root included): false leaves everything
    // inside it out of the Tab order.
    virtual bool tabChildren(TimelineInstance&) { return true; }
    // `trackAsMenu` of a button or clip, if a script set it.
    virtual std::optional<bool> trackAsMenu(TimelineInstance&) { return std::nullopt; }

    // A button's or clip-button's transition. For buttons, `keyCode` is the
    // ButtonCondition key code of a keyPress (PointerTransition unused then).
    virtual void pointerTransition(TimelineInstance& parent, TimelineInstance& object, PointerTransition) = 0;
    virtual void buttonKeyPress(TimelineInstance& parent, TimelineInstance& button, unsigned conditionKey) = 0;
    // To every clip: mouseDown/Up/Move clip events and Mouse listeners
    // (`wheelDelta` for Wheel).
    virtual void mouseBroadcast(MouseBroadcast, int wheelDelta) = 0;
    // keyDown/keyUp clip events and Key listeners.
    virtual void keyBroadcast(KeyBroadcast, const KeyEvent&) = 0;
    // The focus moved (onKillFocus, onSetFocus, Selection listeners, run
    // before this returns). Either side may be empty (the stage).
    virtual void focusChanged(const FocusHolder& /*from*/, const FocusHolder& /*to*/) { }
    // After each input event: run what the handlers queued.
    virtual void runPending() = 0;
};

}
