#pragma once
// The user's keys, text and mouse reaching editable text fields: turns the
// input dispatcher's calls into the shared editing model's operations, then
// lets the movie know (bound variable, onChanged, onSetFocus/onKillFocus).
// The clipboard is the host's (the desktop's); without one, a private one.

#include <velmora/swf/input/TextInput.h>
#include <velmora/swf/script/MovieScripts.h>

#include <string>

namespace velmora::swf::script {

class Clipboard {
public:
    virtual ~Clipboard() = default;
    virtual std::string text() = 0;
    virtual void setText(const std::string&) = 0;
};

class FieldInput final : public input::TextInputHandler {
public:
    explicit FieldInput(MovieScripts& scripts)
        : m_scripts(scripts)
    {
    }
    // Null: the private clipboard. Must outlive this.
    void setClipboard(Clipboard* clipboard) { m_clipboard = clipboard; }

    bool acceptsFocus(const DisplayObject&) override;
    bool takesFocusOnClick(const DisplayObject&) override;
    bool hasLinkAt(DisplayObject&, double x, double y) override;
    void focusIn(DisplayObject&) override;
    void selectAll(DisplayObject&) override;
    void focusOut(DisplayObject&) override;
    input::KeyResult keyDown(DisplayObject&, const input::KeyEvent&) override;
    void textInput(DisplayObject&, std::u32string_view) override;
    void mouseDown(DisplayObject&, double x, double y) override;
    void mouseDrag(DisplayObject&, double x, double y) override;

private:
    std::string clipboardText();
    void setClipboardText(const std::string&);

    MovieScripts& m_scripts;
    Clipboard* m_clipboard { nullptr };
    std::string m_private;
};

}
