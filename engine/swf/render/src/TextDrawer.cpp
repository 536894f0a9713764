#include <velmora/swf/render/TextDrawer.h>
#include <velmora/swf/text/Utf8.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <optional>

namespace velmora::swf::render {

namespace {

// Glyph records select fills by number, and buildGeometry drops edges whose style number is out of
// range, so one placeholder fill is needed to keep the outline. Its own colour is not used, as
// appendGlyph takes only the contours.
const StyleArrays& glyphStyles()
{
    static const StyleArrays styles = [] {
        StyleArrays s;
        s.fills.push_back(FillStyle {});
        return s;
    }();
    return styles;
}

// Fills every contour of a glyph's geometry into the current path.
void appendGlyph(cairo_t* cr, const ShapeGeometry& geometry)
{
    for (const StyleGroup& group : geometry.groups) {
        for (const StyledPath& fill : group.fills) {
            for (const Contour& contour : fill.contours)
                appendContour(cr, contour, true);
        }
    }
}

void setColorSource(cairo_t* cr, const Rgba& color, const ColorTransform& transform, DrawMode mode)
{
    // A mask needs only the covered area, so it is painted opaque black and the text's colour and
    // alpha play no part.
    if (mode == DrawMode::Mask)
        cairo_set_source_rgba(cr, 0, 0, 0, 1);
    else
        setSourceColor(cr, transformColor(color, transform));
}

Rgba rgb(std::uint32_t color)
{
    // Takes the colour as 0xRRGGBB and ignores the top byte: 0x336699 gives red 0x33, green 0x66,
    // blue 0x99, fully opaque.
    return Rgba { std::uint8_t(color >> 16), std::uint8_t(color >> 8), std::uint8_t(color), 255 };
}

// The nearest whole pixel, a half going to the lower one: a box placed at
// 20.5 starts on pixel 20.
double snapToPixel(double v) { return std::ceil(v - 0.5); }

// A field's background fills its box and its border outlines it with a
// one-pixel line just inside the box. Unrotated boxes snap to whole
// pixels, as the player draws them.
void drawFieldBox(cairo_t* cr, const Rect& b, const text::EditField::Settings& settings,
    const cairo_matrix_t& deviceFromField, const ColorTransform& transform, DrawMode mode)
{
    CairoStateGuard guard(cr);
    bool axisAligned = deviceFromField.xy == 0 && deviceFromField.yx == 0;
    const Rgba background = rgb(settings.backgroundColor);
    if (axisAligned) {
        double x0 = b.xMin, y0 = b.yMin, x1 = b.xMax, y1 = b.yMax;
        cairo_matrix_transform_point(&deviceFromField, &x0, &y0);
        cairo_matrix_transform_point(&deviceFromField, &x1, &y1);
        // The corner snaps, and the size snaps on its own, so a box keeps its
        // width in pixels wherever it sits.
        double left = snapToPixel(std::min(x0, x1)), right = left + snapToPixel(std::fabs(x1 - x0));
        double top = snapToPixel(std::min(y0, y1)), bottom = top + snapToPixel(std::fabs(y1 - y0));
        cairo_identity_matrix(cr);
        cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
        if (settings.background) {
            // The outline's right and bottom sides fall on the pixels at the
            // box's far edges, so it covers one pixel more than the box.
            double extra = settings.border ? 1 : 0;
            cairo_rectangle(cr, left, top, right - left + extra, bottom - top + extra);
            setColorSource(cr, background, transform, mode);
            cairo_fill(cr);
        }
        if (!settings.border)
            return;
        if (settings.embedFonts) {
            // A field of embedded outlines is drawn like a shape: a one-pixel
            // line through the centres of the box's edge pixels.
            cairo_rectangle(cr, left + 0.5, top + 0.5, right - left, bottom - top);
            cairo_set_line_width(cr, 1);
            cairo_set_line_join(cr, CAIRO_LINE_JOIN_MITER);
            setColorSource(cr, rgb(settings.borderColor), transform, mode);
            cairo_stroke(cr);
            return;
        }
        // A field of device text gets the device's pixel lines: each side a
        // run of whole pixels up to, not including, the next corner, so the
        // pixel at (right, bottom) stays clear and an empty box draws nothing.
        double width = right - left, height = bottom - top;
        cairo_rectangle(cr, left, top, width, 1);
        cairo_rectangle(cr, left, bottom, width, 1);
        cairo_rectangle(cr, left, top, 1, height);
        cairo_rectangle(cr, right, top, 1, height);
        cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
        setColorSource(cr, rgb(settings.borderColor), transform, mode);
        cairo_fill(cr);
        return;
    } else {
        cairo_set_matrix(cr, &deviceFromField);
        cairo_rectangle(cr, b.xMin, b.yMin, b.width(), b.height());
        if (settings.background) {
            setColorSource(cr, background, transform, mode);
            cairo_fill_preserve(cr);
        }
        cairo_identity_matrix(cr);
        if (!settings.border) {
            cairo_new_path(cr);
            return;
        }
    }
    cairo_set_line_width(cr, 1);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_MITER);
    setColorSource(cr, rgb(settings.borderColor), transform, mode);
    cairo_stroke(cr);
}

// Paints with the source colour already set and expects an empty path. The matrix it leaves behind
// depends on the branch taken, so callers must set their own afterwards.
void drawGlyph(cairo_t* cr, const text::PlacedChar& c, double baseline, const cairo_matrix_t& deviceFromField,
    GlyphCache& glyphs)
{
    if (c.source.font) {
        const Font& font = *c.source.font;
        const ShapeGeometry* geometry = glyphs.glyph(font, c.source.glyphIndex);
        if (!geometry)
            return;
        // An em square of 0 falls back to 1024. A size of 512 on a 1024 em square gives a scale of
        // 0.5.
        double scale = c.size / double(font.emSquare ? font.emSquare : 1024);
        cairo_matrix_t m = deviceFromField;
        cairo_matrix_translate(&m, c.x, baseline);
        cairo_matrix_scale(&m, scale, scale);
        if (!isInvertible(m))
            return;
        cairo_set_matrix(cr, &m);
        appendGlyph(cr, *geometry);
        cairo_identity_matrix(cr);
        cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
        cairo_fill(cr);
    } else if (c.source.device && c.size > 0) {
        cairo_set_matrix(cr, &deviceFromField);
        cairo_set_font_face(cr, c.source.device->cairoFace());
        cairo_set_font_size(cr, c.size);
        cairo_move_to(cr, c.x, baseline);
        // At most 7 bytes are copied into the zeroed buffer, so the text always ends in a null
        // byte.
        char utf8[8] = {};
        std::string s = text::encodeUtf8(std::u32string_view(&c.c, 1));
        std::memcpy(utf8, s.data(), std::min<std::size_t>(s.size(), 7));
        cairo_show_text(cr, utf8);
        // cairo_show_text leaves a current point after the glyph, which is cleared here.
        cairo_new_path(cr);
    }
}

}

