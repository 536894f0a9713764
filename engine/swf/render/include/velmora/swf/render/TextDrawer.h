#pragma once
// Draws static text (glyph runs of embedded fonts) and text fields: their
// box, the laid-out lines from the scrolled position, and the selection and
// caret of a focused field. Glyphs come from embedded outlines or device
// faces, as the field's layout chose.

#include <velmora/swf/Movie.h>
#include <velmora/swf/render/ShapeDrawer.h>
#include <velmora/swf/text/EditField.h>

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

void drawTextField(text::EditField& field, const cairo_matrix_t& deviceFromField, const ColorTransform& transform,
    DrawContext& context, GlyphCache& glyphs);

}
