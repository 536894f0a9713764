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
//
// Decoding a large bitmap takes a while (a few hundred milliseconds for a
// picture of tens of megapixels). A library may therefore be asked to defer
// them: a frame then decodes only small bitmaps where it draws them, leaves
// the others out and lists them in pending(); its owner decodes those
// elsewhere with decodeBitmapCharacter and hands the pixels back through
// adopt(), and the next frame draws them.

#include <velmora/swf/Movie.h>
#include <velmora/swf/bitmap/Bitmap.h>
#include <velmora/swf/render/Cairo.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace velmora::swf::render {

// Where bitmaps that are not decoded yet get decoded.
enum class BitmapDecoding {
    // In the frame that first draws them, whatever they cost.
    InFrame,
    // Small ones in the frame, up to kMaxInFrameDecodeBytes a frame; larger
    // ones (or more) by the library's owner, listed in pending().
    LargeByOwner,
};

class BitmapLibrary {
public:
    static constexpr std::size_t kDefaultMaxBytes = std::size_t(512) << 20;
    // With LargeByOwner: the largest bitmap a frame decodes itself (a
    // megapixel, some milliseconds), and the decoded bytes a frame may take
    // on itself in all.
    static constexpr std::size_t kMaxInFrameBitmapBytes = std::size_t(4) << 20;
    static constexpr std::size_t kMaxInFrameDecodeBytes = std::size_t(16) << 20;

    explicit BitmapLibrary(const Movie& movie, std::size_t maxBytes = kDefaultMaxBytes,
        BitmapDecoding decoding = BitmapDecoding::InFrame)
        : m_movie(&movie)
        , m_maxBytes(maxBytes)
        , m_decoding(decoding)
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

    // With LargeByOwner: the bitmaps that the current frame left out for
    // its owner to decode, in the order it asked for them; only as many as
    // the budget has room for.
    const std::vector<CharacterId>& pending() const { return m_pending; }
    // Takes the owner's decoding of bitmap `id` (or why it failed). Pixels
    // that no longer fit the budget are dropped; the bitmap is then asked
    // for again when a frame has room for it.
    void adopt(CharacterId id, Result<bitmap::Bitmap> decoded);
    // Whether bitmap `id` is decoded (or known to be broken).
    bool holds(CharacterId id) const { return m_entries.contains(id); }

private:
    struct Entry {
        CairoSurface surface; // owns its pixels
        std::string error;
        std::size_t bytes { 0 };
        std::uint64_t lastFrame { 0 };
    };
    Entry* entry(CharacterId id);
    Entry decode(CharacterId id, std::size_t expectedBytes);
    static Entry entryFor(Result<bitmap::Bitmap> decoded);
    Entry* keep(CharacterId id, Entry created);
    bool leaveToOwner(CharacterId id, std::size_t expectedBytes);
    bool makeRoom(std::size_t bytes);

    const Movie* m_movie;
    std::size_t m_maxBytes;
    BitmapDecoding m_decoding;
    std::size_t m_bytesHeld { 0 };
    std::size_t m_decodedInFrame { 0 };
    std::vector<CharacterId> m_pending;
    std::size_t m_pendingBytes { 0 };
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