const ShapeGeometry* GlyphCache::glyph(const Font& font, std::size_t index)
{
    if (index >= font.glyphs.size())
        return nullptr;
    // The key holds the font's address, not its contents, so entries are valid only while that
    // Font stays in place unchanged.
    auto key = std::make_pair(&font, index);
    auto it = m_glyphs.find(key);
    if (it == m_glyphs.end())
        it = m_glyphs.emplace(key, buildGeometry(font.glyphs[index].records, glyphStyles(), FillRule::NonZero)).first;
    return &it->second;
}

void drawStaticText(const StaticText& text, const Movie& movie, const cairo_matrix_t& deviceFromText,
    const ColorTransform& transform, DrawContext& context, GlyphCache& glyphs)
{
    cairo_t* cr = context.cr;
    CairoStateGuard guard(cr);
    cairo_set_antialias(cr, context.quality == Quality::High ? CAIRO_ANTIALIAS_GRAY : CAIRO_ANTIALIAS_NONE);
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
    for (const TextRecord& record : text.records) {
        const Font* font = movie.get<Font>(record.fontId);
        if (!font)
            continue;
        const double scale = double(record.height) / double(font->emSquare ? font->emSquare : 1024);
        // All glyphs of a record gather in one path and are filled once, so overlapping glyphs in
        // a translucent colour do not darken each other.
        cairo_new_path(cr);
        double x = record.x;
        for (const GlyphEntry& entry : record.glyphs) {
            if (const ShapeGeometry* geometry = glyphs.glyph(*font, entry.index)) {
                cairo_matrix_t m = deviceFromText;
                cairo_matrix_translate(&m, x, record.y);
                cairo_matrix_scale(&m, scale, scale);
                // A matrix that cannot be inverted, as with a record height of 0, would put the
                // cairo context into an error state and stop all later drawing.
                if (isInvertible(m)) {
                    cairo_set_matrix(cr, &m);
                    appendGlyph(cr, *geometry);
                }
            }
            // Advances even when the glyph was missing, so the rest of the record keeps its place.
            x += entry.advance;
        }
        cairo_identity_matrix(cr);
        setColorSource(cr, record.color, transform, context.mode);
        cairo_fill(cr);
    }
}

