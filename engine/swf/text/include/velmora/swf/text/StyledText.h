#pragma once
// Text with a format per character. Formats are shared: each character
// names one entry of a small table, so long text in one style costs one
// format and an index per character.

#include <velmora/swf/text/TextFormat.h>

#include <cstdint>
#include <string>
#include <vector>

namespace velmora::swf::text {

class StyledText {
public:
    const std::u32string& text() const { return m_text; }
    std::size_t size() const { return m_text.size(); }
    bool empty() const { return m_text.empty(); }
    char32_t at(std::size_t i) const { return m_text[i]; }
    const TextFormat& formatAt(std::size_t i) const { return m_formats[m_formatOf[i]]; }

    void clear();
    void append(std::u32string_view, const TextFormat&);
    void append(char32_t, const TextFormat&);
    // Replaces [begin, end) with `text` in one format.
    void replace(std::size_t begin, std::size_t end, std::u32string_view text, const TextFormat&);
    // Applies the set members of `format` to [begin, end).
    void applyFormat(std::size_t begin, std::size_t end, const TextFormat& format);
    // The members on which every character of [begin, end) agrees.
    TextFormat commonFormat(std::size_t begin, std::size_t end) const;

private:
    std::uint32_t indexOf(const TextFormat&);
    void compact();

    std::u32string m_text;
    std::vector<std::uint32_t> m_formatOf;
    std::vector<TextFormat> m_formats;
};

}
