#pragma once
// Turns what the user does into what the movie sees. It keeps the mouse's
// place and buttons, the keys held, the object under the mouse and the one
// pressed, the keyboard focus and a drag in progress; it changes button
// states and tells the script engine (InputScripts) of every transition,
// broadcast and focus change, and hands editable text fields their input
// (TextInputHandler).
//
// Objects are remembered by instance id and looked up again on each event,
// as frames and scripts may remove them at any time.

#include <velmora/swf/Movie.h>
#include <velmora/swf/PlayerHost.h>
#include <velmora/swf/TimelineInstance.h>
#include <velmora/swf/input/HitTest.h>
#include <velmora/swf/input/InputEvents.h>
#include <velmora/swf/input/InputScripts.h>
#include <velmora/swf/input/TextInput.h>

#include <bitset>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace velmora::swf::input {

// An object found on the stage: the timeline holding it, the object, and the
// matrix from that timeline's coordinates to the stage (twips).
struct Located {
    TimelineInstance* parent { nullptr };
    DisplayObject* object { nullptr };
    Matrix parentToStage;
};

enum class TargetKind : std::uint8_t { Button, ClipButton, TextField };

enum class DragCentre : std::uint8_t { KeepOffset, LockCentre };

// The key code that a keyPress condition (of a button, or of a clip's
// on(keyPress)) names for a key: 1 to 19 for the special keys, else the
// ASCII character typed; 0 when none can name it.
unsigned conditionKeyFor(const KeyEvent&);

class InputDispatcher {
public:
    InputDispatcher(const Movie&, TimelineInstance& root, PlaybackContext&);

    void setScripts(InputScripts* scripts) { m_scripts = scripts; }
    void setTextInput(TextInputHandler* text) { m_text = text; }

    // Stage pixels (the stage's top-left corner is 0, 0).
    void mouseMove(double x, double y);
    void mouseDown(MouseButton);
    void mouseUp(MouseButton);
    // Positive: away from the user.
    void mouseWheel(int lines);
    void keyDown(const KeyEvent&);
    void keyUp(const KeyEvent&);
    void textInput(std::u32string_view);
    // An editing command that the desktop gives the focused text field
    // (paste, select all, a caret move), as the key that does it: the field
    // handles it, but no listener, clip event or button hears of a key.
    void textCommand(const KeyEvent&);
    void composition(const Composition&);
    // The stage gained or lost the keyboard focus of its window.
    void stageFocus(bool focused);
    // After a frame: a drag follows the mouse and a still mouse meets what
    // moved under it.
    void frameDone();

    // For scripts.
    HitPoint mouseTwips() const { return m_mouse; }
    // Device pixels per stage pixel where the stage is shown (1 unless the
    // host says otherwise): a clip reads the mouse against its position
    // rounded to them, as the stage is drawn.
    void setDeviceScale(double scale) { m_deviceScale = std::isfinite(scale) && scale > 0 ? scale : 1.0; }
    double deviceScale() const { return m_deviceScale; }
    bool mouseIsDown() const { return m_buttonDown; }
    bool isKeyDown(unsigned code) const { return code < KeyCode::Count && m_keys.test(code); }
    unsigned lastKeyCode() const { return m_lastKey.code; }
    char32_t lastKeyCharacter() const { return m_lastKey.character; }
    bool isToggled(unsigned code) const;
    void setMouseHidden(bool hidden) { m_mouseHidden = hidden; }
    bool mouseHidden() const { return m_mouseHidden; }
    Cursor cursor();

    // startDrag / stopDrag; bounds in the clip's parent's coordinates (twips).
    void startDrag(TimelineInstance& clip, DragCentre, std::optional<Rect> bounds);
    void stopDrag();
    TimelineInstance* dragTarget();
    // The clip under the mouse, the dragged one left out.
    TimelineInstance* dropTarget();
    // A clip's _droptarget: what is under it while it is dragged, and what
    // it was dropped on after its drag ended (until the next drag).
    TimelineInstance* droppedOn(const TimelineInstance* dragged);

