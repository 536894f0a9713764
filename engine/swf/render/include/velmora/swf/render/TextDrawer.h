#pragma once
// Draws static text (glyph runs of embedded fonts) and text fields with their
// initial text: embedded glyphs when the field uses an embedded font's
// outlines, otherwise a system font through cairo.

#include <velmora/swf/Movie.h>
#include <velmora/swf/render/ShapeDrawer.h>

#include <map>
#include <string>
#include <utility>

namespace velmora::swf::render {

// Glyph outlines built once per font and glyph.
class GlyphCache {
public:
    const ShapeGeometry* glyph(const Font& font, std::size_t index);

private:
    std::map<std::pair<const Font*, std::size_t>, ShapeGeometry> m_glyphs;
};

void drawStaticText(const StaticText& text, const Movie& movie, const cairo_matrix_t& deviceFromText,
    const ColorTransform& transform, DrawContext& context, GlyphCache& glyphs);

// `text` overrides the field's initial text when given (a text field whose
// value a script or variable set).
void drawEditText(const EditText& field, const Movie& movie, const cairo_matrix_t& deviceFromField,
    const ColorTransform& transform, DrawContext& context, GlyphCache& glyphs, const std::string* text = nullptr);

// The visible text of a field's HTML: tags dropped, <br> and paragraph ends as
// line breaks, the common entities decoded.
std::string plainTextFromHtml(const std::string& html);

}
