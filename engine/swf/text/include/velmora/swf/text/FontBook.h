#pragma once
// The faces that text fields measure and draw with: the movie's embedded
// fonts by name and style, and device fonts found through fontconfig. The
// device names of the format map to generic families (_sans, _serif,
// _typewriter); other names go to fontconfig as they are, and characters a
// face lacks come from a face for Chinese text (traditional or simplified
// after the locale).

#include <velmora/swf/Movie.h>

#include <cairo.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace velmora::swf::text {

// One installed face, measured at a reference size.
class DeviceFace {
public:
    DeviceFace(const std::string& family, bool bold, bool italic);
    ~DeviceFace();
    DeviceFace(const DeviceFace&) = delete;
    DeviceFace& operator=(const DeviceFace&) = delete;

    const std::string& family() const { return m_family; }
    cairo_font_face_t* cairoFace() const { return m_face; }
    bool hasGlyph(char32_t);
    // Metrics for a 1-unit em.
    double advance(char32_t);
    double ascent() const { return m_ascent; }
    double descent() const { return m_descent; }

private:
    std::string m_family;
    cairo_font_face_t* m_face { nullptr };
    cairo_scaled_font_t* m_scaled { nullptr };
    double m_ascent { 0.8 };
    double m_descent { 0.2 };
    std::map<char32_t, std::pair<bool, double>> m_glyphs;
};

// What draws one character: an embedded glyph or a device face.
struct GlyphSource {
    const Font* font { nullptr };
    std::size_t glyphIndex { 0 };
    DeviceFace* device { nullptr };
};

// A face of the field's choosing: several embedded fonts of one name and
// style (a movie may split a face over font characters), or a device face
// with its fallback.
class FieldFace {
public:
    virtual ~FieldFace() = default;
    // For a 1-unit em.
    virtual double ascent() const = 0;
    virtual double descent() const = 0;
    virtual double advance(char32_t) = 0;
    virtual GlyphSource source(char32_t) = 0;
    virtual bool isEmbedded() const = 0;
};

// EmbeddedOnly: no device faces in place of missing embedded ones.
enum class FontUse : std::uint8_t { Device, Embedded, EmbeddedOnly };

class FontBook {
public:
    explicit FontBook(const Movie* movie = nullptr);
    ~FontBook();
    FontBook(const FontBook&) = delete;
    FontBook& operator=(const FontBook&) = delete;

    const Movie* movie() const { return m_movie; }

    // `preferred` is a field's own font character, chosen first when its
    // name and style match. Embedded use falls back to device faces when
    // the movie has no glyphs of that name.
    FieldFace& face(const std::string& name, bool bold, bool italic, FontUse, const Font* preferred = nullptr);

    // The installed family that a movie's font name draws with.
    static std::string deviceFamily(const std::string& name);
    // The family used for characters the chosen face lacks (Chinese text).
    static const std::string& fallbackFamily();

private:
    DeviceFace& device(const std::string& family, bool bold, bool italic);

    const Movie* m_movie;
    std::map<std::tuple<std::string, bool, bool>, std::unique_ptr<DeviceFace>> m_devices;
    std::map<std::tuple<std::string, bool, bool, int, const Font*>, std::unique_ptr<FieldFace>> m_faces;
};

}
