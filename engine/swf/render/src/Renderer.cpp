#include <velmora/swf/render/Renderer.h>

#include <velmora/swf/render/BitmapLibrary.h>
#include <velmora/swf/render/Filters.h>
#include <velmora/swf/render/LayerCache.h>
#include <velmora/swf/render/ObjectLayer.h>
#include <velmora/swf/render/ShapeDrawer.h>
#include <velmora/swf/render/TextDrawer.h>
#include <velmora/swf/render/VideoCache.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <unordered_map>

namespace velmora::swf::render {

namespace {

// Sprites inside sprites inside buttons... deeper than this draws nothing.
// Masks, blends and filters have limits of their own (RenderLimits).
constexpr int kMaxNesting = 64;
// Morph shapes are cached per ratio; a movie that morphs many shapes
// continuously would otherwise grow the cache without end.
constexpr std::size_t kMaxCachedMorphs = 512;
// Shapes that scripts draw, cached by drawing and revision; clips that come
// and go would otherwise leave their entries behind.
constexpr std::size_t kMaxCachedDrawings = 1024;

cairo_matrix_t multiply(const cairo_matrix_t& parent, const Matrix& child)
{
    cairo_matrix_t c = toCairo(child);
    cairo_matrix_t out;
    cairo_matrix_multiply(&out, &c, &parent); // child first, then parent
    return out;
}

cairo_operator_t operatorFor(BlendMode mode)
{
    switch (mode) {
    case BlendMode::Multiply: return CAIRO_OPERATOR_MULTIPLY;
    case BlendMode::Screen: return CAIRO_OPERATOR_SCREEN;
    case BlendMode::Lighten: return CAIRO_OPERATOR_LIGHTEN;
    case BlendMode::Darken: return CAIRO_OPERATOR_DARKEN;
    case BlendMode::Difference: return CAIRO_OPERATOR_DIFFERENCE;
    case BlendMode::Add: return CAIRO_OPERATOR_ADD;
    case BlendMode::Alpha: return CAIRO_OPERATOR_DEST_IN;
    case BlendMode::Erase: return CAIRO_OPERATOR_DEST_OUT;
    case BlendMode::Overlay: return CAIRO_OPERATOR_OVERLAY;
    case BlendMode::HardLight: return CAIRO_OPERATOR_HARD_LIGHT;
    default: return CAIRO_OPERATOR_OVER;
    }
}

}

struct Renderer::State {
    const Movie* movie { nullptr };
    std::unique_ptr<BitmapLibrary> bitmaps;
    std::unordered_map<const Shape*, ShapeGeometry> shapes;
    std::map<std::pair<const MorphShape*, std::uint16_t>, ShapeGeometry> morphs;
    std::unordered_map<const Sprite*, DisplayList> staticSprites;
    std::unordered_map<const Drawing*, std::pair<std::uint64_t, ShapeGeometry>> drawings;
    GlyphCache glyphs;
    VideoCache videos;
    LayerPool layers;
    FilterScratch filterScratch;
    LayerCache layerCache;
    std::unique_ptr<text::FontBook> fonts;

    text::FontBook& fontBook()
    {
        if (!fonts)
            fonts = std::make_unique<text::FontBook>(movie);
        return *fonts;
    }

    void attach(const Movie& m, std::size_t maxBitmapBytes, BitmapDecoding decoding)
    {
        if (movie == &m)
            return;
        *this = State {};
        movie = &m;
        bitmaps = std::make_unique<BitmapLibrary>(m, maxBitmapBytes, decoding);
    }

    const ShapeGeometry& shape(const Shape& s)
    {
        auto it = shapes.find(&s);
        if (it == shapes.end())
            it = shapes.emplace(&s, buildGeometry(s)).first;
        return it->second;
    }

    const ShapeGeometry& morph(const MorphShape& m, std::uint16_t ratio)
    {
        auto key = std::make_pair(&m, ratio);
        auto it = morphs.find(key);
        if (it == morphs.end()) {
            if (morphs.size() >= kMaxCachedMorphs)
                morphs.clear();
            it = morphs.emplace(key, buildGeometry(interpolate(m, ratio))).first;
        }
        return it->second;
    }

    const ShapeGeometry& drawing(const Drawing& d)
    {
        auto it = drawings.find(&d);
        if (it != drawings.end() && it->second.first == d.revision())
            return it->second.second;
        if (it == drawings.end() && drawings.size() >= kMaxCachedDrawings)
            drawings.clear();
        auto& slot = drawings[&d];
        slot = { d.revision(), buildGeometry(d.shape()) };
        return slot.second;
    }

