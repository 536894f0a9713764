// The editing model of input fields: what typing, deleting, moving the caret,
// selecting and the clipboard do to a field's text. Headless: the host turns
// key, mouse and input-method events into these calls.

#include <velmora/swf/text/EditField.h>
#include <velmora/swf/text/Utf8.h>

#include <algorithm>

namespace velmora::swf::text {

namespace {

// Punctuation counts as part of a word, so word motions treat "a-b" as one word.
bool isWordChar(char32_t c)
{
    return c != U' ' && c != U'\t' && c != U'\r' && c != U'\n';
}

// A restrict list of capitals alone takes lower-case letters as capitals.
bool capitalsOnly(const std::u32string& spec)
{
    bool upper = false;
    for (char32_t c : spec) {
        if (c >= U'a' && c <= U'z')
            return false;
        upper = upper || (c >= U'A' && c <= U'Z');
    }
    // A list starting with '^' allows whatever it does not refuse, so its capitals say nothing
    // about folding case. "A-Z0-9" qualifies, "A-Za" does not.
    return upper && (spec.empty() || spec[0] != U'^');
}

// restrict: the characters a user may type. Ranges with '-', '\\' escaping
// the next character, '^' switching between allowing and refusing what
// follows. When the list starts with '^' everything not refused is allowed.
bool restrictAllows(const std::u32string& spec, char32_t c)
{
    bool including = true;
    // For "^a-z" the verdict starts as true and the '^' turns including off, so 'm' is refused and
    // '5' stays allowed. Without a leading '^' a character needs a match to be allowed.
    bool verdict = !spec.empty() && spec[0] == U'^';
    for (std::size_t i = 0; i < spec.size(); ++i) {
        char32_t first = spec[i];
        if (first == U'^') {
            including = !including;
            continue;
        }
        if (first == U'\\' && i + 1 < spec.size())
            first = spec[++i];
        char32_t last = first;
        // A '-' makes a range only when something follows it, so in "a-" it stands for itself. The
        // upper end may be escaped too, which takes one more step.
        if (i + 2 < spec.size() && spec[i + 1] == U'-') {
            last = spec[i + 2];
            if (last == U'\\' && i + 3 < spec.size()) {
                last = spec[i + 3];
                ++i;
            }
            i += 2;
        }
        // No early exit: the last match decides. In "A-Z^Q" the 'Q' is first allowed by the range
        // and then refused.
        if (c >= first && c <= last)
            verdict = including;
    }
    return verdict;
}

}

bool EditField::allows(char32_t c) const
{
    if (!m_settings.restrict)
        return true;
    return restrictAllows(decodeUtf8(*m_settings.restrict), c);
}

// Replaces the selection with the typed text; typing, pasting, cutting and both deletes end here.
// Source::User applies the field's rules, while Source::Script skips the filters and maxChars.
// Returns false when the text was left alone.
bool EditField::insert(std::u32string_view typed, Source source)
{
    std::u32string text;
    for (char32_t c : typed) {
        if (c == U'\n')
            c = U'\r';
        if (source == Source::User) {
            if (c == U'\r' && !m_settings.multiline)
                continue;
            if (c < 0x20 && c != U'\r' && c != U'\t')
                continue;
            // Breaks are exempt from the restrict list, since the multiline setting has already
            // decided on them. With "A-Z" a typed 'b' is refused as it stands, then accepted as
            // 'B', which is 32 lower.
            if (c != U'\r' && !allows(c)) {
                bool upper = c >= U'a' && c <= U'z' && m_settings.restrict && capitalsOnly(decodeUtf8(*m_settings.restrict));
                if (!upper || !allows(c - 32))
                    continue;
                c -= 32;
            }
        }
        text += c;
    }
    // If every typed character was refused, the selection must survive; going on would delete it.
    if (source == Source::User && !typed.empty() && text.empty())
        return false;
    std::size_t begin = selectionBegin(), end = selectionEnd();
    if (source == Source::User && m_settings.maxChars) {
        // The selection is about to go, so it does not count. With 8 characters, 3 selected and a
        // limit of 10, kept is 5 and room is 5. The comparison avoids an unsigned wrap when the
        // text is already over the limit.
        std::size_t kept = m_text.size() - (end - begin);
        std::size_t room = *m_settings.maxChars > kept ? *m_settings.maxChars - kept : 0;
        if (text.size() > room)
            text.resize(room);
    }
    if (text.empty() && begin == end)
        return false;
    // New text continues the format of the character before it, or at the very start that of the
    // character after it. The format for new text is used only in an empty field.
    TextFormat format = m_newFormat;
    if (begin > 0 && begin <= m_text.size() && m_text.size() > 0)
        format = m_text.formatAt(begin - 1);
    else if (begin < m_text.size())
        format = m_text.formatAt(begin);
    m_text.replace(begin, end, text, format);
    m_caret = m_anchor = begin + text.size();
    // Must come before scrollToCaret(), which would otherwise search the lines of the old text.
    changed(true);
    scrollToCaret();
    return true;
}

bool EditField::insertUtf8(std::string_view s, Source source)
{
    return insert(decodeUtf8(s), source);
}

bool EditField::deleteBackward()
{
    if (m_caret != m_anchor)
        return insert(U"", Source::Script);
    if (m_caret == 0)
        return false;
    // Selects the one character before the caret and lets the empty insert remove it.
    // deleteForward() does the same on the other side.
    m_anchor = m_caret - 1;
    return insert(U"", Source::Script);
}

bool EditField::deleteForward()
{
    if (m_caret != m_anchor)
        return insert(U"", Source::Script);
    if (m_caret >= m_text.size())
        return false;
    m_anchor = m_caret + 1;
    return insert(U"", Source::Script);
}

bool EditField::enter()
{
    if (!m_settings.multiline)
        return false;
    return insert(U"\r");
}

void EditField::move(Motion motion, Extend extend)
{
    const std::u32string& t = m_text.text();
    std::size_t caret = m_caret;
    // Without Shift an arrow collapses a selection onto its side.
    if (extend == Extend::Move && m_caret != m_anchor && (motion == Motion::Left || motion == Motion::Right)) {
        caret = motion == Motion::Left ? selectionBegin() : selectionEnd();
        m_caret = m_anchor = caret;
        ++m_revision;
        return;
    }
    auto lineOf = [&](std::size_t index) {
        const auto& ls = lines();
        std::size_t found = 0;
        for (std::size_t i = 0; i < ls.size(); ++i)
            if (index >= ls[i].begin)
                found = i;
        return found;
    };
    switch (motion) {
    case Motion::Left:
        caret = caret > 0 ? caret - 1 : 0;
        break;
    case Motion::Right:
        caret = std::min(caret + 1, t.size());
        break;
    case Motion::WordLeft:
        // Skips the gap first and then the word: in "one two " the caret goes from 8 over the
        // space to 7, then to 4. WordRight works the other way round and lands on the start of the
        // next word, from 0 to 4.
        while (caret > 0 && !isWordChar(t[caret - 1]))
            --caret;
        while (caret > 0 && isWordChar(t[caret - 1]))
            --caret;
        break;
    case Motion::WordRight:
        while (caret < t.size() && isWordChar(t[caret]))
            ++caret;
        while (caret < t.size() && !isWordChar(t[caret]))
            ++caret;
        break;
    case Motion::LineStart:
        caret = lines().empty() ? 0 : lines()[lineOf(caret)].begin;
        break;
    case Motion::LineEnd:
        caret = lines().empty() ? t.size() : lines()[lineOf(caret)].end;
        break;
    case Motion::TextStart:
        caret = 0;
        break;
    case Motion::TextEnd:
        caret = t.size();
        break;
    case Motion::Up:
    case Motion::Down: {
        const auto& ls = lines();
        if (ls.empty())
            break;
        std::size_t line = lineOf(caret);
        // The column is taken from the present caret on each call and not remembered, so passing
        // through a short line can shift it to the left.
        CaretBox box = caretBox();
        if (motion == Motion::Up && line == 0) {
            caret = 0;
            break;
        }
        if (motion == Motion::Down && line + 1 >= ls.size()) {
            caret = t.size();
            break;
        }
        const LineBox& target = ls[motion == Motion::Up ? line - 1 : line + 1];
        // Used when the target line is shorter than the caret's column.
        caret = target.end;
        for (const PlacedChar& c : target.chars) {
            if (box.x + m_hscroll < c.x + c.advance / 2) {
                caret = c.index;
                break;
            }
        }
        break;
    }
    }
    // When extending, the anchor stays put and the selection grows or shrinks from it.
    m_caret = caret;
    if (extend == Extend::Move)
        m_anchor = caret;
    ++m_revision;
    scrollToCaret();
}

void EditField::selectAll()
{
    m_anchor = 0;
    m_caret = m_text.size();
    ++m_revision;
}

std::string EditField::selectedText() const
{
    return encodeUtf8(m_text.text().substr(selectionBegin(), selectionEnd() - selectionBegin()));
}

std::string EditField::selectedTextForClipboard() const
{
    if (m_settings.password)
        return {};
    return selectedText();
}

bool EditField::cut(std::string& clipboard)
{
    if (m_caret == m_anchor || m_settings.password)
        return false;
    // Copied before the editable check, so in a read-only field the clipboard is filled although
    // the text stays and the result is false.
    clipboard = selectedText();
    if (!isEditable())
        return false;
    return insert(U"", Source::Script);
}

bool EditField::paste(std::string_view clipboard)
{
    // An empty clipboard leaves the selection in place.
    if (!isEditable() || clipboard.empty())
        return false;
    // Pasted text obeys the same restrict list and maxChars as typing.
    return insert(decodeUtf8(clipboard), Source::User);
}

void EditField::pointerDown(double x, double y, Extend extend)
{
    if (!m_settings.selectable && !isEditable())
        return;
    m_caret = indexAt(x, y);
    if (extend == Extend::Move)
        m_anchor = m_caret;
    ++m_revision;
}

// The anchor stays where pointerDown() left it, so the drag selects from there, and the view
// follows the caret.
void EditField::pointerDrag(double x, double y)
{
    if (!m_settings.selectable && !isEditable())
        return;
    m_caret = indexAt(x, y);
    ++m_revision;
    scrollToCaret();
}

void EditField::scrollToCaret()
{
    const auto& ls = lines();
    if (ls.empty())
        return;
    std::size_t line = 0;
    for (std::size_t i = 0; i < ls.size(); ++i)
        if (m_caret >= ls[i].begin)
            line = i;
    if (line < m_scroll)
        m_scroll = line;
    // Steps one line at a time because lines differ in height, so the number that fits changes
    // with m_scroll. The second test ends the loop at the last line.
    while (line >= m_scroll + visibleLines() && m_scroll + 1 < ls.size())
        ++m_scroll;
    // Horizontally: a single-line field slides its text under the caret.
    CaretBox box = caretBox();
    double viewLeft = m_bounds.xMin + kFieldPadding;
    double viewRight = m_bounds.xMax - kFieldPadding;
    // Gives the caret's place in the unscrolled text. With viewRight at 5000 and the caret at
    // 5600, m_hscroll becomes 600, just enough to put the caret on the right edge.
    double caretX = box.x + m_hscroll;
    if (caretX - m_hscroll > viewRight)
        m_hscroll = caretX - viewRight;
    else if (caretX - m_hscroll < viewLeft)
        m_hscroll = std::max(0.0, caretX - viewLeft);
}

}