    // Keyboard focus: a button, clip or (timeline null) text field.
    TimelineInstance* focusedClip();
    // The focused button or clip while the keyboard is in use (after Tab or
    // a script's setFocus, up to the next use of the mouse): it hears keys.
    TimelineInstance* keyFocusClip();
    // Moves the focus to a button or clip (null: nothing). False when it
    // cannot take the focus.
    bool setFocus(TimelineInstance*);
    // The focused text field, if one has the focus.
    std::optional<Located> focusedTextField();
    bool setTextFieldFocus(std::uint64_t instanceId);
    // The bounds of the focused object while the yellow focus rectangle
    // shows around it (after Tab), in stage twips; the object's own
    // `_focusrect`, or else the movie's (setFocusRectEnabled), can hide it.
    std::optional<Rect> focusRectangle();
    void setFocusRectEnabled(bool enabled) { m_focusRectEnabled = enabled; }
    bool focusRectEnabled() const { return m_focusRectEnabled; }

    HitTester& hitTester() { return m_hit; }
    // Where a timeline is, with its parent and matrix; null when it is not
    // on the stage.
    std::optional<Located> locate(const TimelineInstance*);
    bool hitsHitArea(TimelineInstance& area, HitPoint stage);
    std::optional<Located> locateInstance(std::uint64_t instanceId);
    // The matrix from a timeline's own coordinates to the stage.
    std::optional<Matrix> toStage(const TimelineInstance*);
    // The interactive object under a stage point (twips), if any.
    struct Target {
        Located where;
        TargetKind kind;
        std::uint64_t instanceId;
    };
    std::optional<Target> targetAt(HitPoint stage);

private:
    enum class Hover : std::uint8_t { Idle, OverUp, OverDown, OutDown };
    enum class MouseMotion : std::uint8_t { Still, Moved };
    enum class MouseUse : std::uint8_t { Move, MainButton, OtherButton };
    void noteLockKeys(const KeyEvent&);
    void leaveKeyboardNavigation(MouseUse);

    std::optional<Target> findIn(TimelineInstance&, const Matrix& toStage, HitPoint stage, unsigned nesting);
    std::optional<Target> find(std::uint64_t instanceId);
    void transition(const Target&, PointerTransition);
    void showButtonState(const Target&, Hover);
    void updateHover(MouseMotion);
    // Makes an object (0: none) the hovered one, with roll-out and
    // roll-over, as the focus moves to it.
    void highlight(std::uint64_t instanceId);
    void followDrag();
    DisplayObject* dropTargetObject();
    bool isTrackAsMenu(const Target&) const;
    void moveFocus(int direction);
    std::vector<Target> focusOrder();
    void pressFocused();
    // Runs the first button keyPress condition for the key; true if one ran.
    bool buttonKeyPresses(const KeyEvent&);
    void changeFocus(std::uint64_t instanceId, TargetKind kind);
    FocusHolder focusHolder();
    void runScripts();

    const Movie& m_movie;
    TimelineInstance& m_root;
    PlaybackContext& m_context;
    InputScripts* m_scripts { nullptr };
    TextInputHandler* m_text { nullptr };
    HitTester m_hit;

    HitPoint m_mouse { -1e9, -1e9 };
    bool m_buttonDown { false };
    std::uint64_t m_hovered { 0 };
    // What the mouse was over when it last looked.
    std::uint64_t m_underMouse { 0 };
    std::uint64_t m_pressed { 0 };
    bool m_pressedInside { false };
    // A press on a text field: its drags and release go to it.
    std::uint64_t m_textPressed { 0 };

    std::bitset<KeyCode::Count> m_keys;
    KeyEvent m_lastKey;
    // Each press of a key (or mouse button, as codes 1, 2 and 4) flips its
    // toggle: Caps Lock's is the one that changes what letters type.
    std::bitset<KeyCode::Count> m_toggled;
    bool m_mouseHidden { false };
    // The last key pressed ran a button's keyPress: the text it types is
    // dropped.
    bool m_keyTaken { false };
    double m_deviceScale { 1.0 };

    std::uint64_t m_dragged { 0 };
    DragCentre m_dragCentre { DragCentre::KeepOffset };
    HitPoint m_dragOffset;
    std::optional<Rect> m_dragBounds;
    // The last drag's clip and what it was dropped on (instance ids).
    std::uint64_t m_lastDragged { 0 };
    std::uint64_t m_droppedOn { 0 };

    std::uint64_t m_focus { 0 };
    TargetKind m_focusKind { TargetKind::Button };
    bool m_focusRectShown { false };
    bool m_focusRectEnabled { true };
};

}
