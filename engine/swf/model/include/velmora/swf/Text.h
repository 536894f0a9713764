#pragma once
// DefineText 1/2 (static text) and DefineEditText (dynamic and input text).

#include <velmora/swf/Geometry.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace velmora::swf {

struct GlyphEntry {
    std::uint32_t index { 0 }; // into the font's glyphs
    std::int32_t advance { 0 }; // twips
};

// One run of glyphs. The parser resolves the file's "keep what the previous
// record said" fields, so every record carries its own font, colour, origin
// and height.
struct TextRecord {
    CharacterId fontId { 0 };
    Rgba color;
    std::int32_t x { 0 }; // pen position of the first glyph (twips)
    std::int32_t y { 0 }; // baseline (twips)
    std::uint16_t height { 0 }; // font size (twips)
    std::vector<GlyphEntry> glyphs;
};

struct StaticText {
    std::uint8_t version { 1 }; // DefineText 1 or 2 (2: colours with alpha)
    Rect bounds;
    Matrix matrix;
    std::vector<TextRecord> records;
};

enum class TextAlign : std::uint8_t { Left, Right, Center, Justify };

struct EditTextLayout {
    TextAlign align { TextAlign::Left };
    std::uint16_t leftMargin { 0 };
    std::uint16_t rightMargin { 0 };
    std::uint16_t indent { 0 };
    std::int16_t leading { 0 };
};

struct EditText {
    Rect bounds;
    bool wordWrap { false };
    bool multiline { false };
    bool password { false };
    bool readOnly { false };
    bool autoSize { false };
    bool noSelect { false };
    bool border { false };
    bool wasStatic { false };
    bool html { false };
    bool useOutlines { false };
    std::optional<CharacterId> fontId;
    std::optional<std::string> fontClass;
    std::uint16_t fontHeight { 0 }; // twips
    std::optional<Rgba> color;
    std::optional<std::uint16_t> maxLength;
    std::optional<EditTextLayout> layout;
    std::string variableName;
    std::optional<std::string> initialText;
};

}
