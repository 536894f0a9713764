/*
 * Stores text as characters plus one format index per character, pointing into a pool of formats.
 * The two character arrays must stay equal in length, so each edit changes both. Edits call
 * compact() to drop unused pool entries and then indexOf() to find or add a format; the reverse
 * order would leave a stale index. TextFormat members are optional, and apply() and intersect()
 * combine them one by one through eachMember.
 */
#include <velmora/swf/text/StyledText.h>

#include <algorithm>

namespace velmora::swf::text {

namespace {

template<typename T>
void applyMember(std::optional<T>& to, const std::optional<T>& from)
{
    if (from)
        to = from;
}

// Two members agree only if both are unset or both hold equal values; otherwise the result is
// unset, and further intersections cannot set it again.
template<typename T>
void intersectMember(std::optional<T>& to, const std::optional<T>& other)
{
    if (to != other)
        to.reset();
}

// The single list of members for both apply() and intersect(). A member added to TextFormat but
// not here would be ignored by both.
template<typename F>
void eachMember(TextFormat& a, const TextFormat& b, F&& f)
{
    f(a.font, b.font);
    f(a.size, b.size);
    f(a.color, b.color);
    f(a.bold, b.bold);
    f(a.italic, b.italic);
    f(a.underline, b.underline);
    f(a.url, b.url);
    f(a.target, b.target);
    f(a.align, b.align);
    f(a.leftMargin, b.leftMargin);
    f(a.rightMargin, b.rightMargin);
    f(a.indent, b.indent);
    f(a.blockIndent, b.blockIndent);
    f(a.leading, b.leading);
    f(a.letterSpacing, b.letterSpacing);
    f(a.bullet, b.bullet);
    f(a.kerning, b.kerning);
    f(a.tabStops, b.tabStops);
}

}

void TextFormat::apply(const TextFormat& other)
{
    eachMember(*this, other, [](auto& to, const auto& from) { applyMember(to, from); });
}

void TextFormat::intersect(const TextFormat& other)
{
    eachMember(*this, other, [](auto& to, const auto& from) { intersectMember(to, from); });
}

// Gives each member in eachMember's list a value, so nothing is left unset. The empty tab list is
// a set value too, and differs from an unset one.
TextFormat TextFormat::fieldDefault()
{
    TextFormat f;
    f.font = "Times New Roman";
    f.size = 12;
    f.color = 0;
    f.bold = false;
    f.italic = false;
    f.underline = false;
    f.url = "";
    f.target = "";
    f.align = TextAlign::Left;
    f.leftMargin = 0;
    f.rightMargin = 0;
    f.indent = 0;
    f.blockIndent = 0;
    f.leading = 0;
    f.letterSpacing = 0;
    f.bullet = false;
    f.kerning = false;
    f.tabStops = std::vector<double> {};
    return f;
}

void StyledText::clear()
{
    m_text.clear();
    m_formatOf.clear();
    m_formats.clear();
}

// Looks at no more than the last 8 entries, then adds a new one. Cost stays bounded, but equal
// formats can appear twice in the pool, so differing indexes do not prove differing formats.
std::uint32_t StyledText::indexOf(const TextFormat& format)
{
    // Runs of one format are the rule: the last entries are the likely ones.
    for (std::size_t i = m_formats.size(); i-- > 0 && i + 8 >= m_formats.size();) {
        if (m_formats[i] == format)
            return static_cast<std::uint32_t>(i);
    }
    m_formats.push_back(format);
    return static_cast<std::uint32_t>(m_formats.size() - 1);
}

// Rebuilds the pool from the entries still in use and renumbers the characters in order of first
// use: indexes 5, 5, 2 become 0, 0, 1. It waits for more than 64 entries and over twice as many as
// characters, so the work is rare.
void StyledText::compact()
{
    if (m_formats.size() <= 64 || m_formats.size() <= 2 * m_text.size())
        return;
    std::vector<TextFormat> kept;
    std::vector<std::uint32_t> remap(m_formats.size(), UINT32_MAX);
    for (std::uint32_t& index : m_formatOf) {
        if (remap[index] == UINT32_MAX) {
            remap[index] = static_cast<std::uint32_t>(kept.size());
            kept.push_back(m_formats[index]);
        }
        index = remap[index];
    }
    m_formats = std::move(kept);
}

void StyledText::append(std::u32string_view text, const TextFormat& format)
{
    if (text.empty())
        return;
    compact();
    std::uint32_t index = indexOf(format);
    m_text.append(text);
    m_formatOf.insert(m_formatOf.end(), text.size(), index);
}

void StyledText::append(char32_t c, const TextFormat& format)
{
    append(std::u32string_view(&c, 1), format);
}

void StyledText::replace(std::size_t begin, std::size_t end, std::u32string_view text, const TextFormat& format)
{
    // Clamping end first and begin to it second ensures begin <= end <= size. On 5 characters, a
    // range of 10 to 20 becomes an insertion at 5.
    end = std::min(end, m_text.size());
    begin = std::min(begin, end);
    compact();
    std::uint32_t index = indexOf(format);
    m_text.replace(begin, end - begin, text);
    m_formatOf.erase(m_formatOf.begin() + static_cast<std::ptrdiff_t>(begin), m_formatOf.begin() + static_cast<std::ptrdiff_t>(end));
    m_formatOf.insert(m_formatOf.begin() + static_cast<std::ptrdiff_t>(begin), text.size(), index);
}

void StyledText::applyFormat(std::size_t begin, std::size_t end, const TextFormat& format)
{
    end = std::min(end, m_text.size());
    compact();
    std::uint32_t lastFrom = UINT32_MAX, lastTo = 0;
    for (std::size_t i = begin; i < end; ++i) {
        // Merging happens once per stretch of equal indexes. lastFrom holds the old index, since
        // the character's own is overwritten below.
        if (m_formatOf[i] != lastFrom) {
            lastFrom = m_formatOf[i];
            // A copy is needed: the pool entry may be shared with characters outside the range.
            TextFormat merged = m_formats[lastFrom];
            merged.apply(format);
            lastTo = indexOf(merged);
        }
        m_formatOf[i] = lastTo;
    }
}

// Returns the members that agree over the whole range. Size 12 bold next to size 12 plain gives
// size 12 with bold unset; an empty range gives all members unset.
TextFormat StyledText::commonFormat(std::size_t begin, std::size_t end) const
{
    end = std::min(end, m_text.size());
    if (begin >= end)
        return {};
    TextFormat common = m_formats[m_formatOf[begin]];
    std::uint32_t last = m_formatOf[begin];
    for (std::size_t i = begin + 1; i < end; ++i) {
        if (m_formatOf[i] == last)
            continue;
        last = m_formatOf[i];
        common.intersect(m_formats[last]);
    }
    return common;
}

}