void drawTextField(text::EditField& field, const cairo_matrix_t& deviceFromField, const ColorTransform& transform,
    DrawContext& context, GlyphCache& glyphs)
{
    if (!isInvertible(deviceFromField))
        return;
    cairo_t* cr = context.cr;
    CairoStateGuard guard(cr);
    cairo_set_antialias(cr, context.quality == Quality::High ? CAIRO_ANTIALIAS_GRAY : CAIRO_ANTIALIAS_NONE);
    const auto& lines = field.lines(); // lays out (and auto-sizes) first
    const Rect& b = field.bounds();
    const auto& settings = field.settings();
    if (settings.border || settings.background)
        drawFieldBox(cr, b, settings, deviceFromField, transform, context.mode);
    const bool showCaret = field.focused() && field.isEditable() && context.mode == DrawMode::Normal;
    // Comes after the box, so an empty field still shows its background and border. It also
    // guarantees at least one line for the size() - 1 below.
    if (lines.empty() || (field.length() == 0 && !showCaret))
        return;

    // Clip to the field's box, as a field never draws outside it.
    cairo_set_matrix(cr, &deviceFromField);
    cairo_rectangle(cr, b.xMin, b.yMin, b.width(), b.height());
    cairo_clip(cr);

    const std::size_t first = std::min(field.scroll(), lines.size() - 1);
    // Shifts the layout so that the first visible line starts at the padding below the box's top,
    // whatever its own top is.
    const double originY = b.yMin + text::kFieldPadding - lines[first].top;
    const double viewBottom = b.yMax;
    const std::size_t selBegin = field.selectionBegin(), selEnd = field.selectionEnd();
    const bool showSelection = field.focused() && selBegin != selEnd && context.mode == DrawMode::Normal;
    for (std::size_t i = first; i < lines.size(); ++i) {
        const text::LineBox& line = lines[i];
        double top = originY + line.top;
        if (top > viewBottom)
            break;
        double baseline = originY + line.baseline();
        for (const text::PlacedChar& c : line.chars) {
            text::PlacedChar shown = c;
            shown.x -= field.hscroll();
            // The range excludes its end: 2 to 5 selects characters 2, 3 and 4.
            bool selected = showSelection && c.index >= selBegin && c.index < selEnd;
            if (selected) {
                cairo_set_matrix(cr, &deviceFromField);
                cairo_rectangle(cr, shown.x, top, c.advance, line.ascent + line.descent);
                setColorSource(cr, Rgba { 0, 0, 0, 255 }, transform, context.mode);
                cairo_fill(cr);
            }
            cairo_new_path(cr);
            setColorSource(cr, selected ? Rgba { 255, 255, 255, 255 } : rgb(c.color), transform, context.mode);
            drawGlyph(cr, shown, baseline, deviceFromField, glyphs);
            if (c.underline) {
                // The underline reuses the character's colour, still set as the source. At size
                // 240 it starts 15 below the baseline and is 20 thick, the minimum; at size 480 it
                // is 24 thick.
                cairo_set_matrix(cr, &deviceFromField);
                cairo_rectangle(cr, shown.x, baseline + c.size / 16, c.advance, std::max(20.0, c.size / 20));
                cairo_fill(cr);
            }
        }
    }
    if (showCaret) {
        // The caret box is used as returned, without adding originY or hscroll here.
        auto box = field.caretBox();
        cairo_set_matrix(cr, &deviceFromField);
        cairo_rectangle(cr, box.x, box.top, 20, box.height);
        setColorSource(cr, rgb(settings.textColor), transform, context.mode);
        cairo_fill(cr);
    }
}

}
