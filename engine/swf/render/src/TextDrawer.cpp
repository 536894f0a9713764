#include <velmora/swf/render/TextDrawer.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace velmora::swf::render {

namespace {

constexpr double kFieldPadding = 40; // twips between a field's edge and its text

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
    if (mode == DrawMode::Mask)
        cairo_set_source_rgba(cr, 0, 0, 0, 1);
    else
        setSourceColor(cr, transformColor(color, transform));
}

// UTF-8 to code points; invalid bytes become U+FFFD.
std::u32string decodeUtf8(const std::string& text)
{
    std::u32string out;
    for (std::size_t i = 0; i < text.size();) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        int extra = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
        if (extra < 0 || i + std::size_t(extra) >= text.size() + (extra == 0 ? 1 : 0)) {
            out += U'\uFFFD';
            ++i;
            continue;
        }
        char32_t cp = extra == 0 ? c : (c & (0x3f >> extra));
        bool ok = true;
        for (int k = 1; k <= extra; ++k) {
            unsigned char cc = static_cast<unsigned char>(text[i + std::size_t(k)]);
            if ((cc >> 6) != 2) {
                ok = false;
                break;
            }
            cp = (cp << 6) | (cc & 0x3f);
        }
        out += ok ? cp : U'\uFFFD';
        i += ok ? std::size_t(extra) + 1 : 1;
    }
    return out;
}

std::string encodeUtf8(char32_t cp)
{
    std::string out;
    if (cp < 0x80) {
        out += char(cp);
    } else if (cp < 0x800) {
        out += char(0xc0 | (cp >> 6));
        out += char(0x80 | (cp & 0x3f));
    } else if (cp < 0x10000) {
        out += char(0xe0 | (cp >> 12));
        out += char(0x80 | ((cp >> 6) & 0x3f));
        out += char(0x80 | (cp & 0x3f));
    } else {
        out += char(0xf0 | (cp >> 18));
        out += char(0x80 | ((cp >> 12) & 0x3f));
        out += char(0x80 | ((cp >> 6) & 0x3f));
        out += char(0x80 | (cp & 0x3f));
    }
    return out;
}

// How a field measures and draws its characters.
class FieldFont {
public:
    virtual ~FieldFont() = default;
    virtual double ascent() const = 0;
    virtual double descent() const = 0;
    virtual double advance(char32_t c) = 0;
    // Appends the glyph at pen position (x, baseline y) to the current path
    // (embedded) or draws it (system font).
    virtual void draw(cairo_t* cr, const cairo_matrix_t& deviceFromField, char32_t c, double x, double y) = 0;
    virtual bool fillsPath() const = 0;
};

class EmbeddedFieldFont final : public FieldFont {
public:
    EmbeddedFieldFont(const Font& font, double height, GlyphCache& cache)
        : m_font(font)
        , m_scale(height / double(font.emSquare ? font.emSquare : 1024))
        , m_cache(cache)
    {
        for (std::size_t i = 0; i < font.glyphs.size(); ++i)
            m_codes.emplace(font.glyphs[i].code, i);
    }
    double ascent() const override { return m_font.hasLayout ? m_font.ascent * m_scale : 0.8 * m_scale * 1024; }
    double descent() const override { return m_font.hasLayout ? m_font.descent * m_scale : 0.2 * m_scale * 1024; }
    double advance(char32_t c) override
    {
        auto it = m_codes.find(c);
        if (it == m_codes.end())
            return 0;
        const Glyph& glyph = m_font.glyphs[it->second];
        if (m_font.hasLayout)
            return glyph.advance * m_scale;
        return glyph.bounds ? (glyph.bounds->xMax) * m_scale : 512 * m_scale;
    }
    void draw(cairo_t* cr, const cairo_matrix_t& deviceFromField, char32_t c, double x, double y) override
    {
        auto it = m_codes.find(c);
        if (it == m_codes.end())
            return;
        const ShapeGeometry* geometry = m_cache.glyph(m_font, it->second);
        if (!geometry)
            return;
        cairo_matrix_t m = deviceFromField;
        cairo_matrix_translate(&m, x, y);
        cairo_matrix_scale(&m, m_scale, m_scale);
        if (!isInvertible(m))
            return;
        cairo_set_matrix(cr, &m);
        appendGlyph(cr, *geometry);
    }
    bool fillsPath() const override { return true; }

private:
    const Font& m_font;
    double m_scale;
    GlyphCache& m_cache;
    std::map<char32_t, std::size_t> m_codes;
};

// Maps the movie's font names onto installed faces. The three device font
// names of the format map to their generic families.
std::string systemFamilyFor(const std::string& name, bool needsCjk)
{
    if (needsCjk)
        return "AR PL UMing TW";
    std::string lower;
    for (char ch : name)
        lower += char(std::tolower(static_cast<unsigned char>(ch)));
    if (lower == "_serif" || lower.find("times") != std::string::npos || lower.find("serif") == 0
        || lower.find("georgia") != std::string::npos)
        return "DejaVu Serif";
    if (lower == "_typewriter" || lower.find("courier") != std::string::npos || lower.find("mono") != std::string::npos)
        return "DejaVu Sans Mono";
    return "DejaVu Sans";
}