    // The first frame of a sprite that has no playing instance (inside a
    // button), built from its placements.
    const DisplayList& staticSprite(const Sprite& sprite)
    {
        auto it = staticSprites.find(&sprite);
        if (it != staticSprites.end())
            return it->second;
        DisplayList list;
        if (!sprite.timeline.frames.empty()) {
            for (const ControlTag& tag : sprite.timeline.frames.front().tags) {
                if (const auto* place = std::get_if<PlaceObject>(&tag))
                    applyPlace(list, *place, 0);
                else if (const auto* remove = std::get_if<RemoveObject>(&tag))
                    applyRemove(list, *remove);
            }
        }
        return staticSprites.emplace(&sprite, std::move(list)).first->second;
    }
};

namespace {

class FrameWalker {
public:
    FrameWalker(Renderer::State& state, const RenderOptions& options, cairo_t* cr, double stageScale)
        : m_state(state)
        , m_movie(*state.movie)
        , m_limits(options.limits)
        , m_visible(clipRect(cr))
    {
        m_context.cr = cr;
        m_context.bitmaps = state.bitmaps.get();
        m_context.quality = options.quality;
        m_context.stageScale = stageScale;
    }

    void drawList(const DisplayList& list, const cairo_matrix_t& m, const ColorTransform& cx)
    {
        if (m_nesting >= kMaxNesting)
            return;
        ++m_nesting;
        std::vector<const DisplayObject*> items;
        items.reserve(list.size());
        for (const auto& entry : list)
            items.push_back(&entry.second);
        drawRange(items, 0, items.size(), m, cx);
        --m_nesting;
    }

    FrameReport report() const { return { .objectsDrawn = m_objects, .cutShort = m_cutShort }; }

    // What scripts drew into the main timeline, under its display list.
    void drawRootDrawing(const TimelineInstance& root, const cairo_matrix_t& m)
    {
        if (const Drawing* drawing = root.drawing(); drawing && !drawing->empty())
            drawGeometry(m_state.drawing(*drawing), m, ColorTransform {}, m_context);
    }

    void setRoot(const DisplayList& root, const cairo_matrix_t& base)
    {
        m_root = &root;
        m_base = base;
    }

private:
    void drawRange(const std::vector<const DisplayObject*>& items, std::size_t begin, std::size_t end,
        const cairo_matrix_t& m, const ColorTransform& cx)
    {
        for (std::size_t i = begin; i < end && !m_cutShort;) {
            const DisplayObject& object = *items[i];
            if (object.clipDepth == 0) {
                drawObject(object, m, cx);
                ++i;
                continue;
            }
            if (m_context.mode == DrawMode::Mask) {
                // Inside a mask only coverage counts; nested masks are
                // ignored and what they mask draws as it is.
                ++i;
                continue;
            }
            // A clip layer masks the objects above it up to its clip depth.
            std::size_t j = i + 1;
            while (j < end && items[j]->depth <= object.clipDepth)
                ++j;
            drawMasked(object, items, i + 1, j, m, cx);
            i = j;
        }
    }

    // The objects from `begin` to `end` seen through a mask of the timeline.
    void drawMasked(const DisplayObject& mask, const std::vector<const DisplayObject*>& items, std::size_t begin,
        std::size_t end, const cairo_matrix_t& m, const ColorTransform& cx)
    {
        drawThroughMask([&] { drawObject(mask, m, cx); }, [&] { drawRange(items, begin, end, m, cx); });
    }

    // The mask is drawn first, as a recording, so that only its extents
    // need a layer for the content under it; where the mask covers nothing,
    // nothing under it shows.
    template<typename DrawMask, typename DrawContent>
    void drawThroughMask(DrawMask drawMask, DrawContent drawContent)
    {
        cairo_t* cr = m_context.cr;
        CairoSurface coverage(cairo_recording_surface_create(CAIRO_CONTENT_ALPHA, nullptr));
        {
            CairoContext recorder(cairo_create(coverage.get()));
            m_context.cr = recorder.get();
            m_context.mode = DrawMode::Mask;
            drawMask();
            m_context.mode = DrawMode::Normal;
            m_context.cr = cr;
        }
        double x = 0, y = 0, width = 0, height = 0;
        cairo_recording_surface_ink_extents(coverage.get(), &x, &y, &width, &height);
        if (width <= 0 || height <= 0)
            return;
        CairoStateGuard guard(cr);
        cairo_identity_matrix(cr);
        cairo_rectangle(cr, std::floor(x), std::floor(y), std::ceil(x + width) - std::floor(x),
            std::ceil(y + height) - std::floor(y));
        cairo_clip(cr);
        auto bytes = layerBytes();
        if (!bytes)
            return;
        Layer layer(*this, *bytes, CAIRO_CONTENT_COLOR_ALPHA);
        drawContent();
        CairoPattern content = layer.close();
        cairo_set_source(cr, content.get());
        cairo_mask_surface(cr, coverage.get(), 0, 0);
    }

