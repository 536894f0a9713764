#pragma once
// Draws a player's current frame with cairo.
//
// The renderer keeps caches (shape outlines, decoded bitmaps, glyphs, video
// decoders) for the movie it last drew; keep one Renderer per player and
// call reset() when the player is replaced.

#include <velmora/swf/Player.h>
#include <velmora/swf/render/Cairo.h>
#include <velmora/swf/render/Paint.h>

#include <memory>

namespace velmora::swf::render {

struct RenderOptions {
    Quality quality { Quality::High };
    // Paint the movie's background colour over the whole target first.
    bool paintBackground { true };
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
    void render(const Player& player, cairo_t* cr, const Matrix& stageToDevice);

    // Forgets all caches (another movie is coming).
    void reset();

    // The caches; defined in the implementation.
    struct State;

private:
    RenderOptions m_options;
    std::unique_ptr<State> m_state;
};

// One-off drawing without keeping caches.
void renderFrame(const Player& player, cairo_t* cr, const Matrix& stageToDevice, RenderOptions options = {});

// The matrix that shows the whole stage in a width x height image, scaled
// without distortion and centred ("show all").
Matrix fitStage(const Rect& stage, int width, int height);

// Renders the current frame into a new ARGB32 image; a size of 0 uses the
// stage size in pixels. Sizes are capped to keep memory bounded; null when
// the surface cannot be made.
CairoSurface renderToImage(Renderer& renderer, const Player& player, int width = 0, int height = 0);

constexpr int kMaxImageDimension = 8192;

}
