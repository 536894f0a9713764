#include <velmora/swf/render/TextDrawer.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <optional>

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

// Glyphs from the movie's fonts. A movie may split one face over several
// font characters (each with the glyphs one field needed), so a character
// missing from the first font is looked up in the others given.
class EmbeddedFieldFont final : public FieldFont {
public:
    EmbeddedFieldFont(std::vector<const Font*> fonts, double height, GlyphCache& cache)
        : m_fonts(std::move(fonts))
        , m_height(height)
        , m_cache(cache)
    {
        for (const Font* font : m_fonts) {
            for (std::size_t i = 0; i < font->glyphs.size(); ++i)
                m_codes.emplace(font->glyphs[i].code, std::make_pair(font, i));
        }
    }
    double ascent() const override { return metric(m_fonts.front()->ascent, 0.8); }
    double descent() const override { return metric(m_fonts.front()->descent, 0.2); }
    double advance(char32_t c) override
    {
        auto it = m_codes.find(c);
        if (it == m_codes.end())
            return 0;
        const Font& font = *it->second.first;
        const Glyph& glyph = font.glyphs[it->second.second];
        if (font.hasLayout)
            return glyph.advance * scale(font);
        return glyph.bounds ? glyph.bounds->xMax * scale(font) : 0.5 * m_height;
    }
    void draw(cairo_t* cr, const cairo_matrix_t& deviceFromField, char32_t c, double x, double y) override
    {
        auto it = m_codes.find(c);
        if (it == m_codes.end())
            return;
        const Font& font = *it->second.first;
        const ShapeGeometry* geometry = m_cache.glyph(font, it->second.second);
        if (!geometry)
            return;
        cairo_matrix_t m = deviceFromField;
        cairo_matrix_translate(&m, x, y);
        cairo_matrix_scale(&m, scale(font), scale(font));
        if (!isInvertible(m))
            return;
        cairo_set_matrix(cr, &m);
        appendGlyph(cr, *geometry);
    }
    bool fillsPath() const override { return true; }

private:
    double scale(const Font& font) const { return m_height / double(font.emSquare ? font.emSquare : 1024); }
    double metric(int value, double fallback) const
    {
        const Font& font = *m_fonts.front();
        return font.hasLayout ? value * scale(font) : fallback * m_height;
    }

    std::vector<const Font*> m_fonts;
    double m_height;
    GlyphCache& m_cache;
    std::map<char32_t, std::pair<const Font*, std::size_t>> m_codes;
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
        , m_face(cairo_toy_font_face_create(family.c_str(), italic ? CAIRO_FONT_SLANT_ITALIC : CAIRO_FONT_SLANT_NORMAL,
              bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL))
        , m_height(height)
    {
        select();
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
        select();
        std::string utf8 = encodeUtf8(c);
        cairo_text_extents_t extents;
        cairo_text_extents(m_cr, utf8.c_str(), &extents);
        m_advances.emplace(c, extents.x_advance);
        return extents.x_advance;
    }
    void draw(cairo_t* cr, const cairo_matrix_t& deviceFromField, char32_t c, double x, double y) override
    {
        cairo_set_matrix(cr, &deviceFromField);
        select();
        cairo_move_to(cr, x, y);
        std::string utf8 = encodeUtf8(c);
        cairo_show_text(cr, utf8.c_str());
    }
    bool fillsPath() const override { return false; }

private:
    void select()
    {
        cairo_set_font_face(m_cr, m_face.get());
        cairo_set_font_size(m_cr, m_height);
    }

    cairo_t* m_cr;
    CairoFontFace m_face;
    double m_height;
    double m_ascent { 0 };
    double m_descent { 0 };
    std::map<char32_t, double> m_advances;
};

// A stretch of text in one style, as a field's HTML describes it.
struct TextStyle {
    std::string face;
    bool bold { false };
    bool italic { false };
    double size { 240 }; // twips
    Rgba color;
};

struct StyledChar {
    char32_t c;
    std::size_t style; // index into the styles
};

std::string attributeValue(const std::string& tag, const std::string& name)
{
    std::string lower;
    for (char ch : tag)
        lower += char(std::tolower(static_cast<unsigned char>(ch)));
    std::size_t at = lower.find(name + "=");
    if (at == std::string::npos || (at > 0 && std::isalnum(static_cast<unsigned char>(lower[at - 1]))))
        return {};
    std::size_t start = at + name.size() + 1;
    if (start >= tag.size())
        return {};
    char quote = tag[start];
    if (quote == '"' || quote == '\'') {
        std::size_t end = tag.find(quote, start + 1);
        return tag.substr(start + 1, end == std::string::npos ? std::string::npos : end - start - 1);
    }
    std::size_t end = tag.find_first_of(" \t>", start);
    return tag.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

std::optional<Rgba> parseHtmlColor(const std::string& text)
{
    if (text.size() != 7 || text[0] != '#')
        return std::nullopt;
    char* end = nullptr;
    unsigned long v = std::strtoul(text.c_str() + 1, &end, 16);
    if (*end != '\0')
        return std::nullopt;
    return Rgba { uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v), 255 };
}

