#pragma once
// The user's input as the built-in Key, Mouse, Selection and MovieClip
// methods see it: what the host's input dispatcher knows, asked by clip.

#include <velmora/swf/script/ScriptHost.h>

#include <optional>

namespace velmora::swf::script {

struct DragBounds {
    double left { 0 };
    double top { 0 };
    double right { 0 };
    double bottom { 0 };
};

enum class HitShape : std::uint8_t { Bounds, Shape };

class InputHost {
public:
    virtual ~InputHost() = default;

    virtual bool isKeyDown(unsigned code) = 0;
    virtual bool isKeyToggled(unsigned code) = 0;
    virtual unsigned lastKeyCode() = 0;
    virtual unsigned lastKeyCharacter() = 0;

    virtual void setMouseHidden(bool) = 0;
    // The mouse in the clip's own coordinates (pixels).
    virtual double mouseX(Clip*) = 0;
    virtual double mouseY(Clip*) = 0;

    // Bounds in the clip's parent's coordinates (pixels).
    virtual void startDrag(Clip*, bool lockCentre, std::optional<DragBounds>) = 0;
    virtual void stopDrag() = 0;
    // The clip last dropped on (when a drag ends), or under the dragged one.
    virtual Clip* dropTarget(Clip* dragged) = 0;

    // A stage point (pixels) against the clip: its bounds or its drawn shapes.
    virtual bool hitTestPoint(Clip*, double x, double y, HitShape) = 0;
    // Whether the bounds of two clips meet.
    virtual bool hitTestClip(Clip*, Clip*) = 0;

    // The focused button or clip; null when a text field or nothing has it.
    virtual Clip* focusedClip() = 0;
    virtual bool setFocus(Clip*) = 0;
    // The focused text field, if one has the focus; moving the focus to one
    // is false when it cannot take it (not on stage, not editable).
    virtual FieldRef focusedField() = 0;
    virtual bool setFieldFocus(const FieldRef&) = 0;
    virtual bool focusRectEnabled() = 0;
    virtual void setFocusRectEnabled(bool) = 0;
};

}
