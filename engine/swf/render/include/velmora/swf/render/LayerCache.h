#pragma once
// Pictures of filtered and cached-as-bitmap objects kept from frame to
// frame. An object whose content, transform (but for whole-pixel moves),
// colour transform and filters are as they were when its picture was made
// is only composited again; anything else makes a new picture. Pictures not
// drawn in a frame are dropped, and all of them together stay within a
// memory budget.

#include <velmora/swf/Movie.h>
#include <velmora/swf/TimelineInstance.h>
#include <velmora/swf/render/Cairo.h>
#include <velmora/swf/render/ObjectLayer.h>

#include <cstdint>
#include <optional>
#include <unordered_map>
#include <vector>

namespace velmora::swf::render {

// What an object will draw, as a 64-bit digest: its character and, for a
// sprite, everything placed in it, recursively, and the pixels that a
// script shows in it (by their revision). Empty when the object holds
// something whose picture changes without its display list showing it
// (text fields, video), which is then never cached.
std::optional<std::uint64_t> contentSignature(const Movie& movie, CharacterId id, std::uint16_t ratio,
    const TimelineInstance* sprite, const ShownBitmap& shown = {});

// A digest of how an object is drawn into its own picture: its content, the
// device matrix but for whole-pixel translation, the colour transform, the
// filters and the scale they are drawn at.
std::uint64_t layerSignature(std::uint64_t content, const cairo_matrix_t& device, const ColorTransform& cx,
    const std::vector<Filter>& filters, double pixelScale);

class LayerCache {
public:
    static constexpr std::size_t kBudgetBytes = std::size_t(96) << 20;

    struct Picture {
        cairo_surface_t* surface;
        PixelRect area; // where it goes now
    };

    struct Lookup {
        // The kept picture, moved to the object's translation now.
        std::optional<Picture> picture;
        // Whether a new picture is worth keeping: not while the object
        // changes from frame to frame, which would only churn memory.
        bool keep { false };
    };

    // Looks up the picture of object `instanceId` made with `signature`, and
    // notes that the object is drawn in this frame.
    Lookup find(std::uint64_t instanceId, std::uint64_t signature, const cairo_matrix_t& device);
    // Keeps a picture that covered `area` when the object's matrix was
    // `device`, after a lookup that said to. Pictures beyond the budget are
    // not kept.
    void store(std::uint64_t instanceId, std::uint64_t signature, const cairo_matrix_t& device, CairoSurface surface,
        const PixelRect& area);
    // Drops the pictures that the frame that ends did not draw.
    void endFrame();
    void clear();

    std::size_t bytes() const { return m_bytes; }
    std::size_t size() const { return m_entries.size(); }

private:
    struct Entry {
        std::uint64_t signature { 0 };
        CairoSurface surface;
        PixelRect area;
        std::int64_t pixelX { 0 }, pixelY { 0 };
        std::uint64_t usedInFrame { 0 };
        std::size_t bytes { 0 };
    };

    std::unordered_map<std::uint64_t, Entry> m_entries;
    std::uint64_t m_frame { 1 };
    std::size_t m_bytes { 0 };
};

}