    // An offscreen layer the size of the target's clip, open while it
    // lives. Layers nest only so deep and hold only so many pixels at once
    // (layerBytes() says whether one more may open).
    class Layer {
    public:
        Layer(FrameWalker& walker, std::size_t bytes, cairo_content_t content)
            : m_walker(walker)
            , m_bytes(bytes)
        {
            ++m_walker.m_layers;
            m_walker.m_layerBytes += bytes;
            cairo_push_group_with_content(m_walker.m_context.cr, content);
        }
        ~Layer()
        {
            if (m_open)
                close();
            --m_walker.m_layers;
            m_walker.m_layerBytes -= m_bytes;
        }
        Layer(const Layer&) = delete;
        Layer& operator=(const Layer&) = delete;
        CairoPattern close()
        {
            m_open = false;
            return CairoPattern(cairo_pop_group(m_walker.m_context.cr));
        }

    private:
        FrameWalker& m_walker;
        std::size_t m_bytes;
        bool m_open { true };
    };

    std::optional<std::size_t> layerBytes()
    {
        cairo_t* cr = m_context.cr;
        double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        {
            CairoStateGuard guard(cr);
            cairo_identity_matrix(cr);
            cairo_clip_extents(cr, &x0, &y0, &x1, &y1);
        }
        double pixels = std::max(0.0, std::ceil(x1) - std::floor(x0)) * std::max(0.0, std::ceil(y1) - std::floor(y0));
        std::size_t bytes = std::size_t(std::min(pixels * 4, 1e15));
        if (m_layers >= m_limits.maxLayerNesting || m_layerBytes + bytes > m_limits.maxLayerBytes) {
            m_cutShort = true;
            return std::nullopt;
        }
        return bytes;
    }

    // Where a clip sits: its object and its parent's matrix, found by a walk
    // from the root (masks set by scripts may live anywhere).
    bool findClip(const DisplayList& list, const TimelineInstance* clip, const cairo_matrix_t& m, int depth,
        const DisplayObject*& found, cairo_matrix_t& parent)
    {
        if (depth > kMaxNesting)
            return false;
        for (const auto& [d, object] : list) {
            (void)d;
            if (object.sprite.get() == clip) {
                found = &object;
                parent = m;
                return true;
            }
            if (object.sprite
                && findClip(object.sprite->displayList(), clip, multiply(m, object.matrix), depth + 1, found, parent))
                return true;
        }
        return false;
    }

    enum class MaskUse { Apply, Ignore };

    // An object that a script masked with a clip: drawn through the clip's
    // coverage, wherever the clip is.
    void drawWithScriptMask(const DisplayObject& object, const TimelineInstance& mask, const cairo_matrix_t& parent,
        const ColorTransform& parentCx)
    {
        const DisplayObject* maskObject = nullptr;
        cairo_matrix_t maskParent;
        if (!m_root || !findClip(*m_root, &mask, m_base, 0, maskObject, maskParent)) {
            drawObject(object, parent, parentCx, MaskUse::Ignore);
            return;
        }
        drawThroughMask([&] { drawObject(*maskObject, maskParent, ColorTransform {}, MaskUse::Ignore); },
            [&] { drawObject(object, parent, parentCx, MaskUse::Ignore); });
    }

