#pragma once
// A text field while the movie plays: its text with formats, the settings a
// script may change, the laid-out lines, scrolling, and the caret and
// selection of an input field. DefineEditText gives the starting state;
// scripts and the user change it. Coordinates are the field's own, in twips.

#include <velmora/swf/Text.h>
#include <velmora/swf/text/FontBook.h>
#include <velmora/swf/text/Html.h>
#include <velmora/swf/text/StyledText.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace velmora::swf::text {

enum class AutoSize : std::uint8_t { None, Left, Center, Right };
enum class FieldType : std::uint8_t { Dynamic, Input };

// One laid-out character.
struct PlacedChar {
    std::size_t index { 0 }; // into the text
    char32_t c { 0 }; // as shown ('*' in a password field)
    double x { 0 }; // pen position from the field's left edge (twips)
    double advance { 0 };
    double size { 0 }; // em in twips
    std::uint32_t color { 0 };
    bool underline { false };
    GlyphSource source;
};

struct LineBox {
    std::size_t begin { 0 }; // text index of the first character
    std::size_t end { 0 }; // one past the last, before any line break
    double top { 0 }; // from the top of the text (twips)
    double ascent { 0 };
    double descent { 0 };
    double leading { 0 };
    double left { 0 }; // x of the first character
    double width { 0 };
    std::vector<PlacedChar> chars;

    double baseline() const { return top + ascent; }
    double height() const { return ascent + descent + leading; }
};

// The space between a field's edge and its text.
constexpr double kFieldPadding = 40;

class EditField {
public:
    // A field from DefineEditText. `fonts` must outlive the field.
    EditField(const EditText&, FontBook&);
    // A field that createTextField makes: empty, no border, 12-point Times.
    EditField(const Rect& bounds, FontBook&);

    // --- Text ---------------------------------------------------------
    // Plain text; line breaks read as '\r'.
    std::string text() const;
    void setText(std::string_view);
    std::string htmlText() const;
    void setHtmlText(std::string_view);
    const StyledText& styled() const { return m_text; }
    std::size_t length() const { return m_text.size(); }
    // Replaces [begin, end) with plain text in the new-text format.
    void replaceText(std::size_t begin, std::size_t end, std::string_view);

    // --- Formats ------------------------------------------------------
    const TextFormat& newTextFormat() const { return m_newFormat; }
    void setNewTextFormat(const TextFormat&);
    TextFormat formatOf(std::size_t begin, std::size_t end) const;
    void setFormat(std::size_t begin, std::size_t end, const TextFormat&);
    void setStyleSheet(std::optional<StyleSheet>);
    bool hasStyleSheet() const { return m_styleSheet.has_value(); }

    // --- Settings -----------------------------------------------------
    struct Settings {
        bool html { false };
        bool multiline { false };
        bool wordWrap { false };
        bool password { false };
        bool selectable { true };
        bool border { false };
        bool background { false };
        std::uint32_t borderColor { 0x000000 };
        std::uint32_t backgroundColor { 0xffffff };
        std::uint32_t textColor { 0x000000 };
        bool embedFonts { false };
        // Embedded fonts that the movie lacks are drawn with device faces
        // (false: such text shows nothing, as for fields a script made).
        bool embeddedFallback { true };
        bool condenseWhite { false };
        AutoSize autoSize { AutoSize::None };
        FieldType type { FieldType::Dynamic };
        std::optional<std::uint32_t> maxChars;
        std::optional<std::string> restrict;
        std::string variable;
        std::string antiAliasType { "normal" };
        std::string gridFitType { "pixel" };
        double sharpness { 0 };
        double thickness { 0 };
        bool mouseWheelEnabled { true };
        std::int32_t tabIndex { -1 };
    };
    const Settings& settings() const { return m_settings; }
    // Changes settings; the layout follows.
    Settings& editSettings();
    void setTextColor(std::uint32_t);