class SystemFieldFont final : public FieldFont {
public:
    SystemFieldFont(cairo_t* cr, const std::string& family, bool bold, bool italic, double height)
        : m_cr(cr)
        , m_height(height)
    {
        cairo_select_font_face(cr, family.c_str(), italic ? CAIRO_FONT_SLANT_ITALIC : CAIRO_FONT_SLANT_NORMAL,
            bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
        cairo_set_font_size(cr, height);
        cairo_font_extents_t extents;
        cairo_font_extents(cr, &extents);
        m_ascent = extents.ascent;
        m_descent = extents.descent;
    }
    double ascent() const override { return m_ascent; }
    double descent() const override { return m_descent; }
    double advance(char32_t c) override
    {
        auto it = m_advances.find(c);
        if (it != m_advances.end())
            return it->second;
        std::string utf8 = encodeUtf8(c);
        cairo_text_extents_t extents;
        cairo_text_extents(m_cr, utf8.c_str(), &extents);
        m_advances.emplace(c, extents.x_advance);
        return extents.x_advance;
    }
    void draw(cairo_t* cr, const cairo_matrix_t& deviceFromField, char32_t c, double x, double y) override
    {
        cairo_set_matrix(cr, &deviceFromField);
        cairo_set_font_size(cr, m_height);
        cairo_move_to(cr, x, y);
        std::string utf8 = encodeUtf8(c);
        cairo_show_text(cr, utf8.c_str());
    }
    bool fillsPath() const override { return false; }

private:
    cairo_t* m_cr;
    double m_height;
    double m_ascent { 0 };
    double m_descent { 0 };
    std::map<char32_t, double> m_advances;
};

struct Line {
    std::u32string text;
    double width { 0 };
};

std::vector<Line> layoutLines(const std::u32string& text, FieldFont& font, double maxWidth, bool wrap)
{
    std::vector<Line> lines(1);
    std::size_t lastSpace = std::u32string::npos;
    for (char32_t c : text) {
        if (c == U'\n' || c == U'\r') {
            lines.emplace_back();
            lastSpace = std::u32string::npos;
            continue;
        }
        Line& line = lines.back();
        double advance = font.advance(c);
        if (wrap && line.width + advance > maxWidth && !line.text.empty() && c != U' ') {
            Line next;
            if (lastSpace != std::u32string::npos) {
                next.text = line.text.substr(lastSpace + 1);
                line.text.resize(lastSpace);
            }
            line.width = 0;
            for (char32_t k : line.text)
                line.width += font.advance(k);
            for (char32_t k : next.text)
                next.width += font.advance(k);
            lines.push_back(std::move(next));
            lastSpace = std::u32string::npos;
        }
        Line& current = lines.back();
        if (c == U' ')
            lastSpace = current.text.size();
        current.text += c;
        current.width += advance;
    }
    return lines;
}

// A bordered field fills its box white and outlines it with a one-pixel black
// line just inside the box. Unrotated boxes snap to whole pixels, as the
// player draws them.
void drawFieldBox(cairo_t* cr, const Rect& b, const cairo_matrix_t& deviceFromField, const ColorTransform& transform,
    DrawMode mode)
{
    CairoStateGuard guard(cr);
    bool axisAligned = deviceFromField.xy == 0 && deviceFromField.yx == 0;
    if (axisAligned) {
        double x0 = b.xMin, y0 = b.yMin, x1 = b.xMax, y1 = b.yMax;
        cairo_matrix_transform_point(&deviceFromField, &x0, &y0);
        cairo_matrix_transform_point(&deviceFromField, &x1, &y1);
        double left = std::round(std::min(x0, x1)), right = std::round(std::max(x0, x1));
        double top = std::round(std::min(y0, y1)), bottom = std::round(std::max(y0, y1));
        cairo_identity_matrix(cr);
        cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
        // The outline's right and bottom sides fall on the pixels at the
        // box's far edges, so it covers one pixel more than the box.
        cairo_rectangle(cr, left, top, right - left + 1, bottom - top + 1);
        setColorSource(cr, Rgba { 255, 255, 255, 255 }, transform, mode);
        cairo_fill(cr);
        cairo_rectangle(cr, left + 0.5, top + 0.5, right - left, bottom - top);
    } else {
        cairo_set_matrix(cr, &deviceFromField);
        cairo_rectangle(cr, b.xMin, b.yMin, b.width(), b.height());
        setColorSource(cr, Rgba { 255, 255, 255, 255 }, transform, mode);
        cairo_fill_preserve(cr);
        cairo_identity_matrix(cr);
    }
    cairo_set_line_width(cr, 1);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_MITER);
    setColorSource(cr, Rgba { 0, 0, 0, 255 }, transform, mode);
    cairo_stroke(cr);
}

bool needsCjkFont(const std::u32string& text)
{
    return std::any_of(text.begin(), text.end(), [](char32_t c) { return c >= 0x2e80; });
}

}