    void drawObject(const DisplayObject& object, const cairo_matrix_t& parent, const ColorTransform& parentCx,
        MaskUse maskUse = MaskUse::Apply)
    {
        if (m_context.mode == DrawMode::Normal && maskUse == MaskUse::Apply) {
            if (object.isMask)
                return;
            if (auto mask = object.mask.lock()) {
                drawWithScriptMask(object, *mask, parent, parentCx);
                return;
            }
        }
        for (const DisplayObject& below : object.underneath)
            drawObject(below, parent, parentCx, maskUse);
        if (!object.visible && m_context.mode == DrawMode::Normal)
            return;
        cairo_matrix_t m = multiply(parent, object.matrix);
        if (m_context.mode == DrawMode::Normal && object.cacheAsBitmap && object.filters.empty()) {
            // A bitmap cached from the object, scroll rectangle and all, is
            // placed on whole device pixels wherever the object's own
            // translation falls between them.
            m.x0 = std::floor(m.x0 + 0.5);
            m.y0 = std::floor(m.y0 + 0.5);
        }
        std::optional<CairoStateGuard> scrolled;
        if (object.scrollRect) {
            // Only the rectangle shows, moved to the object's origin.
            const Rect& r = *object.scrollRect;
            scrolled.emplace(m_context.cr);
            cairo_set_matrix(m_context.cr, &m);
            cairo_new_path(m_context.cr);
            cairo_rectangle(m_context.cr, 0, 0, r.width(), r.height());
            cairo_identity_matrix(m_context.cr);
            cairo_clip(m_context.cr);
            Matrix shift;
            shift.translateX = -r.xMin;
            shift.translateY = -r.yMin;
            m = multiply(m, shift);
        }
        ColorTransform cx = concatenate(parentCx, object.colorTransform);
        bool blended = object.blendMode != BlendMode::Normal && object.blendMode != BlendMode::Layer;
        if (m_context.mode == DrawMode::Normal && (blended || !object.filters.empty() || object.cacheAsBitmap)) {
            drawWithEffects(object, m, cx);
            return;
        }
        if (m_context.mode == DrawMode::Normal && object.blendMode == BlendMode::Layer) {
            auto bytes = layerBytes();
            if (!bytes) {
                drawContent(object, m, cx);
                return;
            }
            Layer layer(*this, *bytes, CAIRO_CONTENT_COLOR_ALPHA);
            bool wasInLayer = m_inLayer;
            m_inLayer = true;
            drawContent(object, m, cx);
            m_inLayer = wasInLayer;
            CairoPattern drawn = layer.close();
            cairo_set_source(m_context.cr, drawn.get());
            cairo_paint(m_context.cr);
            return;
        }
        drawContent(object, m, cx);
    }

    // Filters, blend modes and cached bitmaps work on the object's own
    // picture: recorded first, so that only the pixels it covers (grown by
    // the filters' reach, within where it can show) are drawn, filtered and
    // composited. A picture that can move with the object is kept for the
    // next frame.
    void drawWithEffects(const DisplayObject& object, const cairo_matrix_t& m, const ColorTransform& cx)
    {
        cairo_t* cr = m_context.cr;
        BlendMode mode = object.blendMode;
        // Without a layer below them there is nothing for Alpha and Erase to
        // act on, and the object itself does not show.
        if ((mode == BlendMode::Alpha || mode == BlendMode::Erase) && !m_inLayer)
            return;
        if (m_layers >= m_limits.maxLayerNesting) {
            // Too many layers already: the object draws plainly.
            m_cutShort = true;
            drawContent(object, m, cx);
            return;
        }
        double pixelScale = m_context.stageScale * 20;
        std::optional<std::uint64_t> signature;
        bool keep = false;
        if (object.instanceId != 0) {
            if (auto content = contentSignature(m_movie, object.characterId, object.ratio, object.sprite.get(), object.bitmap)) {
                signature = layerSignature(*content, m, cx, object.filters, pixelScale);
                auto lookup = m_state.layerCache.find(object.instanceId, *signature, m);
                if (lookup.picture) {
                    composite(lookup.picture->surface, lookup.picture->area, mode);
                    return;
                }
                keep = lookup.keep;
            }
        }
        FilterReach reach = filterReach(object.filters, pixelScale);
        PixelRect visible = m_visible.intersected(clipRect(cr));
        CairoSurface recording = createRecording();
        if (!recording)
            return;
        bool cutBefore = m_cutShort;
        {
            CairoContext recorder(cairo_create(recording.get()));
            // Alpha and Erase act on the layer that an enclosing blend mode made.
            bool wasInLayer = m_inLayer;
            PixelRect outerVisible = m_visible;
            m_inLayer = true;
            m_visible = visible.grown(reach);
            m_context.cr = recorder.get();
            ++m_layers;
            drawContent(object, m, cx);
            --m_layers;
            m_context.cr = cr;
            m_visible = outerVisible;
            m_inLayer = wasInLayer;
        }
        PixelRect whole = inkRect(recording.get()).grown(reach);
        PixelRect area = whole.intersected(visible.grown(reach));
        // A picture cut to the view cannot move with the object, nor one
        // that the frame's limits left unfinished.
        keep = keep && area == whole && m_cutShort == cutBefore;
        std::size_t bytes = std::size_t(std::max(0, area.width())) * std::size_t(std::max(0, area.height())) * 4;
        if (m_layerBytes + bytes > m_limits.maxLayerBytes) {
            m_cutShort = true;
            return;
        }
        // A target that is itself a recording keeps a reference to what is
        // painted on it, so it gets an image of its own.
        bool imageTarget = cairo_surface_get_type(cairo_get_group_target(cr)) == CAIRO_SURFACE_TYPE_IMAGE;
        CairoSurface drawn = m_state.layers.rasterise(recording.get(), area, m_layers,
            keep || !imageTarget ? LayerPool::Storage::Owned : LayerPool::Storage::Pooled);
        recording.reset();
        // Nothing drawn has no rectangle, and Alpha leaves the layer alone
        // beyond the object's rectangle.
        if (!drawn)
            return;
        if (!object.filters.empty()) {
            applyFilters(pixelsOf(drawn.get()), object.filters, pixelScale, m_state.filterScratch);
            cairo_surface_mark_dirty(drawn.get());
        }
        composite(drawn.get(), area, mode);
        if (keep)
            m_state.layerCache.store(object.instanceId, *signature, m, std::move(drawn), area);
    }

