#pragma once
// The movie's bitmap characters, decoded on first use and kept as cairo
// image surfaces. A bitmap that cannot be decoded is remembered as missing
// (with the reason) and draws nothing.
//
// Decoded pixels are charged against one byte budget. A bitmap that does not
// fit is made room for by dropping the bitmaps that the current frame has not
// used, least recently used first (they decode again when next drawn); when
// even that is not enough it is left out of the frame. A bitmap larger than
// the whole budget never draws.

#include <velmora/swf/Movie.h>
#include <velmora/swf/bitmap/Bitmap.h>
#include <velmora/swf/render/Cairo.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>

namespace velmora::swf::render {

class BitmapLibrary {
public:
    static constexpr std::size_t kDefaultMaxBytes = std::size_t(512) << 20;

    explicit BitmapLibrary(const Movie& movie, std::size_t maxBytes = kDefaultMaxBytes)
        : m_movie(&movie)
        , m_maxBytes(maxBytes)
    {
    }

    // A new frame begins: what the frames before used may now be dropped.
    void beginFrame();

    // Borrowed surface, or null when the character is no bitmap, broken or
    // left out for its size. A pattern made from it keeps its pixels alive.
    cairo_surface_t* surface(CharacterId id);
    // A copy with the colour transform applied to every pixel.
    CairoSurface transformed(CharacterId id, const ColorTransform& transform);
    // Why a bitmap is missing, for diagnostics; empty when it decoded.
    std::string error(CharacterId id) const;

    // Whether `surface` may be drawn smoothed in this frame. Smoothing costs
    // in proportion to the bitmap's own pixels, whatever size it shows at, so
    // a frame smooths only so many; past that bitmaps draw with the nearest
    // pixel, at a cost that follows the target's size.
    bool chargeSmoothing(cairo_surface_t* surface);
    static constexpr std::size_t kMaxSmoothedPixelsPerFrame = bitmap::kMaxPixels;

    // Pixels held now, in bytes.
    std::size_t bytesHeld() const { return m_bytesHeld; }
    // Bitmaps left out of the current frame for the budget.
    std::size_t leftOutThisFrame() const { return m_leftOut; }

private:
    struct Entry {
        CairoSurface surface; // owns its pixels
        std::string error;
        std::size_t bytes { 0 };
        std::uint64_t lastFrame { 0 };
    };
    Entry* entry(CharacterId id);
    Entry decode(CharacterId id, std::size_t expectedBytes);
    bool makeRoom(std::size_t bytes);

    const Movie* m_movie;
    std::size_t m_maxBytes;
    std::size_t m_bytesHeld { 0 };
    std::uint64_t m_frame { 1 };
    std::size_t m_leftOut { 0 };
    std::size_t m_smoothedPixels { 0 };
    std::unordered_map<CharacterId, Entry> m_entries;
};

// Decodes a bitmap character of the model.
Result<bitmap::Bitmap> decodeBitmapCharacter(const Movie& movie, const Character& character);

// The bytes that a bitmap character will take decoded, from the sizes that
// it declares; 0 when they cannot be read without decoding.
std::size_t declaredBitmapBytes(const Movie& movie, const Character& character);

// Wraps decoded pixels as an image surface that owns them; null when cairo
// refuses.
CairoSurface surfaceOwning(bitmap::Bitmap pixels);

// Applies a colour transform to premultiplied ARGB pixels in place.
void applyColorTransform(uint32_t* pixels, std::size_t count, const ColorTransform& transform);

}
