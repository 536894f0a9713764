#include <velmora/swf/render/LayerCache.h>

#include <algorithm>
#include <bit>
#include <cmath>

namespace velmora::swf::render {

namespace {

// Sprites nested deeper than the renderer draws are not worth a digest.
constexpr int kMaxDepth = 64;

// Each word is mixed into the running value, so the order of the calls counts as well as the
// values. Digests can be compared only if both were fed in the same order.
class Digest {
public:
    void add(std::uint64_t v)
    {
        // splitmix64's finaliser over the running value and the new word.
        std::uint64_t z = (m_value ^ v) + 0x9e3779b97f4a7c15ull;
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
        m_value = z ^ (z >> 31);
    }
    // Negative zero equals zero but has different bits, so it is replaced first; otherwise a
    // matrix could seem changed when it draws the same.
    void add(double v) { add(std::bit_cast<std::uint64_t>(v == 0 ? 0.0 : v)); }
    void add(float v) { add(double(v)); }
    void add(const Rgba& c) { add(std::uint64_t(c.r) | std::uint64_t(c.g) << 8 | std::uint64_t(c.b) << 16 | std::uint64_t(c.a) << 24); }
    void add(const Matrix& m)
    {
        for (double v : { m.scaleX, m.rotateSkew0, m.rotateSkew1, m.scaleY, m.translateX, m.translateY })
            add(v);
    }
    void add(const ColorTransform& c)
    {
        for (double v : { c.redMult, c.greenMult, c.blueMult, c.alphaMult, c.redAdd, c.greenAdd, c.blueAdd, c.alphaAdd })
            add(v);
    }
    void flags(std::initializer_list<bool> bits)
    {
        // Packs the flags as bits, the first one highest: true, false, true gives 5. The length
        // isn't recorded, so each caller has to pass a list of fixed length.
        std::uint64_t v = 0;
        for (bool b : bits)
            v = v << 1 | (b ? 1 : 0);
        add(v);
    }
    void add(const Filter& filter)
    {
        // The kind goes in first, so that two filters of different kinds with the same numbers
        // don't look alike.
        add(std::uint64_t(filter.index()));
        std::visit([this](const auto& f) { addFilter(f); }, filter);
    }
    std::uint64_t value() const { return m_value; }

private:
    // Each overload lists its filter's fields by hand. A new field that affects drawing has to be
    // added here too, or changing it would keep the old picture on screen.
    void addFilter(const DropShadowFilter& f)
    {
        add(f.color);
        for (double v : { f.blurX, f.blurY, f.angle, f.distance, f.strength })
            add(v);
        flags({ f.inner, f.knockout, f.compositeSource });
        add(std::uint64_t(f.passes));
    }
    void addFilter(const BlurFilter& f)
    {
        add(f.blurX);
        add(f.blurY);
        add(std::uint64_t(f.passes));
    }
    void addFilter(const GlowFilter& f)
    {
        add(f.color);
        for (double v : { f.blurX, f.blurY, f.strength })
            add(v);
        flags({ f.inner, f.knockout, f.compositeSource });
        add(std::uint64_t(f.passes));
    }
    void addFilter(const BevelFilter& f)
    {
        add(f.shadowColor);
        add(f.highlightColor);
        for (double v : { f.blurX, f.blurY, f.angle, f.distance, f.strength })
            add(v);
        flags({ f.inner, f.knockout, f.compositeSource, f.onTop });
        add(std::uint64_t(f.passes));
    }
    void addFilter(const GradientFilter& f)
    {
        add(std::uint64_t(f.kind));
        for (const GradientStop& stop : f.stops) {
            add(std::uint64_t(stop.ratio));
            add(stop.color);
        }
        for (double v : { f.blurX, f.blurY, f.angle, f.distance, f.strength })
            add(v);
        flags({ f.inner, f.knockout, f.compositeSource, f.onTop });
        add(std::uint64_t(f.passes));
    }
    void addFilter(const ConvolutionFilter& f)
    {
        // The two sizes take separate bits, so 3 by 5 (773) differs from 5 by 3 (1283) even when
        // the weights are the same.
        add(std::uint64_t(f.matrixX) << 8 | f.matrixY);
        add(f.divisor);
        add(f.bias);
        for (float v : f.matrix)
            add(v);
        add(f.defaultColor);
        flags({ f.clamp, f.preserveAlpha });
    }
    void addFilter(const ColorMatrixFilter& f)
    {
        for (float v : f.matrix)
            add(v);
    }