    void composite(cairo_surface_t* drawn, const PixelRect& area, BlendMode mode)
    {
        cairo_t* cr = m_context.cr;
        CairoStateGuard guard(cr);
        cairo_identity_matrix(cr);
        switch (mode) {
        case BlendMode::Invert:
            // White minus the backdrop, where the object covers it.
            cairo_set_source_rgb(cr, 1, 1, 1);
            cairo_set_operator(cr, CAIRO_OPERATOR_DIFFERENCE);
            cairo_mask_surface(cr, drawn, area.x0, area.y0);
            return;
        case BlendMode::Subtract:
            // backdrop - object = 1 - ((1 - backdrop) + object), saturating;
            // beyond the object the two differences cancel out.
            cairo_rectangle(cr, area.x0, area.y0, area.width(), area.height());
            cairo_clip(cr);
            cairo_set_source_rgb(cr, 1, 1, 1);
            cairo_set_operator(cr, CAIRO_OPERATOR_DIFFERENCE);
            cairo_paint(cr);
            cairo_set_source_surface(cr, drawn, area.x0, area.y0);
            cairo_set_operator(cr, CAIRO_OPERATOR_ADD);
            cairo_paint(cr);
            cairo_set_source_rgb(cr, 1, 1, 1);
            cairo_set_operator(cr, CAIRO_OPERATOR_DIFFERENCE);
            cairo_paint(cr);
            return;
        case BlendMode::Alpha:
            // The object's alpha replaces the layer's within the object's
            // own rectangle; beyond it the layer stays as it is.
            cairo_rectangle(cr, area.x0, area.y0, area.width(), area.height());
            cairo_clip(cr);
            break;
        default:
            break;
        }
        cairo_set_source_surface(cr, drawn, area.x0, area.y0);
        cairo_set_operator(cr, operatorFor(mode));
        cairo_paint(cr);
    }

    // What one object of a list shows: pixels that a script gave it, else
    // its character.
    void drawContent(const DisplayObject& object, const cairo_matrix_t& m, const ColorTransform& cx)
    {
        if (object.bitmap.pixels && !object.sprite && !object.field) {
            if (m_objects >= m_limits.maxObjectsPerFrame) {
                m_cutShort = true;
                return;
            }
            ++m_objects;
            drawPixels(object.bitmap, m, cx);
            return;
        }
        drawCharacter(object.characterId, object.ratio, object.instanceId, object.sprite.get(), m, cx, object.field.get());
    }

