// The editing model of input fields: what typing, deleting, moving the caret,
// selecting and the clipboard do to a field's text. Headless: the host turns
// key, mouse and input-method events into these calls.

#include <velmora/swf/text/EditField.h>
#include <velmora/swf/text/Utf8.h>

#include <algorithm>
#include <optional>

namespace velmora::swf::text {

namespace {

// Punctuation counts as part of a word, so word motions treat "a-b" as one word.
bool isWordChar(char32_t c)
{
    return c != U' ' && c != U'\t' && c != U'\r' && c != U'\n';
}

// restrict: the characters a user may type, as a list of characters and
// ranges ("a-z"). '\\' takes the next character as it is; '^' switches
// between characters allowed and characters refused. A range needs a
// character after its '-' (runs of '-' count as one); with nothing before it
// the range starts at character 0. A list that allows nothing (only
// refusals, or '^' alone) allows everything it does not refuse. What is
// listed later wins.
struct RestrictVerdict {
    bool listed { false };
    bool allowed { false };
};

RestrictVerdict restrictVerdict(const std::u32string& spec, char32_t c)
{
    RestrictVerdict verdict;
    bool anyAllowed = false;
    bool including = true;
    // The last single character, where a range starts (0: none).
    char32_t previous = 0;
    auto mark = [&](char32_t first, char32_t last) {
        anyAllowed = anyAllowed || including;
        if (c >= first && c <= last)
            verdict = { true, including };
    };
    for (std::size_t i = 0; i < spec.size(); ++i) {
        char32_t ch = spec[i];
        if (ch == U'^') {
            including = !including;
            previous = 0;
            continue;
        }
        if (ch == U'-') {
            while (i + 1 < spec.size() && spec[i + 1] == U'-')
                ++i;
            // A '-' with nothing after it allows nothing, but counts as an
            // entry of the list.
            if (i + 1 >= spec.size()) {
                anyAllowed = anyAllowed || including;
                break;
            }
            char32_t last = spec[++i];
            if (last == U'\\') {
                if (i + 1 >= spec.size())
                    break;
                last = spec[++i];
            } else if (last == U'^') {
                --i;
                continue;
            }
            mark(previous, last);
            previous = 0;
            continue;
        }
        if (ch == U'\\') {
            if (i + 1 >= spec.size())
                break;
            ch = spec[++i];
        }
        mark(ch, ch);
        previous = ch;
    }
    if (!verdict.listed)
        verdict.allowed = !anyAllowed;
    return verdict;
}

// The other case of an ASCII letter, or 0.
char32_t otherCase(char32_t c)
{
    if (c >= U'a' && c <= U'z')
        return c - 32;
    if (c >= U'A' && c <= U'Z')
        return c + 32;
    return 0;
}

}

// A letter that the list refuses is typed in its other case when the list
// allows that one.
std::optional<char32_t> EditField::restricted(char32_t c) const
{
    if (!m_settings.restrict || m_settings.restrict->empty())
        return c;
    std::u32string spec = decodeUtf8(*m_settings.restrict);
    if (restrictVerdict(spec, c).allowed)
        return c;
    if (char32_t other = otherCase(c); other && restrictVerdict(spec, other).allowed)
        return other;
    return std::nullopt;
}

bool EditField::allows(char32_t c) const
{
    return restricted(c) == c;
}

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
            if (c != U'\r') {
                auto typed = restricted(c);
                if (!typed)
                    continue;
                c = *typed;
            }
        }
        text += c;
    }
    if (source == Source::User && !typed.empty() && text.empty())
        return false;
    std::size_t begin = selectionBegin(), end = selectionEnd();
    if (source == Source::User && m_settings.maxChars) {
        std::size_t kept = m_text.size() - (end - begin);
        std::size_t room = *m_settings.maxChars > kept ? *m_settings.maxChars - kept : 0;
        if (text.size() > room)
            text.resize(room);
    }
    if (text.empty() && begin == end)
        return false;
    TextFormat format = m_newFormat;
    if (begin > 0 && begin <= m_text.size() && m_text.size() > 0)
        format = m_text.formatAt(begin - 1);
    else if (begin < m_text.size())
        format = m_text.formatAt(begin);
    m_text.replace(begin, end, text, format);
    m_caret = m_anchor = begin + text.size();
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