const ShapeGeometry* GlyphCache::glyph(const Font& font, std::size_t index)
{
    if (index >= font.glyphs.size())
        return nullptr;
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
        cairo_new_path(cr);
        double x = record.x;
        for (const GlyphEntry& entry : record.glyphs) {
            if (const ShapeGeometry* geometry = glyphs.glyph(*font, entry.index)) {
                cairo_matrix_t m = deviceFromText;
                cairo_matrix_translate(&m, x, record.y);
                cairo_matrix_scale(&m, scale, scale);
                if (isInvertible(m)) {
                    cairo_set_matrix(cr, &m);
                    appendGlyph(cr, *geometry);
                }
            }
            x += entry.advance;
        }
        cairo_identity_matrix(cr);
        setColorSource(cr, record.color, transform, context.mode);
        cairo_fill(cr);
    }
}

std::string plainTextFromHtml(const std::string& html)
{
    std::string out;
    for (std::size_t i = 0; i < html.size();) {
        char c = html[i];
        if (c == '<') {
            std::size_t end = html.find('>', i);
            if (end == std::string::npos)
                break;
            std::string tag = html.substr(i + 1, end - i - 1);
            for (char& t : tag)
                t = char(std::tolower(static_cast<unsigned char>(t)));
            if (tag.rfind("br", 0) == 0 || tag == "/p" || tag.rfind("/li", 0) == 0)
                out += '\n';
            i = end + 1;
            continue;
        }
        if (c == '&') {
            static const std::pair<const char*, const char*> entities[] = { { "&amp;", "&" }, { "&lt;", "<" },
                { "&gt;", ">" }, { "&quot;", "\"" }, { "&apos;", "'" }, { "&nbsp;", "\xc2\xa0" } };
            bool matched = false;
            for (const auto& [name, value] : entities) {
                if (html.compare(i, std::strlen(name), name) == 0) {
                    out += value;
                    i += std::strlen(name);
                    matched = true;
                    break;
                }
            }
            if (matched)
                continue;
        }
        out += c;
        ++i;
    }
    // A trailing paragraph end adds no empty line of its own.
    if (!out.empty() && out.back() == '\n')
        out.pop_back();
    return out;
}

void drawEditText(const EditText& field, const Movie& movie, const cairo_matrix_t& deviceFromField,
    const ColorTransform& transform, DrawContext& context, GlyphCache& glyphs, const std::string* override)
{
    if (!isInvertible(deviceFromField))
        return;
    cairo_t* cr = context.cr;
    CairoStateGuard guard(cr);
    cairo_set_antialias(cr, context.quality == Quality::High ? CAIRO_ANTIALIAS_GRAY : CAIRO_ANTIALIAS_NONE);
    const Rect& b = field.bounds;

    if (field.border)
        drawFieldBox(cr, b, deviceFromField, transform, context.mode);

    std::string raw = override ? *override : field.initialText.value_or(std::string());
    if (field.html)
        raw = plainTextFromHtml(raw);
    std::u32string text = decodeUtf8(raw);
    if (field.password)
        text.assign(text.size(), U'*');
    if (text.empty())
        return;

    // Clip to the field's box, as a field never draws outside it.
    cairo_set_matrix(cr, &deviceFromField);
    cairo_rectangle(cr, b.xMin, b.yMin, b.width(), b.height());
    cairo_clip(cr);

    const double height = field.fontHeight ? field.fontHeight : 240;
    const Font* font = field.fontId ? movie.get<Font>(*field.fontId) : nullptr;
    std::unique_ptr<FieldFont> fieldFont;
    if (font && field.useOutlines && !font->glyphs.empty())
        fieldFont = std::make_unique<EmbeddedFieldFont>(*font, height, glyphs);
    else
        fieldFont = std::make_unique<SystemFieldFont>(cr, systemFamilyFor(font ? font->name : std::string(), needsCjkFont(text)),
            font && font->bold, font && font->italic, height);

    const EditTextLayout layout = field.layout.value_or(EditTextLayout {});
    const double left = b.xMin + kFieldPadding + layout.leftMargin;
    const double right = b.xMax - kFieldPadding - layout.rightMargin;
    const bool wrap = field.wordWrap && field.multiline;
    std::vector<Line> lines = layoutLines(text, *fieldFont, right - left - layout.indent, wrap);
    if (!field.multiline && lines.size() > 1)
        lines.resize(1);

    const double lineHeight = fieldFont->ascent() + fieldFont->descent() + layout.leading;
    double baseline = b.yMin + kFieldPadding + fieldFont->ascent();
    cairo_new_path(cr);
    setColorSource(cr, field.color.value_or(Rgba { 0, 0, 0, 255 }), transform, context.mode);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const Line& line = lines[i];
        double x = left + (i == 0 ? layout.indent : 0);
        if (layout.align == TextAlign::Right)
            x = right - line.width;
        else if (layout.align == TextAlign::Center)
            x = left + (right - left - line.width) / 2;
        for (char32_t c : line.text) {
            fieldFont->draw(cr, deviceFromField, c, x, baseline);
            x += fieldFont->advance(c);
        }
        baseline += lineHeight;
    }
    if (fieldFont->fillsPath()) {
        cairo_identity_matrix(cr);
        cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
        cairo_fill(cr);
    }
}

}