    void drawCharacter(CharacterId id, std::uint16_t ratio, std::uint64_t instanceId, const TimelineInstance* sprite,
        const cairo_matrix_t& m, const ColorTransform& cx, text::EditField* field = nullptr)
    {
        // Every character drawn counts, however it was reached: a tree of
        // sprites drawn from their definitions, or of button states, grows
        // as fast as its branches multiply.
        if (m_objects >= m_limits.maxObjectsPerFrame) {
            m_cutShort = true;
            return;
        }
        ++m_objects;
        if (field) {
            drawTextField(*field, m, cx, m_context, m_state.glyphs);
            return;
        }
        const Character* character = m_movie.character(id);
        // A playing clip (also one that a script made from nothing) draws
        // what scripts drew into it, then its display list.
        if (sprite && !(character && std::holds_alternative<Button>(*character))) {
            if (const Drawing* drawing = sprite->drawing(); drawing && !drawing->empty())
                drawGeometry(m_state.drawing(*drawing), m, cx, m_context);
            drawList(sprite->displayList(), m, cx);
            return;
        }
        if (!character)
            return;
        if (const auto* shape = std::get_if<Shape>(character)) {
            drawGeometry(m_state.shape(*shape), m, cx, m_context);
        } else if (const auto* morph = std::get_if<MorphShape>(character)) {
            drawGeometry(m_state.morph(*morph, ratio), m, cx, m_context);
        } else if (const auto* text = std::get_if<StaticText>(character)) {
            drawStaticText(*text, m_movie, multiply(m, text->matrix), cx, m_context, m_state.glyphs);
        } else if (const auto* definition = std::get_if<EditText>(character)) {
            // A field without a playing instance (inside a button) shows
            // its initial text.
            text::EditField still(*definition, m_state.fontBook());
            drawTextField(still, m, cx, m_context, m_state.glyphs);
        } else if (const auto* definition = std::get_if<Sprite>(character)) {
            if (sprite)
                drawList(sprite->displayList(), m, cx);
            else
                drawList(m_state.staticSprite(*definition), m, cx);
        } else if (const auto* button = std::get_if<Button>(character)) {
            // A button on stage shows the state its timeline holds (up, over
            // or down); one without a timeline its up state.
            if (sprite)
                drawList(sprite->displayList(), m, cx);
            else
                drawButton(*button, m, cx);
        } else if (const auto* video = std::get_if<VideoStream>(character)) {
            drawVideo(*video, instanceId, ratio, m, cx);
        }
    }

    // The up state: the records flagged for it, by depth.
    void drawButton(const Button& button, const cairo_matrix_t& m, const ColorTransform& cx)
    {
        if (m_nesting >= kMaxNesting)
            return;
        ++m_nesting;
        std::vector<const ButtonRecord*> records;
        for (const ButtonRecord& record : button.records) {
            if (record.stateUp)
                records.push_back(&record);
        }
        std::stable_sort(records.begin(), records.end(),
            [](const ButtonRecord* a, const ButtonRecord* b) { return a->depth < b->depth; });
        for (const ButtonRecord* record : records) {
            if (m_cutShort)
                break;
            drawCharacter(record->characterId, 0, 0, nullptr, multiply(m, record->matrix),
                concatenate(cx, record->colorTransform));
        }
        --m_nesting;
    }

    // A script's pixels from the object's origin, a pixel to 20 twips.
    // Pixel snapping puts their corner on a whole device pixel, "auto" only
    // while they are drawn at the stage's own scale and unrotated.
    void drawPixels(const ShownBitmap& shown, cairo_matrix_t m, const ColorTransform& cx)
    {
        const PixelBitmap& bitmap = *shown.pixels;
        if (!isInvertible(m) || bitmap.width == 0 || bitmap.height == 0
            || bitmap.pixels.size() < std::size_t(bitmap.width) * bitmap.height)
            return;
        bool unscaled = m.xy == 0 && m.yx == 0 && std::abs(m.xx - m_base.xx) < 1e-9 && std::abs(m.yy - m_base.yy) < 1e-9;
        if (shown.snapping == PixelSnapping::Always || (shown.snapping == PixelSnapping::Auto && unscaled)) {
            m.x0 = std::round(m.x0);
            m.y0 = std::round(m.y0);
        }
        cairo_t* cr = m_context.cr;
        CairoStateGuard guard(cr);
        cairo_set_matrix(cr, &m);
        cairo_scale(cr, 20, 20);
        cairo_rectangle(cr, 0, 0, bitmap.width, bitmap.height);
        if (m_context.mode == DrawMode::Mask) {
            cairo_set_source_rgba(cr, 0, 0, 0, 1);
            cairo_fill(cr);
            return;
        }
        int stride = int(bitmap.width) * 4;
        CairoSurface picture;
        if (cx.isIdentity()) {
            // Read only: cairo draws from the script's own pixels.
            auto* data = reinterpret_cast<unsigned char*>(const_cast<std::uint32_t*>(bitmap.pixels.data()));
            picture = CairoSurface(cairo_image_surface_create_for_data(data, CAIRO_FORMAT_ARGB32, int(bitmap.width),
                int(bitmap.height), stride));
        } else {
            picture = createImageSurface(CAIRO_FORMAT_ARGB32, int(bitmap.width), int(bitmap.height));
            if (picture && cairo_image_surface_get_stride(picture.get()) == stride) {
                auto* data = reinterpret_cast<std::uint32_t*>(cairo_image_surface_get_data(picture.get()));
                std::copy_n(bitmap.pixels.data(), std::size_t(bitmap.width) * bitmap.height, data);
                applyColorTransform(data, std::size_t(bitmap.width) * bitmap.height, cx);
                cairo_surface_mark_dirty(picture.get());
            } else {
                picture.reset();
            }
        }
        if (!picture || cairo_surface_status(picture.get()) != CAIRO_STATUS_SUCCESS)
            return;
        cairo_set_source_surface(cr, picture.get(), 0, 0);
        bool smooth = shown.smoothing == BitmapSmoothing::Smoothed && m_context.quality == Quality::High
            && (!m_context.bitmaps || m_context.bitmaps->chargeSmoothing(picture.get()));
        cairo_pattern_set_filter(cairo_get_source(cr), smooth ? CAIRO_FILTER_GOOD : CAIRO_FILTER_NEAREST);
        cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
        cairo_fill(cr);
        // A recording keeps the source: it must not outlive the pixels.
        cairo_set_source_rgba(cr, 0, 0, 0, 0);
        cairo_surface_finish(picture.get());
    }

