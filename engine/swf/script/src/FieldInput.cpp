#include <velmora/swf/script/FieldInput.h>
#include <velmora/swf/text/EditField.h>

namespace velmora::swf::script {

namespace {

using Motion = text::EditField::Motion;
using Extend = text::EditField::Extend;
namespace KeyCode = input::KeyCode;

}

bool FieldInput::acceptsFocus(const DisplayObject& object)
{
    return object.field && object.field->isEditable();
}

bool FieldInput::takesFocusOnClick(const DisplayObject& object)
{
    return object.field && object.field->settings().selectable;
}

bool FieldInput::hasLinkAt(DisplayObject& object, double x, double y)
{
    return object.field && object.field->linkAt(x, y).has_value();
}

void FieldInput::focusIn(DisplayObject& object)
{
    if (object.field)
        m_scripts.fieldFocusChanged(nullptr, object.field.get());
}

void FieldInput::selectAll(DisplayObject& object)
{
    if (object.field)
        object.field->selectAll();
}

void FieldInput::focusOut(DisplayObject& object)
{
    if (object.field)
        m_scripts.fieldFocusChanged(object.field.get(), nullptr);
}

std::string FieldInput::clipboardText()
{
    // Falls back on a string of this object when no clipboard is set, so copy and paste still work
    // between fields; setClipboardText makes the same choice.
    return m_clipboard ? m_clipboard->text() : m_private;
}

void FieldInput::setClipboardText(const std::string& text)
{
    if (m_clipboard)
        m_clipboard->setText(text);
    else
        m_private = text;
}

// Editing keys: arrows (Shift selects, Control by words), Home/End (Control:
// the whole text), Backspace/Delete, Enter, and Control with A, C, X, V.
input::KeyResult FieldInput::keyDown(DisplayObject& object, const input::KeyEvent& key)
{
    if (!object.field)
        return input::KeyResult::Ignored;
    // A handle of its own keeps f valid to the end of the call, even if object.field is reset
    // meanwhile.
    FieldRef keep = object.field;
    text::EditField& f = *keep;
    const bool shift = key.modifiers & input::ShiftModifier;
    const bool control = key.modifiers & input::ControlModifier;
    const Extend extend = shift ? Extend::Select : Extend::Move;
    bool changed = false;
    switch (key.code) {
    case KeyCode::Left:
        f.move(control ? Motion::WordLeft : Motion::Left, extend);
        break;
    case KeyCode::Right:
        f.move(control ? Motion::WordRight : Motion::Right, extend);
        break;
    case KeyCode::Up:
        f.move(Motion::Up, extend);
        break;
    case KeyCode::Down:
        f.move(Motion::Down, extend);
        break;
    case KeyCode::Home:
        f.move(control ? Motion::TextStart : Motion::LineStart, extend);
        break;
    case KeyCode::End:
        f.move(control ? Motion::TextEnd : Motion::LineEnd, extend);
        break;
    case KeyCode::Backspace:
        // Backspace in a read-only field changes nothing, yet the key still counts as used.
        changed = f.isEditable() && f.deleteBackward();
        break;
    case KeyCode::Delete:
        changed = f.isEditable() && f.deleteForward();
        break;
    case KeyCode::Enter:
        // A single-line field leaves Enter unused, so the caller learns that the key is still
        // free.
        if (!f.isEditable() || !f.settings().multiline)
            return input::KeyResult::Ignored;
        changed = f.enter();
        break;
    default:
        // Plain characters are refused here; they come in through textInput.
        if (!control)
            return input::KeyResult::Ignored;
        if (key.code == 'A') {
            f.selectAll();
        } else if (key.code == 'C') {
            // With nothing selected the clipboard keeps its old text, and a password field never
            // gives its text away.
            if (f.selectionBegin() != f.selectionEnd() && !f.settings().password)
                setClipboardText(f.selectedTextForClipboard());
        } else if (key.code == 'X') {
            std::string cut;
            // The clipboard is written only after text was really removed, so a failed cut keeps
            // what was there.
            changed = f.isEditable() && f.cut(cut);
            if (changed)
                setClipboardText(cut);
        } else if (key.code == 'V') {
            changed = f.paste(clipboardText());
        } else {
            return input::KeyResult::Ignored;
        }
    }
    if (changed)
        m_scripts.fieldEdited(f);
    return input::KeyResult::Used;
}

// Typed or committed characters (an input method's text arrives here whole).
void FieldInput::textInput(DisplayObject& object, std::u32string_view text)
{
    if (!object.field || !object.field->isEditable())
        return;
    FieldRef keep = object.field;
    std::u32string typed;
    // Control characters are dropped, so "a", tab, "b" inserts "ab"; a line break can't enter this
    // way, only through Enter or a paste.
    for (char32_t c : text)
        if (c >= 0x20 && c != 0x7f)
            typed += c;
    if (!typed.empty() && keep->insert(typed))
        m_scripts.fieldEdited(*keep);
}

void FieldInput::mouseDown(DisplayObject& object, double x, double y)
{
    if (!object.field)
        return;
    object.field->pointerDown(x, y, Extend::Move);
    if (auto link = object.field->linkAt(x, y))
        m_scripts.followLink(object.field.get(), link->url, link->target);
}

void FieldInput::mouseDrag(DisplayObject& object, double x, double y)
{
    if (object.field)
        object.field->pointerDrag(x, y);
}

}