// Splits a field's HTML into styled characters: <font face size color>,
// <b>, <i>, <br>, <p> and the common entities. Unknown tags are dropped.
std::vector<StyledChar> parseHtml(const std::string& html, const TextStyle& base, std::vector<TextStyle>& styles)
{
    std::vector<StyledChar> out;
    std::vector<TextStyle> stack { base };
    styles.push_back(base);
    auto current = [&] { return styles.size() - 1; };
    auto push = [&](TextStyle style) {
        stack.push_back(style);
        styles.push_back(std::move(style));
    };
    auto pop = [&] {
        if (stack.size() > 1)
            stack.pop_back();
        styles.push_back(stack.back());
    };
    const std::size_t kMaxDepth = 256;
    for (std::size_t i = 0; i < html.size();) {
        if (html[i] == '<') {
            std::size_t end = html.find('>', i);
            if (end == std::string::npos)
                break;
            std::string tag = html.substr(i + 1, end - i - 1);
            i = end + 1;
            std::string name;
            for (char ch : tag) {
                if (ch == ' ' || (ch == '/' && !name.empty()))
                    break;
                name += char(std::tolower(static_cast<unsigned char>(ch)));
            }
            if (name == "br" || name == "sbr") {
                out.push_back({ U'\n', current() });
            } else if (name == "/p" || name == "/li") {
                if (!out.empty() && out.back().c != U'\n')
                    out.push_back({ U'\n', current() });
                pop();
            } else if (name == "/font" || name == "/b" || name == "/i" || name == "/u" || name == "/a" || name == "/li"
                || name == "/textformat") {
                pop();
            } else if (stack.size() < kMaxDepth
                && (name == "font" || name == "b" || name == "i" || name == "u" || name == "a" || name == "p"
                    || name == "li" || name == "textformat")) {
                TextStyle style = stack.back();
                if (name == "b")
                    style.bold = true;
                if (name == "i")
                    style.italic = true;
                if (name == "font") {
                    std::string face = attributeValue(tag, "face");
                    if (!face.empty())
                        style.face = face;
                    std::string size = attributeValue(tag, "size");
                    if (!size.empty()) {
                        double points = std::atof(size.c_str());
                        if (size[0] == '+' || size[0] == '-')
                            style.size += points * 20;
                        else if (points > 0)
                            style.size = points * 20;
                        style.size = std::clamp(style.size, 20.0, 2000.0 * 20);
                    }
                    if (auto color = parseHtmlColor(attributeValue(tag, "color")))
                        style.color = *color;
                }
                push(std::move(style));
            }
            continue;
        }
        std::size_t next = html.find_first_of("<", i);
        std::string chunk = html.substr(i, next == std::string::npos ? std::string::npos : next - i);
        i = next == std::string::npos ? html.size() : next;
        for (char32_t c : decodeUtf8(plainTextFromHtml(chunk)))
            out.push_back({ c, current() });
    }
    while (!out.empty() && out.back().c == U'\n')
        out.pop_back();
    return out;
}

struct Line {
    std::vector<StyledChar> chars;
    double width { 0 };
};

// Breaks at newlines and, when wrapping, at the last space that keeps the
// line within maxWidth (a word longer than the line breaks where it must).
std::vector<Line> layoutLines(const std::vector<StyledChar>& text, const std::function<double(const StyledChar&)>& advance,
    double maxWidth, bool wrap)
{
    std::vector<Line> lines(1);
    auto measure = [&](Line& line) {
        line.width = 0;
        for (const StyledChar& k : line.chars)
            line.width += advance(k);
    };
    for (const StyledChar& sc : text) {
        if (sc.c == U'\n' || sc.c == U'\r') {
            lines.emplace_back();
            continue;
        }
        Line& line = lines.back();
        double width = advance(sc);
        if (wrap && line.width + width > maxWidth && !line.chars.empty() && sc.c != U' ') {
            Line next;
            auto space = std::find_if(line.chars.rbegin(), line.chars.rend(), [](const StyledChar& k) { return k.c == U' '; });
            if (space != line.chars.rend()) {
                auto cut = space.base(); // just after the space
                next.chars.assign(cut, line.chars.end());
                line.chars.erase(cut - 1, line.chars.end());
            }
            measure(line);
            measure(next);
            lines.push_back(std::move(next));
        }
        lines.back().chars.push_back(sc);
        lines.back().width += width;
    }
    return lines;
}

