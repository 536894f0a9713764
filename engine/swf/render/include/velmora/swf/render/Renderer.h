#pragma once
// Draws a player's current frame with cairo.
//
// The renderer keeps caches (shape outlines, decoded bitmaps, glyphs, video
// decoders) for the movie it last drew; keep one Renderer per player and
// call reset() when the player is replaced.

#include <velmora/swf/Player.h>
#include <velmora/swf/render/Cairo.h>
#include <velmora/swf/render/Paint.h>

#include <cstddef>
#include <memory>
#include <vector>

namespace velmora::swf::render {

// What one frame's drawing may cost, whatever the movie asks for. A frame
// that reaches a limit is drawn as far as it got (or without the layers it
// could not have) and the next frame starts afresh.
struct RenderLimits {
    // Characters drawn per frame: display objects, sprites drawn from their
    // definitions, button states and the clips of masks all count.
    std::size_t maxObjectsPerFrame { 100000 };
    // Offscreen layers open at once (masks, blend modes, filters). Masked
    // content beyond this is not drawn; a blend or filter draws plainly.
    int maxLayerNesting { 16 };
    // Pixels of the offscreen layers open at once, in bytes.
    std::size_t maxLayerBytes { std::size_t(256) << 20 };
    // Decoded bitmaps kept between frames, in bytes (see BitmapLibrary).
    std::size_t maxBitmapBytes { std::size_t(512) << 20 };
};

struct RenderOptions {
    Quality quality { Quality::High };
    // Paint the movie's background colour over the whole target first.
    bool paintBackground { true };
    // Where bitmaps get decoded: a window that must stay responsive leaves
    // the large ones to another thread (see BitmapLibrary).
    BitmapDecoding bitmapDecoding { BitmapDecoding::InFrame };
    RenderLimits limits {};
};

// What drawing one frame came to.
struct FrameReport {
    std::size_t objectsDrawn { 0 };
    // Decoded bitmap pixels held after the frame.
    std::size_t bitmapBytes { 0 };
    // A limit cut the frame short: objects, layers or bitmaps were left out.
    bool cutShort { false };
};

class Renderer {
public:
    explicit Renderer(RenderOptions options = {});
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    void setOptions(const RenderOptions& options) { m_options = options; }

    // `stageToDevice` maps stage twips to the target's pixels (for a window,
    // the letterboxing scale and offset). The target's clip is respected.
    FrameReport render(const Player& player, cairo_t* cr, const Matrix& stageToDevice);

    // Forgets all caches (another movie is coming).
    void reset();

    // With BitmapDecoding::LargeByOwner: the bitmaps the last frame left
    // out for the caller to decode, and the way back for their pixels (or
    // why they failed), taken for the movie the renderer draws.
    std::vector<CharacterId> pendingBitmaps() const;
    void adoptBitmap(const Movie& movie, CharacterId id, Result<bitmap::Bitmap> decoded);
    bool holdsBitmap(CharacterId id) const;

    // The caches; defined in the implementation.
    struct State;

private:
    RenderOptions m_options;
    std::unique_ptr<State> m_state;
};

// One-off drawing without keeping caches.
FrameReport renderFrame(const Player& player, cairo_t* cr, const Matrix& stageToDevice, RenderOptions options = {});

// The matrix that shows the whole stage in a width x height image, scaled
// without distortion and centred ("show all").
Matrix fitStage(const Rect& stage, int width, int height);

// Renders the current frame into a new ARGB32 image; a size of 0 uses the
// stage size in pixels. Sizes are capped to keep memory bounded; null when
// the surface cannot be made.
// `report`, when given, hears what the frame came to.
CairoSurface renderToImage(Renderer& renderer, const Player& player, int width = 0, int height = 0,
    FrameReport* report = nullptr);

constexpr int kMaxImageDimension = 8192;

}