    void drawVideo(const VideoStream& stream, std::uint64_t instanceId, std::uint16_t frame, const cairo_matrix_t& m,
        const ColorTransform& cx)
    {
        cairo_t* cr = m_context.cr;
        if (!isInvertible(m) || stream.width == 0 || stream.height == 0)
            return;
        CairoStateGuard guard(cr);
        cairo_set_matrix(cr, &m);
        cairo_rectangle(cr, 0, 0, stream.width * 20.0, stream.height * 20.0);
        if (m_context.mode == DrawMode::Mask) {
            cairo_set_source_rgba(cr, 0, 0, 0, 1);
            cairo_fill(cr);
            return;
        }
        cairo_surface_t* picture = m_state.videos.picture(instanceId, stream, frame);
        if (!picture)
            return;
        int width = cairo_image_surface_get_width(picture);
        int height = cairo_image_surface_get_height(picture);
        CairoSurface transformed;
        if (!cx.isIdentity()) {
            transformed = createImageSurface(CAIRO_FORMAT_ARGB32, width, height);
            if (!transformed)
                return;
            CairoContext copy(cairo_create(transformed.get()));
            cairo_set_source_surface(copy.get(), picture, 0, 0);
            cairo_set_operator(copy.get(), CAIRO_OPERATOR_SOURCE);
            cairo_paint(copy.get());
            cairo_surface_flush(transformed.get());
            applyColorTransform(reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(transformed.get())),
                std::size_t(cairo_image_surface_get_stride(transformed.get()) / 4) * std::size_t(height), cx);
            cairo_surface_mark_dirty(transformed.get());
            picture = transformed.get();
        }
        // The picture fills the stream's declared size.
        cairo_scale(cr, stream.width * 20.0 / width, stream.height * 20.0 / height);
        cairo_set_source_surface(cr, picture, 0, 0);
        bool smooth = stream.smoothing && m_context.quality == Quality::High;
        cairo_pattern_set_filter(cairo_get_source(cr), smooth ? CAIRO_FILTER_GOOD : CAIRO_FILTER_NEAREST);
        cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
        cairo_fill(cr);
    }

    Renderer::State& m_state;
    const Movie& m_movie;
    RenderLimits m_limits;
    DrawContext m_context;
    // Where drawing can show in the target's device pixels: for a recorded
    // object, the area its picture will be made of.
    PixelRect m_visible;
    int m_nesting { 0 };
    bool m_inLayer { false };
    int m_layers { 0 };
    std::size_t m_layerBytes { 0 };
    std::size_t m_objects { 0 };
    const DisplayList* m_root { nullptr };
    cairo_matrix_t m_base {};
    bool m_cutShort { false };
};

}

Renderer::Renderer(RenderOptions options)
    : m_options(options)
    , m_state(std::make_unique<State>())
{
}

Renderer::~Renderer() = default;

void Renderer::reset() { *m_state = State {}; }

std::vector<CharacterId> Renderer::pendingBitmaps() const
{
    return m_state->bitmaps ? m_state->bitmaps->pending() : std::vector<CharacterId> {};
}

bool Renderer::holdsBitmap(CharacterId id) const { return m_state->bitmaps && m_state->bitmaps->holds(id); }

void Renderer::adoptBitmap(const Movie& movie, CharacterId id, Result<bitmap::Bitmap> decoded)
{
    if (m_state->movie == &movie && m_state->bitmaps)
        m_state->bitmaps->adopt(id, std::move(decoded));
}

