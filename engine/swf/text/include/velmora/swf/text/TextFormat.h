#pragma once
// The character and paragraph format of a stretch of a field's text. Every
// member is optional: a format read back from a range that mixes values
// leaves those members unset, and a format applied to a range changes only
// the members it sets.

#include <velmora/swf/Text.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace velmora::swf::text {

struct TextFormat {
    std::optional<std::string> font;
    std::optional<double> size; // points (pixels at 100%)
    std::optional<std::uint32_t> color; // 0xRRGGBB
    std::optional<bool> bold;
    std::optional<bool> italic;
    std::optional<bool> underline;
    std::optional<std::string> url;
    std::optional<std::string> target;
    std::optional<TextAlign> align;
    std::optional<double> leftMargin; // pixels
    std::optional<double> rightMargin;
    std::optional<double> indent;
    std::optional<double> blockIndent;
    std::optional<double> leading;
    std::optional<double> letterSpacing;
    std::optional<bool> bullet;
    std::optional<bool> kerning;
    std::optional<std::vector<double>> tabStops;

    bool operator==(const TextFormat&) const = default;

    // Sets every member that `other` sets.
    void apply(const TextFormat& other);
    // Keeps the members on which this and `other` agree.
    void intersect(const TextFormat& other);

    // The format of a field with nothing set: 12-point black Times Roman,
    // left aligned, no margins.
    static TextFormat fieldDefault();
};

}