    // --- Geometry and layout -----------------------------------------
    const Rect& bounds() const { return m_bounds; }
    void setBounds(const Rect&);
    const std::vector<LineBox>& lines();
    // In twips, as the script's textWidth/textHeight read (in pixels).
    double textWidth();
    double textHeight();
    // Lines scrolled off the top (scroll - 1), and the most there can be.
    std::size_t scroll() const { return m_scroll; }
    std::size_t maxScroll();
    void setScroll(std::size_t firstVisibleLine);
    double hscroll() const { return m_hscroll; } // twips
    double maxHScroll();
    void setHScroll(double);
    // Lines shown at once (at least 1).
    std::size_t visibleLines();
    FontBook& fonts() { return m_fonts; }

    // Bumped on every change that may show (text, settings, layout,
    // caret), so a host can tell when to redraw or sync a variable.
    std::uint64_t revision() const { return m_revision; }
    // Bumped when the text itself changes.
    std::uint64_t textRevision() const { return m_textRevision; }

    // --- Caret and selection -----------------------------------------
    std::size_t selectionBegin() const { return std::min(m_anchor, m_caret); }
    std::size_t selectionEnd() const { return std::max(m_anchor, m_caret); }
    std::size_t caret() const { return m_caret; }
    void setSelection(std::size_t begin, std::size_t end);
    bool focused() const { return m_focused; }
    void setFocused(bool);
    // The text index nearest to a point in field coordinates.
    std::size_t indexAt(double x, double y);
    // The link (href and target of an HTML <a>) of the character under a
    // point in field coordinates; none between characters or without a link.
    struct Link {
        std::string url, target;
    };
    std::optional<Link> linkAt(double x, double y);
    // The caret's box in field coordinates: x, top and height.
    struct CaretBox {
        double x, top, height;
    };
    CaretBox caretBox();

    // --- Editing (FieldEditing.cpp) ----------------------------------
    enum class Motion : std::uint8_t { Left, Right, WordLeft, WordRight, Up, Down, LineStart, LineEnd, TextStart, TextEnd };
    enum class Extend : std::uint8_t { Move, Select };
    enum class Source : std::uint8_t { User, Script };
    // Inserts in place of the selection: from the user, filtered by
    // restrict, maxChars and single-line rules. True when the text changed.
    bool insert(std::u32string_view, Source = Source::User);
    bool insertUtf8(std::string_view s, Source source = Source::User);
    bool deleteBackward();
    bool deleteForward();
    void move(Motion, Extend);
    void selectAll();
    // Enter: a line break in a multiline input field. True when it changed.
    bool enter();
    // What copy would put on the clipboard (nothing from a password field).
    std::string selectedTextForClipboard() const;
    std::string selectedText() const;
    bool cut(std::string& clipboard);
    bool paste(std::string_view clipboard);
    // Mouse selection: press places the caret (or extends with Shift), drag
    // moves the end.
    void pointerDown(double x, double y, Extend);
    void pointerDrag(double x, double y);
    bool isEditable() const { return m_settings.type == FieldType::Input; }
    bool allows(char32_t) const;
    // What a typed character becomes under restrict (a refused letter may
    // pass in its other case); nothing when it is refused.
    std::optional<char32_t> restricted(char32_t) const;
    // Scrolls so the caret is inside the visible lines.
    void scrollToCaret();

private:
    void init(const Rect& bounds);
    void changed(bool text);
    void layout();
    void applyAutoSize();
    TextFormat baseFormat() const;
    const Font* preferredFont() const { return m_font; }

    FontBook& m_fonts;
    const Font* m_font { nullptr };
    Rect m_bounds;
    Settings m_settings;
    StyledText m_text;
    TextFormat m_newFormat;
    std::optional<StyleSheet> m_styleSheet;
    std::vector<LineBox> m_lines;
    bool m_layoutValid { false };
    double m_textWidth { 0 };
    double m_textHeight { 0 };
    std::size_t m_scroll { 0 };
    double m_hscroll { 0 };
    std::size_t m_caret { 0 };
    std::size_t m_anchor { 0 };
    bool m_focused { false };
    std::uint64_t m_revision { 1 };
    std::uint64_t m_textRevision { 1 };
};

}
