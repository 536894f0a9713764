#pragma once
// Fonts: glyph outlines (shape records with fill style 1 implied), the code
// table and, for DefineFont2/3 with layout, the advances.

#include <velmora/swf/Shape.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace velmora::swf {

struct Glyph {
    std::vector<ShapeRecord> records;
    std::uint16_t code { 0 }; // from the code table (0 when unknown)
    std::int16_t advance { 0 }; // from the layout (0 when absent)
    std::optional<Rect> bounds;
};

struct KerningPair {
    std::uint16_t left { 0 };
    std::uint16_t right { 0 };
    std::int16_t adjustment { 0 };
};

struct Font {
    std::uint8_t version { 1 }; // DefineFont 1..3
    std::string name;
    bool bold { false };
    bool italic { false };
    bool smallText { false };
    bool shiftJis { false };
    bool ansi { false };
    bool wideCodes { false };
    std::uint8_t languageCode { 0 };
    // Glyph coordinates use an EM square of 1024 units (DefineFont3: 20480,
    // since its outlines are stored in twentieths).
    std::uint32_t emSquare { 1024 };
    bool hasLayout { false };
    std::int16_t ascent { 0 };
    std::int16_t descent { 0 };
    std::int16_t leading { 0 };
    std::vector<Glyph> glyphs;
    std::vector<KerningPair> kerning;
};

}
