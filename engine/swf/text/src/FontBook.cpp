#include <velmora/swf/text/FontBook.h>
#include <velmora/swf/text/Utf8.h>

#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cctype>
#include <clocale>
#include <cstdlib>
#include <mutex>

namespace velmora::swf::text {

namespace {

// Device faces are measured at this em and scaled linearly: unhinted
// metrics at a size FreeType represents exactly.
constexpr double kReferenceEm = 1024;

// Works byte by byte. The cast is needed because std::tolower is undefined for negative char
// values, which UTF-8 bytes can be.
std::string lower(std::string_view s)
{
    std::string out(s);
    for (char& c : out)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// The family fontconfig picks for a pattern, or "" when it finds nothing.
std::string matchFamily(const std::string& pattern)
{
    // Shared by every FontBook in the process, so these fontconfig calls run one at a time.
    static std::mutex lock;
    std::lock_guard guard(lock);
    FcPattern* p = FcNameParse(reinterpret_cast<const FcChar8*>(pattern.c_str()));
    if (!p)
        return {};
    // Both substitutions have to run before FcFontMatch, which expects a completed pattern. The
    // match is the closest installed font, not necessarily the one asked for.
    FcConfigSubstitute(nullptr, p, FcMatchPattern);
    FcDefaultSubstitute(p);
    FcResult result;
    FcPattern* match = FcFontMatch(nullptr, p, &result);
    std::string family;
    FcChar8* name = nullptr;
    if (match && FcPatternGetString(match, FC_FAMILY, 0, &name) == FcResultMatch && name)
        family = reinterpret_cast<const char*>(name);
    // The name points into the match, so it had to be copied into family before this.
    if (match)
        FcPatternDestroy(match);
    FcPatternDestroy(p);
    return family;
}

class EmbeddedFace final : public FieldFace {
public:
    explicit EmbeddedFace(std::vector<const Font*> fonts)
        : m_fonts(std::move(fonts))
    {
        for (const Font* font : m_fonts)
            for (std::size_t i = 0; i < font->glyphs.size(); ++i)
                m_codes.emplace(font->glyphs[i].code, std::make_pair(font, i));
    }
    double ascent() const override { return m_fonts.empty() ? 0.8 : metric(m_fonts.front()->ascent, 0.8); }
    double descent() const override { return m_fonts.empty() ? 0.2 : metric(m_fonts.front()->descent, 0.2); }
    double advance(char32_t c) override
    {
        auto it = m_codes.find(c);
        if (it == m_codes.end())
            return 0;
        const Font& font = *it->second.first;
        const Glyph& glyph = font.glyphs[it->second.second];
        if (font.hasLayout)
            return glyph.advance / em(font);
        return glyph.bounds ? glyph.bounds->xMax / em(font) : 0.5;
    }
    GlyphSource source(char32_t c) override
    {
        auto it = m_codes.find(c);
        if (it == m_codes.end())
            return {};
        return GlyphSource { it->second.first, it->second.second, nullptr };
    }
    bool isEmbedded() const override { return true; }

private:
    // A font with an em of zero is measured on 1024, which also avoids a division by zero.
    static double em(const Font& font) { return font.emSquare ? font.emSquare : 1024.0; }
    double metric(int value, double fallback) const
    {
        const Font& font = *m_fonts.front();
        return font.hasLayout ? value / em(font) : fallback;
    }

    std::vector<const Font*> m_fonts;
    std::map<char32_t, std::pair<const Font*, std::size_t>> m_codes;
};

class DeviceFieldFace final : public FieldFace {
public:
    DeviceFieldFace(DeviceFace& primary, DeviceFace& fallback)
        : m_primary(primary)
        , m_fallback(fallback)
    {
    }
    double ascent() const override { return m_primary.ascent(); }
    double descent() const override { return m_primary.descent(); }
    double advance(char32_t c) override { return pick(c).advance(c); }
    GlyphSource source(char32_t c) override { return GlyphSource { nullptr, 0, &pick(c) }; }
    bool isEmbedded() const override { return false; }

private:
    DeviceFace& pick(char32_t c)
    {
        // Code points below 0x2e80 stay with the primary face even if it lacks them. Above that
        // the fallback is used only when it has the glyph and the primary does not, so a character
        // missing from both is measured and drawn by the primary.
        if (c < 0x2e80 || m_primary.hasGlyph(c) || !m_fallback.hasGlyph(c))
            return m_primary;
        return m_fallback;
    }
    DeviceFace& m_primary;
    DeviceFace& m_fallback;
};

}

DeviceFace::DeviceFace(const std::string& family, bool bold, bool italic)
    : m_family(family)
{
    m_face = cairo_toy_font_face_create(family.c_str(), italic ? CAIRO_FONT_SLANT_ITALIC : CAIRO_FONT_SLANT_NORMAL,
        bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
    cairo_matrix_t size, identity;
    cairo_matrix_init_scale(&size, kReferenceEm, kReferenceEm);
    cairo_matrix_init_identity(&identity);
    cairo_font_options_t* options = cairo_font_options_create();
    // Hinting would round metrics to whole pixels at the reference size; with it off they scale
    // evenly to any size.
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
    m_scaled = cairo_scaled_font_create(m_face, &size, &identity, options);
    cairo_font_options_destroy(options);
    if (cairo_scaled_font_status(m_scaled) == CAIRO_STATUS_SUCCESS) {
        cairo_font_extents_t extents;
        cairo_scaled_font_extents(m_scaled, &extents);
        m_ascent = extents.ascent / kReferenceEm;
        m_descent = extents.descent / kReferenceEm;
    }
}

DeviceFace::~DeviceFace()
{
    cairo_scaled_font_destroy(m_scaled);
    cairo_font_face_destroy(m_face);
}

bool DeviceFace::hasGlyph(char32_t c)
{
    // Called for its side effect: it fills the m_glyphs entry that is read next.
    advance(c);
    return m_glyphs[c].first;
}

double DeviceFace::advance(char32_t c)
{
    auto it = m_glyphs.find(c);
    if (it != m_glyphs.end())
        return it->second.second;
    std::string utf8;
    appendUtf8(utf8, c);
    cairo_glyph_t* glyphs = nullptr;
    int count = 0;
    bool found = false;
    double advance = 0;
    if (cairo_scaled_font_text_to_glyphs(m_scaled, 0, 0, utf8.data(), int(utf8.size()), &glyphs, &count, nullptr,
            nullptr, nullptr)
        == CAIRO_STATUS_SUCCESS) {
        if (count > 0) {
            // Glyph index 0 is the font's missing-glyph shape. Its width is still returned, but
            // hasGlyph() reports false.
            found = glyphs[0].index != 0;
            cairo_text_extents_t extents;
            cairo_scaled_font_glyph_extents(m_scaled, glyphs, count, &extents);
            advance = extents.x_advance / kReferenceEm;
        }
        // Cairo allocated the array, because glyphs was passed in as null.
        cairo_glyph_free(glyphs);
    }
    // Failures are cached too, as not found with zero advance, so a character is looked up once
    // per face.
    m_glyphs.emplace(c, std::make_pair(found, advance));
    return advance;
}

FontBook::FontBook(const Movie* movie)
    : m_movie(movie)
{
}

FontBook::~FontBook() = default;

// Maps a font name to an installed family, trying the generic names, then an exact match, then
// keywords in the name. The cache is static, so all books share it under the lock.
std::string FontBook::deviceFamily(const std::string& name)
{
    static std::mutex lock;
    static std::map<std::string, std::string> known;
    std::lock_guard guard(lock);
    auto it = known.find(name);
    if (it != known.end())
        return it->second;
    std::string l = lower(name);
    std::string family;
    if (l == "_sans")
        family = "DejaVu Sans";
    else if (l == "_serif")
        family = "DejaVu Serif";
    else if (l == "_typewriter")
        family = "DejaVu Sans Mono";
    // These characters have a meaning in fontconfig patterns, so a name containing them would be
    // read as more than a family.
    if (family.empty() && !l.empty() && l.find_first_of(":,=\\") == std::string::npos) {
        // An installed face of that very name.
        std::string matched = matchFamily(name);
        // Fontconfig answers with a substitute when the name is not installed. Comparing the names
        // rejects it, so that the keywords below choose instead.
        if (lower(matched) == l)
            family = matched;
    }
    if (family.empty()) {
        // The movie's face is not installed: a generic family of its kind.
        if (l.find("times") != std::string::npos || l.rfind("serif", 0) == 0 || l.find("georgia") != std::string::npos)
            family = "DejaVu Serif";
        else if (l.find("courier") != std::string::npos || l.find("mono") != std::string::npos)
            family = "DejaVu Sans Mono";
        else
            family = "DejaVu Sans";
    }
    // Caps the memory used by names from movies. Later names still resolve, only without being
    // remembered.
    if (known.size() < 4096)
        known.emplace(name, family);
    return family;
}

const std::string& FontBook::fallbackFamily()
{
    // Worked out once per process, so a later change of the environment has no effect. An empty
    // variable counts as unset. "ja_JP.UTF-8" gives "ja", while a locale not listed, such as
    // "en_US", keeps "zh-tw".
    static const std::string family = [] {
        const char* locale = std::getenv("LC_ALL");
        if (!locale || !*locale)
            locale = std::getenv("LC_CTYPE");
        if (!locale || !*locale)
            locale = std::getenv("LANG");
        std::string l = lower(locale ? locale : "");
        std::string lang = "zh-tw";
        if (l.rfind("zh_cn", 0) == 0 || l.rfind("zh_sg", 0) == 0)
            lang = "zh-cn";
        else if (l.rfind("ja", 0) == 0)
            lang = "ja";
        else if (l.rfind("ko", 0) == 0)
            lang = "ko";
        std::string family = matchFamily(":lang=" + lang);
        return family.empty() ? std::string("AR PL UMing TW") : family;
    }();
    return family;
}

DeviceFace& FontBook::device(const std::string& family, bool bold, bool italic)
{
    auto key = std::make_tuple(family, bold, italic);
    auto it = m_devices.find(key);
    if (it == m_devices.end())
        it = m_devices.emplace(key, std::make_unique<DeviceFace>(family, bold, italic)).first;
    // The face is held by pointer, so the reference stays valid as the map grows; DeviceFieldFace
    // relies on this.
    return *it->second;
}

FieldFace& FontBook::face(const std::string& name, bool bold, bool italic, FontUse use, const Font* preferred)
{
    auto key = std::make_tuple(name, bold, italic, int(use), preferred);
    auto it = m_faces.find(key);
    if (it != m_faces.end())
        return *it->second;
    std::vector<const Font*> embedded;
    if (use != FontUse::Device && m_movie) {
        if (preferred && !preferred->glyphs.empty() && preferred->name == name && preferred->bold == bold
            && preferred->italic == italic)
            embedded.push_back(preferred);
        for (const auto& [id, character] : m_movie->characters) {
            const auto* f = std::get_if<Font>(&character);
            if (f && f != preferred && !f->glyphs.empty() && f->name == name && f->bold == bold && f->italic == italic)
                embedded.push_back(f);
        }
        if (embedded.empty() && preferred && !preferred->glyphs.empty())
            embedded.push_back(preferred);
    }
    std::unique_ptr<FieldFace> made;
    if (!embedded.empty() || use == FontUse::EmbeddedOnly)
        made = std::make_unique<EmbeddedFace>(std::move(embedded));
    else
        made = std::make_unique<DeviceFieldFace>(device(deviceFamily(name), bold, italic), device(fallbackFamily(), bold, italic));
    return *m_faces.emplace(key, std::move(made)).first->second;
}

}