bool needsCjkFont(const std::vector<StyledChar>& text)
{
    return std::any_of(text.begin(), text.end(), [](const StyledChar& c) { return c.c >= 0x2e80; });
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
    const Font* defaultFont = field.fontId ? movie.get<Font>(*field.fontId) : nullptr;
    TextStyle base;
    base.face = defaultFont ? defaultFont->name : std::string();
    // HTML text takes its weight and slant from its tags alone.
    base.bold = !field.html && defaultFont && defaultFont->bold;
    base.italic = !field.html && defaultFont && defaultFont->italic;
    base.size = field.fontHeight ? field.fontHeight : 240;
    base.color = field.color.value_or(Rgba { 0, 0, 0, 255 });
    std::vector<TextStyle> styles;
    std::vector<StyledChar> text;
    if (field.html) {
        text = parseHtml(raw, base, styles);
    } else {
        styles.push_back(base);
        for (char32_t c : decodeUtf8(raw))
            text.push_back({ c, 0 });
    }
    if (field.password) {
        for (StyledChar& c : text)
            c.c = U'*';
    }
    if (text.empty())
        return;

    // Clip to the field's box, as a field never draws outside it.
    cairo_set_matrix(cr, &deviceFromField);
    cairo_rectangle(cr, b.xMin, b.yMin, b.width(), b.height());
    cairo_clip(cr);

    // One measuring and drawing font per style: the movie's font of that
    // name and weight when the field draws embedded outlines, else a system
    // face.
    const bool cjk = needsCjkFont(text);
    std::vector<std::unique_ptr<FieldFont>> fonts;
    for (const TextStyle& style : styles) {
        std::vector<const Font*> embedded;
        if (field.useOutlines) {
            // The field's own font first when it is the style's face.
            if (defaultFont && !defaultFont->glyphs.empty() && defaultFont->name == style.face
                && defaultFont->bold == style.bold && defaultFont->italic == style.italic)
                embedded.push_back(defaultFont);
            for (const auto& [id, character] : movie.characters) {
                const auto* f = std::get_if<Font>(&character);
                if (f && f != defaultFont && !f->glyphs.empty() && f->name == style.face && f->bold == style.bold
                    && f->italic == style.italic)
                    embedded.push_back(f);
            }
            if (embedded.empty() && defaultFont && !defaultFont->glyphs.empty())
                embedded.push_back(defaultFont);
        }
        if (!embedded.empty())
            fonts.push_back(std::make_unique<EmbeddedFieldFont>(std::move(embedded), style.size, glyphs));
        else
            fonts.push_back(std::make_unique<SystemFieldFont>(cr, systemFamilyFor(style.face, cjk), style.bold, style.italic, style.size));
    }
    auto advance = [&](const StyledChar& c) { return fonts[c.style]->advance(c.c); };

    const EditTextLayout layout = field.layout.value_or(EditTextLayout {});
    const double left = b.xMin + kFieldPadding + layout.leftMargin;
    const double right = b.xMax - kFieldPadding - layout.rightMargin;
    const bool wrap = field.wordWrap && field.multiline;
    std::vector<Line> lines = layoutLines(text, advance, right - left - layout.indent, wrap);
    if (!field.multiline && lines.size() > 1)
        lines.resize(1);

    double top = b.yMin + kFieldPadding;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const Line& line = lines[i];
        // A line is as tall as its tallest style; an empty line takes the
        // style of the text before it.
        double ascent = 0, descent = 0;
        for (const StyledChar& c : line.chars) {
            ascent = std::max(ascent, fonts[c.style]->ascent());
            descent = std::max(descent, fonts[c.style]->descent());
        }
        if (line.chars.empty()) {
            ascent = fonts.front()->ascent();
            descent = fonts.front()->descent();
        }
        double baseline = top + ascent;
        double x = left + (i == 0 ? layout.indent : 0);
        if (layout.align == TextAlign::Right)
            x = right - line.width;
        else if (layout.align == TextAlign::Center)
            x = left + (right - left - line.width) / 2;
        for (const StyledChar& c : line.chars) {
            FieldFont& font = *fonts[c.style];
            cairo_new_path(cr);
            setColorSource(cr, styles[c.style].color, transform, context.mode);
            font.draw(cr, deviceFromField, c.c, x, baseline);
            if (font.fillsPath()) {
                cairo_identity_matrix(cr);
                cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
                cairo_fill(cr);
            }
            x += font.advance(c.c);
        }
        top = baseline + descent + layout.leading;
    }
}

}
