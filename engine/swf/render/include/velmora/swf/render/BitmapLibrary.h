#pragma once
// The movie's bitmap characters, decoded on first use and kept as cairo
// image surfaces. A bitmap that cannot be decoded is remembered as missing
// (with the reason) and draws nothing.

#include <velmora/swf/Movie.h>
#include <velmora/swf/bitmap/Bitmap.h>
#include <velmora/swf/render/Cairo.h>

#include <memory>
#include <string>
#include <unordered_map>

namespace velmora::swf::render {

class BitmapLibrary {
public:
    explicit BitmapLibrary(const Movie& movie)
        : m_movie(&movie)
    {
    }

    // Borrowed surface, or null when the character is no bitmap or broken.
    cairo_surface_t* surface(CharacterId id);
    // A copy with the colour transform applied to every pixel.
    CairoSurface transformed(CharacterId id, const ColorTransform& transform);
    // Why a bitmap is missing, for diagnostics; empty when it decoded.
    std::string error(CharacterId id) const;

private:
    struct Entry {
        bitmap::Bitmap pixels;
        CairoSurface surface;
        std::string error;
    };
    const Entry& entry(CharacterId id);

    const Movie* m_movie;
    std::unordered_map<CharacterId, std::unique_ptr<Entry>> m_entries;
};

// Decodes a bitmap character of the model.
Result<bitmap::Bitmap> decodeBitmapCharacter(const Movie& movie, const Character& character);

// Applies a colour transform to premultiplied ARGB pixels in place.
void applyColorTransform(uint32_t* pixels, std::size_t count, const ColorTransform& transform);

}
