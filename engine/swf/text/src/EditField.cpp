#include <velmora/swf/text/EditField.h>
#include <velmora/swf/text/Utf8.h>

#include <algorithm>
#include <cmath>

namespace velmora::swf::text {

namespace {

// A field keeps \r as its one line break; every \n becomes one, so \r\n
// counts as two characters, as the reference's length shows.
std::u32string normalizeBreaks(std::u32string text)
{
    for (char32_t& c : text)
        if (c == U'\n')
            c = U'\r';
    return text;
}

bool isBreak(char32_t c)
{
    return c == U'\r' || c == U'\n';
}

}

EditField::EditField(const EditText& definition, FontBook& fonts)
    : m_fonts(fonts)
{
    const Movie* movie = fonts.movie();
    // Without a font id or a movie the field has no font of its own; the format then falls back on
    // fontClass, or on the default family.
    m_font = definition.fontId && movie ? movie->get<Font>(*definition.fontId) : nullptr;
    m_settings.html = definition.html;
    m_settings.multiline = definition.multiline;
    m_settings.wordWrap = definition.wordWrap;
    m_settings.password = definition.password;
    m_settings.selectable = !definition.noSelect;
    m_settings.border = definition.border;
    m_settings.background = definition.border;
    m_settings.embedFonts = definition.useOutlines;
    m_settings.autoSize = definition.autoSize ? AutoSize::Left : AutoSize::None;
    m_settings.type = definition.readOnly ? FieldType::Dynamic : FieldType::Input;
    // A limit of zero is taken as no limit. Stored as zero it would make insert() cut all user
    // typing to nothing.
    if (definition.maxLength && *definition.maxLength > 0)
        m_settings.maxChars = *definition.maxLength;
    m_settings.variable = definition.variableName;
    if (definition.color)
        m_settings.textColor = (std::uint32_t(definition.color->r) << 16) | (std::uint32_t(definition.color->g) << 8) | definition.color->b;

    TextFormat f = TextFormat::fieldDefault();
    if (m_font)
        f.font = m_font->name;
    else if (definition.fontClass)
        f.font = *definition.fontClass;
    // HTML text takes its weight and slant from its tags alone.
    f.bold = !definition.html && m_font && m_font->bold;
    f.italic = !definition.html && m_font && m_font->italic;
    // The height is in twips: 240 gives size 12. A missing or zero height keeps the default size.
    if (definition.fontHeight)
        f.size = definition.fontHeight / 20.0;
    f.color = m_settings.textColor;
    if (definition.layout) {
        f.align = definition.layout->align;
        f.leftMargin = definition.layout->leftMargin / 20.0;
        f.rightMargin = definition.layout->rightMargin / 20.0;
        f.indent = definition.layout->indent / 20.0;
        f.leading = definition.layout->leading / 20.0;
    }
    // Must be set before the initial text is loaded, because setText() and setHtmlText() both
    // start from m_newFormat.
    m_newFormat = f;
    m_bounds = definition.bounds;
    if (definition.initialText) {
        if (definition.html)
            setHtmlText(*definition.initialText);
        else
            setText(*definition.initialText);
    }
}

EditField::EditField(const Rect& bounds, FontBook& fonts)
    : m_fonts(fonts)
    , m_bounds(bounds)
{
    m_newFormat = TextFormat::fieldDefault();
}

// m_revision moves on any visible change, m_textRevision only when the content itself changes.
// Changes that leave the characters where they are, such as focus, selection or scrolling, raise
// m_revision directly and keep the layout.
void EditField::changed(bool text)
{
    ++m_revision;
    if (text)
        ++m_textRevision;
    m_layoutValid = false;
}

// The layout is marked stale before the caller writes anything. Write through the reference at
// once: if lines() or another read runs in between, the layout becomes valid again and later
// writes through the same reference go unnoticed.
EditField::Settings& EditField::editSettings()
{
    changed(false);
    return m_settings;
}

// Recolours the existing text as well as the format for new text, overriding colours set on single
// ranges. The mask drops the top byte, so 0xff112233 is stored as 0x112233.
void EditField::setTextColor(std::uint32_t color)
{
    m_settings.textColor = color & 0xffffff;
    TextFormat f;
    f.color = m_settings.textColor;
    m_text.applyFormat(0, m_text.size(), f);
    m_newFormat.color = m_settings.textColor;
    changed(false);
}

std::string EditField::text() const
{
    return encodeUtf8(m_text.text());
}

void EditField::setText(std::string_view text)
{
    m_text.clear();
    m_text.append(normalizeBreaks(decodeUtf8(text)), m_newFormat);
    // The caret stays where it was if the new text is long enough, and any selection collapses. A
    // caret at 10 moves to 4 when the new text has four characters.
    m_caret = m_anchor = std::min(m_caret, m_text.size());
    // m_scroll is a line index, which can't exceed the character count because a line other than
    // the last takes at least one character. layout() later clamps it to the real number of lines.
    m_scroll = std::min(m_scroll, m_text.size());
    changed(true);
}

std::string EditField::htmlText() const
{
    // An empty field has no paragraph to write.
    if (!m_settings.html || m_text.empty())
        return text();
    return writeHtml(m_text, HtmlDialect::Swf8);
}

void EditField::setHtmlText(std::string_view html)
{
    if (!m_settings.html) {
        setText(html);
        return;
    }
    m_text.clear();
    TextFormat end = parseHtml(html, m_newFormat, m_text, m_settings.condenseWhite ? Whitespace::Condense : Whitespace::Keep,
        m_styleSheet ? &*m_styleSheet : nullptr);
    // A closing paragraph at the very end adds no empty line.
    if (!m_text.empty() && m_text.text().back() == U'\r')
        m_text.replace(m_text.size() - 1, m_text.size(), U"", m_newFormat);
    // Text set later (through text, replaceSel) goes on in the format where
    // the markup ended, as if inside the tags it left open.
    m_newFormat = end;
    m_caret = m_anchor = std::min(m_caret, m_text.size());
    changed(true);
}

// The end is clamped first, then begin against it, so a reversed range turns into an insertion: 8
// to 5 in ten characters inserts at 5. The new text takes the format of the first character at
// begin, unlike insert(), which prefers the character before the caret.
void EditField::replaceText(std::size_t begin, std::size_t end, std::string_view text)
{
    end = std::min(end, m_text.size());
    begin = std::min(begin, end);
    TextFormat f = begin < m_text.size() ? m_text.formatAt(begin) : m_newFormat;
    std::u32string replacement = normalizeBreaks(decodeUtf8(text));
    m_text.replace(begin, end, replacement, f);
    m_caret = m_anchor = std::min(begin + replacement.size(), m_text.size());
    changed(true);
}

void EditField::setNewTextFormat(const TextFormat& format)
{
    m_newFormat.apply(format);
    changed(false);
}

// An empty range is widened to one character, so formatOf(3, 3) gives the format of character 3.
// At or past the end of the text the answer is the format for new text.
TextFormat EditField::formatOf(std::size_t begin, std::size_t end) const
{
    if (m_text.empty() || begin >= m_text.size())
        return m_newFormat;
    return m_text.commonFormat(begin, std::max(end, begin + 1));
}

void EditField::setFormat(std::size_t begin, std::size_t end, const TextFormat& format)
{
    m_text.applyFormat(begin, end, format);
    changed(false);
}

// Text already in the field is not parsed again; the sheet is used by the next setHtmlText().
void EditField::setStyleSheet(std::optional<StyleSheet> styles)
{
    m_styleSheet = std::move(styles);
    changed(false);
}

void EditField::setBounds(const Rect& bounds)
{
    m_bounds = bounds;
    changed(false);
}

void EditField::setFocused(bool focused)
{
    m_focused = focused;
    ++m_revision;
}

// Begin becomes the anchor and end the caret, so passing begin greater than end makes a selection
// whose caret is on its left side.
void EditField::setSelection(std::size_t begin, std::size_t end)
{
    m_anchor = std::min(begin, m_text.size());
    m_caret = std::min(end, m_text.size());
    ++m_revision;
}

const std::vector<LineBox>& EditField::lines()
{
    layout();
    return m_lines;
}

double EditField::textWidth()
{
    layout();
    return m_textWidth;
}

double EditField::textHeight()
{
    layout();
    return m_textHeight;
}

// Breaks the text into lines at line breaks and, when the field wraps, at
// the last space that keeps a line within the width (a word longer than a
// line breaks where it must). A single-line field shows its first line.
void EditField::layout()
{
    if (m_layoutValid)
        return;
    m_layoutValid = true;
    m_lines.clear();
    const bool wrap = m_settings.wordWrap && m_settings.multiline;
    const std::u32string& text = m_text.text();
    const FontUse use = !m_settings.embedFonts ? FontUse::Device
        : m_settings.embeddedFallback            ? FontUse::Embedded
                                                 : FontUse::EmbeddedOnly;

    struct Measured {
        FieldFace* face;
        double size;
        double advance;
    };
    auto measure = [&](std::size_t i) {
        const TextFormat& f = m_text.formatAt(i);
        FieldFace& face = m_fonts.face(f.font.value_or(""), f.bold.value_or(false), f.italic.value_or(false), use, m_font);
        double size = std::clamp(f.size.value_or(12), 0.0, 2000.0) * 20;
        char32_t shown = m_settings.password ? U'*' : text[i];
        double advance = isBreak(text[i]) ? 0 : face.advance(shown) * size + f.letterSpacing.value_or(0) * 20;
        return Measured { &face, size, advance };
    };

    const double innerLeft = m_bounds.xMin + kFieldPadding;
    const double innerRight = m_bounds.xMax - kFieldPadding;
    std::size_t pos = 0;
    double top = 0;
    constexpr std::size_t maxLines = 100000;
    while (m_lines.size() < maxLines) {
        LineBox line;
        line.begin = pos;
        const TextFormat& para = pos < text.size() ? m_text.formatAt(pos) : m_newFormat;
        bool paragraphStart = pos == 0 || isBreak(text[pos - 1]);
        double left = innerLeft + (para.leftMargin.value_or(0) + para.blockIndent.value_or(0)) * 20
            + (paragraphStart ? para.indent.value_or(0) * 20 : 0);
        double right = innerRight - para.rightMargin.value_or(0) * 20;
        double width = 0;
        std::size_t lastSpace = SIZE_MAX;
        std::size_t i = pos;
        std::vector<Measured> measured;
        for (; i < text.size() && !isBreak(text[i]); ++i) {
            Measured m = measure(i);
            if (wrap && width + m.advance > right - left && i > pos && text[i] != U' ') {
                if (lastSpace != SIZE_MAX) {
                    measured.resize(lastSpace + 1 - pos);
                    i = lastSpace + 1;
                }
                break;
            }
            if (text[i] == U' ')
                lastSpace = i;
            measured.push_back(m);
            width += m.advance;
        }
        line.end = pos + measured.size();
        // Trailing spaces of a wrapped line do not count towards its width.
        double x = 0;
        for (std::size_t k = 0; k < measured.size(); ++k) {
            const Measured& m = measured[k];
            std::size_t index = pos + k;
            const TextFormat& f = m_text.formatAt(index);
            char32_t shown = m_settings.password ? U'*' : text[index];
            PlacedChar placed;
            placed.index = index;
            placed.c = shown;
            placed.x = x;
            placed.advance = m.advance;
            placed.size = m.size;
            placed.color = f.color.value_or(0);
            placed.underline = f.underline.value_or(false);
            placed.source = m.face->source(shown);
            line.chars.push_back(placed);
            x += m.advance;
            line.ascent = std::max(line.ascent, m.face->ascent() * m.size);
            line.descent = std::max(line.descent, m.face->descent() * m.size);
        }
        line.width = x;
        if (line.chars.empty()) {
            const TextFormat& f = pos < text.size() ? m_text.formatAt(pos) : (pos > 0 ? m_text.formatAt(pos - 1) : m_newFormat);
            FieldFace& face = m_fonts.face(f.font.value_or(""), f.bold.value_or(false), f.italic.value_or(false), use, m_font);
            double size = std::clamp(f.size.value_or(12), 0.0, 2000.0) * 20;
            line.ascent = face.ascent() * size;
            line.descent = face.descent() * size;
        }
        line.leading = para.leading.value_or(0) * 20;
        double shown = line.width;
        for (std::size_t k = line.chars.size(); k-- > 0 && line.chars[k].c == U' ';)
            shown -= line.chars[k].advance;
        switch (para.align.value_or(TextAlign::Left)) {
        case TextAlign::Right:
            line.left = right - shown;
            break;
        case TextAlign::Center:
            line.left = left + (right - left - shown) / 2;
            break;
        default:
            line.left = left;
        }
        for (PlacedChar& c : line.chars)
            c.x += line.left;
        line.top = top;
        top += line.height();
        m_lines.push_back(std::move(line));
        if (i < text.size() && isBreak(text[i]))
            pos = i + 1;
        else if (i < text.size())
            pos = i; // wrapped
        else
            break;
        if (!m_settings.multiline)
            break;
    }
    m_textWidth = 0;
    for (const LineBox& l : m_lines)
        m_textWidth = std::max(m_textWidth, l.width);
    m_textHeight = m_lines.empty() ? 0 : m_lines.back().top + m_lines.back().ascent + m_lines.back().descent;
    if (m_text.empty())
        m_textWidth = m_textHeight = 0;
    applyAutoSize();
    m_scroll = std::min(m_scroll, maxScroll() - 1);
}

// An auto-sized field fits its box to the text: the height always, the
// width unless it wraps, keeping the named side (or the centre) in place.
void EditField::applyAutoSize()
{
    if (m_settings.autoSize == AutoSize::None)
        return;
    const double pad = 2 * kFieldPadding;
    Rect b = m_bounds;
    b.yMax = b.yMin + static_cast<std::int32_t>(std::ceil(m_textHeight + pad));
    if (!m_settings.wordWrap) {
        auto width = static_cast<std::int32_t>(std::ceil(m_textWidth + pad));
        switch (m_settings.autoSize) {
        case AutoSize::Left:
            b.xMax = b.xMin + width;
            break;
        case AutoSize::Right:
            b.xMin = b.xMax - width;
            break;
        case AutoSize::Center: {
            // For a box from 0 to 400 and a width of 121, the centre is 200 and the new box runs
            // from 140 to 261. xMax is derived from xMin so that an odd width is not lost to
            // rounding.
            std::int32_t centre = (b.xMin + b.xMax) / 2;
            b.xMin = centre - width / 2;
            b.xMax = b.xMin + width;
            break;
        }
        case AutoSize::None:
            break;
        }
    }
    if (!(b == m_bounds)) {
        // The lines keep their shape but move with the left edge.
        double dx = b.xMin - m_bounds.xMin;
        if (m_settings.autoSize != AutoSize::Left || dx != 0) {
            double shift = 0;
            if (!m_settings.wordWrap)
                shift = dx;
            for (LineBox& l : m_lines) {
                double lineShift = shift;
                const TextFormat& para = l.begin < m_text.size() ? m_text.formatAt(l.begin) : m_newFormat;
                TextAlign align = para.align.value_or(TextAlign::Left);
                if (!m_settings.wordWrap && align != TextAlign::Left) {
                    // Alignment was against the old box.
                    double oldWidth = m_bounds.xMax - m_bounds.xMin, newWidth = b.xMax - b.xMin;
                    // A centred box shrinking from 0..1000 to 200..800 has dx = 200. A
                    // right-aligned line moves by 200 - 400 = -200, keeping its distance to the
                    // right edge, and a centred one by 200 - 200 = 0.
                    lineShift = dx + (align == TextAlign::Right ? newWidth - oldWidth : (newWidth - oldWidth) / 2);
                }
                l.left += lineShift;
                for (PlacedChar& c : l.chars)
                    c.x += lineShift;
            }
        }
        m_bounds = b;
    }
}

// Counts the lines that fit whole from m_scroll down, with one twip of tolerance. A first line
// taller than the box still counts, so the result is at least one.
std::size_t EditField::visibleLines()
{
    layout();
    double viewport = (m_bounds.yMax - m_bounds.yMin) - 2 * kFieldPadding;
    std::size_t n = 0;
    for (std::size_t i = m_scroll; i < m_lines.size(); ++i) {
        double bottom = m_lines[i].top + m_lines[i].ascent + m_lines[i].descent - m_lines[m_scroll].top;
        if (bottom > viewport + 1 && n > 0)
            break;
        ++n;
    }
    return std::max<std::size_t>(n, 1);
}

// Walks up from the last line while everything from there to the end fits. Five lines of 240 twips
// in a viewport of 720 stop at index 2, so the result, counted from one, is 3.
std::size_t EditField::maxScroll()
{
    layout();
    if (m_lines.empty())
        return 1;
    double viewport = (m_bounds.yMax - m_bounds.yMin) - 2 * kFieldPadding;
    const LineBox& last = m_lines.back();
    double bottom = last.top + last.ascent + last.descent;
    std::size_t first = m_lines.size() - 1;
    while (first > 0 && bottom - m_lines[first - 1].top <= viewport + 1)
        --first;
    return first + 1;
}

void EditField::setScroll(std::size_t line)
{
    layout();
    m_scroll = std::min(line, maxScroll() - 1);
    ++m_revision;
}

double EditField::maxHScroll()
{
    layout();
    double viewport = (m_bounds.xMax - m_bounds.xMin) - 2 * kFieldPadding;
    return std::max(0.0, m_textWidth - viewport);
}

void EditField::setHScroll(double twips)
{
    m_hscroll = std::clamp(twips, 0.0, maxHScroll());
    ++m_revision;
}

std::size_t EditField::indexAt(double x, double y)
{
    layout();
    if (m_lines.empty())
        return 0;
    // Adding the top of the first visible line turns the field position into one within the whole
    // text. Points above the text pick the first line, points below it the last.
    double textY = y - (m_bounds.yMin + kFieldPadding) + m_lines[std::min(m_scroll, m_lines.size() - 1)].top;
    std::size_t lineIndex = m_lines.size() - 1;
    for (std::size_t i = 0; i < m_lines.size(); ++i) {
        if (textY < m_lines[i].top + m_lines[i].height()) {
            lineIndex = i;
            break;
        }
    }
    const LineBox& line = m_lines[lineIndex];
    double textX = x + m_hscroll;
    // The middle of a glyph decides: with x at 100 and an advance of 60, a point at 129 gives this
    // character and 130 goes on to the next. Past the last glyph the result is the end of the
    // line.
    for (const PlacedChar& c : line.chars)
        if (textX < c.x + c.advance / 2)
            return c.index;
    return line.end;
}

std::optional<EditField::Link> EditField::linkAt(double x, double y)
{
    layout();
    if (m_lines.empty() || x < m_bounds.xMin || x >= m_bounds.xMax || y < m_bounds.yMin || y >= m_bounds.yMax)
        return std::nullopt;
    double textY = y - (m_bounds.yMin + kFieldPadding) + m_lines[std::min(m_scroll, m_lines.size() - 1)].top;
    double textX = x + m_hscroll;
    for (const LineBox& line : m_lines) {
        if (textY < line.top || textY >= line.top + line.height())
            continue;
        for (const PlacedChar& c : line.chars) {
            if (textX < c.x || textX >= c.x + c.advance || c.index >= m_text.size())
                continue;
            const TextFormat& format = m_text.formatAt(c.index);
            if (!format.url || format.url->empty())
                return std::nullopt;
            return Link { *format.url, format.target.value_or("") };
        }
    }
    return std::nullopt;
}

EditField::CaretBox EditField::caretBox()
{
    layout();
    if (m_lines.empty())
        return { m_bounds.xMin + kFieldPadding, m_bounds.yMin + kFieldPadding, 240 };
    std::size_t lineIndex = 0;
    // The last line that begins at or before the caret wins, so a caret at a wrap point is drawn
    // at the start of the lower line.
    for (std::size_t i = 0; i < m_lines.size(); ++i)
        if (m_caret >= m_lines[i].begin)
            lineIndex = i;
    const LineBox& line = m_lines[lineIndex];
    double x = line.left + line.width;
    for (const PlacedChar& c : line.chars) {
        if (c.index >= m_caret) {
            x = c.x;
            break;
        }
    }
    double top = m_bounds.yMin + kFieldPadding + line.top - m_lines[std::min(m_scroll, m_lines.size() - 1)].top;
    // The returned x is as seen on screen. Callers add m_hscroll again before comparing it with
    // the x of a PlacedChar.
    return { x - m_hscroll, top, line.ascent + line.descent };
}

}
