#pragma once
// Where keyboard and mouse input reaches editable text fields. The text-field
// code implements TextInputHandler and registers it with the player
// (Player::setTextInput); the input dispatcher then
//   - asks it which text objects take the focus (a click, Tab, setFocus),
//   - tells it when such a field gains or loses the focus,
//   - hands the focused field the keys, committed text and compositions
//     before the movie's Key listeners see a key,
//   - passes presses, drags and releases on a field for caret and selection.
// Text objects are DisplayObjects (an EditText character, or a field that a
// script made) on some timeline's display list; they are handed over for the
// length of one call only, since a frame change may rebuild the list.

#include <velmora/swf/DisplayList.h>
#include <velmora/swf/input/InputEvents.h>

#include <string_view>

namespace velmora::swf::input {

enum class KeyResult : std::uint8_t { Ignored, Used };

class TextInputHandler {
public:
    virtual ~TextInputHandler() = default;

    // Whether this object is a text field that takes the focus and typing.
    virtual bool acceptsFocus(const DisplayObject&) = 0;
    // Whether a click gives the field the focus: a selectable field, input
    // or not (an input field that is not selectable takes it only by Tab or
    // a script).
    virtual bool takesFocusOnClick(const DisplayObject& object) { return acceptsFocus(object); }
    // A link under the point (field coordinates): the field takes the
    // mouse there even when it is not selectable.
    virtual bool hasLinkAt(DisplayObject&, double /*x*/, double /*y*/) { return false; }
    virtual void focusIn(DisplayObject&) { }
    virtual void focusOut(DisplayObject&) { }
    // Tab reached the field: its whole text is selected.
    virtual void selectAll(DisplayObject&) { }

    // A key pressed while the field has the focus. Used keys (editing keys,
    // Enter in a multiline field) still reach Key listeners and keyDown clip
    // events, as they do in the reference player, but not button keyPress
    // conditions, Tab focus moves or Enter-presses-the-button.
    virtual KeyResult keyDown(DisplayObject&, const KeyEvent&) { return KeyResult::Ignored; }
    virtual void keyUp(DisplayObject&, const KeyEvent&) { }
    // Characters typed or committed by an input method.
    virtual void textInput(DisplayObject&, std::u32string_view) { }
    virtual void composition(DisplayObject&, const Composition&) { }
    // The field's own coordinates (twips), for the caret and selection. A
    // press on the field has already given it the focus; moves come while
    // the button is held, up to the release (wherever the mouse is then).
    virtual void mouseDown(DisplayObject&, double /*x*/, double /*y*/) { }
    virtual void mouseDrag(DisplayObject&, double /*x*/, double /*y*/) { }
    virtual void mouseUp(DisplayObject&, double /*x*/, double /*y*/) { }
};

}