    std::uint64_t m_value { 0x6a09e667f3bcc909ull };
};

// Bitmap fills of a script's drawing show pixels that change on their own.
void addFillPixels(Digest& digest, const Shape& shape)
{
    auto addStyles = [&](const StyleArrays& styles) {
        for (const FillStyle& fill : styles.fills)
            if (fill.pixels)
                digest.add(fill.pixels->revision());
        for (const LineStyle& line : styles.lines)
            if (line.fill && line.fill->pixels)
                digest.add(line.fill->pixels->revision());
    };
    addStyles(shape.styles);
    for (const ShapeRecord& record : shape.records)
        if (const auto* change = std::get_if<StyleChangeRecord>(&record); change && change->newStyles)
            addStyles(*change->newStyles);
}

// Declared ahead because the two functions call each other: content holds objects, and an object
// leads to its content.
bool addContent(Digest& digest, const Movie& movie, CharacterId id, std::uint16_t ratio, const TimelineInstance* sprite,
    int depth);

// Pixels that a script shows change their revision with every edit.
void addShownBitmap(Digest& digest, const ShownBitmap& shown)
{
    if (!shown.pixels)
        return;
    digest.add(shown.pixels->revision());
    digest.add(std::uint64_t(shown.pixels->width) << 32 | shown.pixels->height);
    digest.add(std::uint64_t(shown.smoothing) << 8 | std::uint64_t(shown.snapping));
}

bool addObject(Digest& digest, const Movie& movie, const DisplayObject& object, int depth)
{
    digest.add(std::uint64_t(object.depth) << 32 | std::uint64_t(object.clipDepth) << 16 | object.ratio);
    digest.add(object.instanceId);
    digest.add(object.matrix);
    digest.add(object.colorTransform);
    digest.flags({ object.visible, object.cacheAsBitmap });
    digest.add(std::uint64_t(object.blendMode));
    digest.add(std::uint64_t(object.filters.size()));
    for (const Filter& filter : object.filters)
        digest.add(filter);
    // Text fields change with their text and caret; script masks follow
    // another clip. Neither is kept.
    if (object.field || !object.mask.expired() || object.isMask)
        return false;
    digest.flags({ object.scrollRect.has_value() });
    if (const auto& r = object.scrollRect)
        for (std::int32_t v : { r->xMin, r->yMin, r->xMax, r->yMax })
            digest.add(std::uint64_t(std::uint32_t(v)));
    addShownBitmap(digest, object.bitmap);
    return addContent(digest, movie, object.characterId, object.ratio, object.sprite.get(), depth + 1);
}

bool addContent(Digest& digest, const Movie& movie, CharacterId id, std::uint16_t ratio, const TimelineInstance* sprite,
    int depth)
{
    if (depth > kMaxDepth)
        return false;
    digest.add(std::uint64_t(id));
    const Character* character = movie.character(id);
    if (character && (std::holds_alternative<EditText>(*character) || std::holds_alternative<VideoStream>(*character)))
        return false;
    if (character && std::holds_alternative<MorphShape>(*character))
        digest.add(std::uint64_t(ratio));
    // What scripts drew into a clip changes its revision.
    if (sprite && sprite->drawing()) {
        digest.add(reinterpret_cast<std::uintptr_t>(sprite->drawing()));
        digest.add(sprite->drawing()->revision());
        addFillPixels(digest, sprite->drawing()->shape());
    }
    // A sprite without an instance of its own is drawn as its first frame,
    // which the file fixes. A button's instance holds the state it shows,
    // whose clips play on; clips that scripts made have no character and
    // hold what scripts put there.
    bool holdsList = !character || std::holds_alternative<Sprite>(*character) || std::holds_alternative<Button>(*character);
    if (holdsList && sprite) {
        const DisplayList& list = sprite->displayList();
        digest.add(std::uint64_t(list.size()));
        for (const auto& [key, child] : list) {
            if (!addObject(digest, movie, child, depth))
                return false;
        }
    }
    return true;
}

// Converting a double beyond the integer's range is undefined, so it is limited first. floor keeps
// steps even across zero: -0.5 belongs to pixel -1, not 0.
std::int64_t pixelOf(double v) { return std::int64_t(std::floor(std::clamp(v, -1e15, 1e15))); }

}

std::optional<std::uint64_t> contentSignature(const Movie& movie, CharacterId id, std::uint16_t ratio,
    const TimelineInstance* sprite, const ShownBitmap& shown)
{
    Digest digest;
    addShownBitmap(digest, shown);
    if (!addContent(digest, movie, id, ratio, sprite, 0))
        return std::nullopt;
    return digest.value();
}

std::uint64_t layerSignature(std::uint64_t content, const cairo_matrix_t& device, const ColorTransform& cx,
    const std::vector<Filter>& filters, double pixelScale)
{
    Digest digest;
    digest.add(content);
    for (double v : { device.xx, device.yx, device.xy, device.yy })
        digest.add(v);
    // Whole-pixel moves keep the picture; the part of a pixel does not.
    digest.add(device.x0 - std::floor(device.x0));
    digest.add(device.y0 - std::floor(device.y0));
    digest.add(cx);
    digest.add(std::uint64_t(filters.size()));
    for (const Filter& filter : filters)
        digest.add(filter);
    digest.add(pixelScale);
    return digest.value();
}

LayerCache::Lookup LayerCache::find(std::uint64_t instanceId, std::uint64_t signature, const cairo_matrix_t& device)
{
    auto [it, added] = m_entries.try_emplace(instanceId);
    Entry& entry = it->second;
    // Marks the entry as seen even when there is no picture to give, so that endFrame keeps its
    // signature for comparison in the next frame.
    entry.usedInFrame = m_frame;
    if (added) {
        entry.signature = signature;
        return { std::nullopt, true };
    }
    if (entry.signature != signature) {
        // Changed since the last frame: drop the picture and wait until the
        // object holds still.
        m_bytes -= entry.bytes;
        entry.bytes = 0;
        entry.surface.reset();
        entry.signature = signature;
        return { std::nullopt, false };
    }
    // The signature held but no picture is stored, either because none was handed in yet or
    // because the budget was full. The flag is true, as for a new entry.
    if (!entry.surface)
        return { std::nullopt, true };
    std::int64_t dx = pixelOf(device.x0) - entry.pixelX, dy = pixelOf(device.y0) - entry.pixelY;
    // Keeps the casts to int below exact and the moved corners within range for areas of ordinary
    // size.
    constexpr std::int64_t kFar = 1 << 28;
    if (dx < -kFar || dx > kFar || dy < -kFar || dy > kFar)
        return { std::nullopt, false };
    // The signature leaves out whole pixels, so the stored area is moved here: a picture stored at
    // pixel 10 and now wanted at 13 shifts by 3. The surface stays owned by the entry, so the
    // pointer is good only until that entry is replaced, dropped or cleared.
    PixelRect area { entry.area.x0 + int(dx), entry.area.y0 + int(dy), entry.area.x1 + int(dx), entry.area.y1 + int(dy) };
    return { Picture { entry.surface.get(), area }, false };
}

void LayerCache::store(std::uint64_t instanceId, std::uint64_t signature, const cairo_matrix_t& device,
    CairoSurface surface, const PixelRect& area)
{
    auto it = m_entries.find(instanceId);
    // A picture made for another signature than the last one looked up is refused, since find
    // would hand it out as if it matched.
    if (!surface || it == m_entries.end() || it->second.signature != signature)
        return;
    Entry& entry = it->second;
    // The old picture leaves the count before the budget is checked, so that a replacement isn't
    // counted twice. If the new one doesn't fit, the entry remains without a picture and can try
    // again later.
    m_bytes -= entry.bytes;
    entry.bytes = 0;
    entry.surface.reset();
    std::size_t bytes = std::size_t(cairo_image_surface_get_stride(surface.get()))
        * std::size_t(cairo_image_surface_get_height(surface.get()));
    if (m_bytes + bytes > kBudgetBytes)
        return;
    m_bytes += bytes;
    entry.surface = std::move(surface);
    entry.area = area;
    // The position at the time of drawing, from which find measures how far the object has moved.
    entry.pixelX = pixelOf(device.x0);
    entry.pixelY = pixelOf(device.y0);
    entry.bytes = bytes;
}

// Belongs after the last find of a frame: an entry not yet looked up by then counts as gone and
// loses its picture. Its bytes are given back before the erase, which ends the entry.
void LayerCache::endFrame()
{
    for (auto it = m_entries.begin(); it != m_entries.end();) {
        if (it->second.usedInFrame != m_frame) {
            m_bytes -= it->second.bytes;
            it = m_entries.erase(it);
        } else {
            ++it;
        }
    }
    ++m_frame;
}

void LayerCache::clear()
{
    m_entries.clear();
    m_bytes = 0;
}

}