namespace {

// The focus rectangle: a yellow band three stage pixels wide, inside the
// focused object's bounds, over everything on the stage.
void drawFocusRectangle(cairo_t* cr, const cairo_matrix_t& stageToDevice, const Rect& bounds)
{
    constexpr double kBandTwips = 3 * 20;
    double x0 = bounds.xMin, y0 = bounds.yMin, x1 = bounds.xMax, y1 = bounds.yMax;
    cairo_matrix_transform_point(&stageToDevice, &x0, &y0);
    cairo_matrix_transform_point(&stageToDevice, &x1, &y1);
    double bandX = kBandTwips * std::fabs(stageToDevice.xx);
    double bandY = kBandTwips * std::fabs(stageToDevice.yy);
    // Whole device pixels, as the band is meant to look crisp.
    double left = std::round(std::min(x0, x1)), right = std::round(std::max(x0, x1));
    double top = std::round(std::min(y0, y1)), bottom = std::round(std::max(y0, y1));
    bandX = std::max(1.0, std::round(bandX));
    bandY = std::max(1.0, std::round(bandY));
    if (right - left <= 0 || bottom - top <= 0)
        return;
    CairoStateGuard guard(cr);
    cairo_identity_matrix(cr);
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
    cairo_set_source_rgb(cr, 1, 1, 0);
    cairo_rectangle(cr, left, top, right - left, bottom - top);
    double innerWidth = right - left - 2 * bandX, innerHeight = bottom - top - 2 * bandY;
    if (innerWidth > 0 && innerHeight > 0)
        cairo_rectangle(cr, left + bandX, top + bandY, innerWidth, innerHeight);
    cairo_fill(cr);
}

}

FrameReport Renderer::render(const Player& player, cairo_t* cr, const Matrix& stageToDevice)
{
    m_state->attach(player.movie(), m_options.limits.maxBitmapBytes, m_options.bitmapDecoding);
    m_state->bitmaps->beginFrame();
    CairoStateGuard guard(cr);
    cairo_identity_matrix(cr);
    if (m_options.paintBackground) {
        Rgba bg = player.backgroundColor();
        cairo_set_source_rgb(cr, bg.r / 255.0, bg.g / 255.0, bg.b / 255.0);
        cairo_paint(cr);
    }
    cairo_matrix_t base = toCairo(stageToDevice);
    if (!isInvertible(base))
        return {};
    double stageScale = std::sqrt(std::fabs(base.xx * base.yy - base.xy * base.yx));
    FrameWalker walker(*m_state, m_options, cr, stageScale);
    walker.setRoot(player.displayList(), base);
    walker.drawRootDrawing(player.root(), base);
    walker.drawList(player.displayList(), base, ColorTransform {});
    if (auto focus = player.focusRectangle())
        drawFocusRectangle(cr, base, *focus);
    FrameReport report = walker.report();
    m_state->layerCache.endFrame();
    if (m_state->bitmaps->leftOutThisFrame() > 0)
        report.cutShort = true;
    report.bitmapBytes = m_state->bitmaps->bytesHeld();
    return report;
}

FrameReport renderFrame(const Player& player, cairo_t* cr, const Matrix& stageToDevice, RenderOptions options)
{
    Renderer renderer(options);
    return renderer.render(player, cr, stageToDevice);
}

Matrix fitStage(const Rect& stage, int width, int height)
{
    Matrix m;
    double stageWidth = std::max(1, stage.width());
    double stageHeight = std::max(1, stage.height());
    double scale = std::min(width / stageWidth, height / stageHeight);
    m.scaleX = m.scaleY = scale;
    m.translateX = (width - stageWidth * scale) / 2 - stage.xMin * scale;
    m.translateY = (height - stageHeight * scale) / 2 - stage.yMin * scale;
    return m;
}

CairoSurface renderToImage(Renderer& renderer, const Player& player, int width, int height, FrameReport* report)
{
    Rect stage = player.stageRect();
    if (width <= 0 || height <= 0) {
        width = int(std::lround(stage.width() / 20.0));
        height = int(std::lround(stage.height() / 20.0));
    }
    width = std::clamp(width, 1, kMaxImageDimension);
    height = std::clamp(height, 1, kMaxImageDimension);
    CairoSurface surface = createImageSurface(CAIRO_FORMAT_ARGB32, width, height);
    if (!surface)
        return nullptr;
    CairoContext cr(cairo_create(surface.get()));
    FrameReport drawn = renderer.render(player, cr.get(), fitStage(stage, width, height));
    if (report)
        *report = drawn;
    cairo_surface_flush(surface.get());
    return surface;
}

}
