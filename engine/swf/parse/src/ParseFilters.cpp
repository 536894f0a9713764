/*
 * Decodes a list of graphic filters into Filter values. readFilterList takes a count byte and
 * calls readFilter that many times; there a leading id byte picks the struct and its field layout.
 * Filters follow one another with no stored length, so each branch must consume exactly its own
 * bytes. An unknown id or a failed read therefore fails the whole list, since the start of the
 * next filter would be unknown.
 */
#include <velmora/swf/TagParsers.h>


namespace velmora::swf {

namespace {

struct FilterFlags {
    bool inner, knockout, compositeSource, onTop;
    std::uint8_t passes;
};

// The trailing flag byte of the shadow, glow and bevel filters. Filters with
// an OnTop flag leave 4 bits for the pass count, the others 5.
Result<FilterFlags> readFlags(BitReader& r, bool hasOnTop)
{
    std::uint8_t b = VELMORA_TRY(r.u8());
    // Zeroed first, so onTop is false for filters that lack the bit.
    FilterFlags f {};
    f.inner = b & 0x80;
    f.knockout = b & 0x40;
    f.compositeSource = b & 0x20;
    if (hasOnTop) {
        f.onTop = b & 0x10;
        f.passes = b & 0x0f;
    } else {
        // 0xB3 shows the difference: with an OnTop flag it means on top and 3 passes, without one
        // the low five bits are 0x13, or 19 passes.
        f.passes = b & 0x1f;
    }
    return f;
}

// Shared by the gradient glow and gradient bevel, which have the same layout and differ only in
// the kind stored.
Result<Filter> readGradientFilter(BitReader& r, GradientFilter::Kind kind)
{
    GradientFilter g;
    g.kind = kind;
    std::uint8_t count = VELMORA_TRY(r.u8());
    g.stops.resize(count);
    for (auto& stop : g.stops)
        stop.color = VELMORA_TRY(readRgba(r));
    // All colours are stored before all ratios, so the stops are filled in two passes.
    for (auto& stop : g.stops)
        stop.ratio = VELMORA_TRY(r.u8());
    g.blurX = VELMORA_TRY(r.fixed16());
    g.blurY = VELMORA_TRY(r.fixed16());
    g.angle = VELMORA_TRY(r.fixed16());
    g.distance = VELMORA_TRY(r.fixed16());
    g.strength = VELMORA_TRY(r.fixed8());
    auto f = VELMORA_TRY(readFlags(r, true));
    g.inner = f.inner;
    g.knockout = f.knockout;
    g.compositeSource = f.compositeSource;
    g.onTop = f.onTop;
    g.passes = f.passes;
    return Filter { std::move(g) };
}

Result<Filter> readFilter(BitReader& r)
{
    std::uint8_t id = VELMORA_TRY(r.u8());
    switch (id) {
    case 0: {
        DropShadowFilter d;
        d.color = VELMORA_TRY(readRgba(r));
        d.blurX = VELMORA_TRY(r.fixed16());
        d.blurY = VELMORA_TRY(r.fixed16());
        d.angle = VELMORA_TRY(r.fixed16());
        d.distance = VELMORA_TRY(r.fixed16());
        d.strength = VELMORA_TRY(r.fixed8());
        // The shadow has no OnTop flag, so bit 0x10 belongs to its pass count, unlike in the bevel
        // below.
        auto f = VELMORA_TRY(readFlags(r, false));
        d.inner = f.inner;
        d.knockout = f.knockout;
        d.compositeSource = f.compositeSource;
        d.passes = f.passes;
        return Filter { d };
    }
    case 1: {
        BlurFilter b;
        b.blurX = VELMORA_TRY(r.fixed16());
        b.blurY = VELMORA_TRY(r.fixed16());
        // The pass count is in the top five bits, so 0x18 gives 3; the low three are dropped.
        b.passes = VELMORA_TRY(r.u8()) >> 3;
        return Filter { b };
    }
    case 2: {
        GlowFilter g;
        g.color = VELMORA_TRY(readRgba(r));
        g.blurX = VELMORA_TRY(r.fixed16());
        g.blurY = VELMORA_TRY(r.fixed16());
        g.strength = VELMORA_TRY(r.fixed8());
        auto f = VELMORA_TRY(readFlags(r, false));
        g.inner = f.inner;
        g.knockout = f.knockout;
        g.compositeSource = f.compositeSource;
        g.passes = f.passes;
        return Filter { g };
    }
    case 3: {
        BevelFilter b;
        b.shadowColor = VELMORA_TRY(readRgba(r));
        b.highlightColor = VELMORA_TRY(readRgba(r));
        b.blurX = VELMORA_TRY(r.fixed16());
        b.blurY = VELMORA_TRY(r.fixed16());
        b.angle = VELMORA_TRY(r.fixed16());
        b.distance = VELMORA_TRY(r.fixed16());
        b.strength = VELMORA_TRY(r.fixed8());
        auto f = VELMORA_TRY(readFlags(r, true));
        b.inner = f.inner;
        b.knockout = f.knockout;
        b.compositeSource = f.compositeSource;
        b.onTop = f.onTop;
        b.passes = f.passes;
        return Filter { b };
    }
    case 4:
        return readGradientFilter(r, GradientFilter::Kind::Glow);
    case 5: {
        ConvolutionFilter c;
        c.matrixX = VELMORA_TRY(r.u8());
        c.matrixY = VELMORA_TRY(r.u8());
        c.divisor = VELMORA_TRY(r.f32());
        c.bias = VELMORA_TRY(r.f32());
        // Both sides come from single bytes, so count is at most 255 * 255 = 65025. Testing it
        // against the remaining bytes, at 4 per float, avoids a large allocation for a short tag;
        // a 3 by 3 matrix needs 36 bytes.
        std::size_t count = std::size_t(c.matrixX) * c.matrixY;
        if (count * 4 > r.remaining())
            return Error::make("convolution filter matrix runs past the tag");
        c.matrix.resize(count);
        for (auto& v : c.matrix)
            v = VELMORA_TRY(r.f32());
        c.defaultColor = VELMORA_TRY(readRgba(r));
        std::uint8_t flags = VELMORA_TRY(r.u8());
        c.clamp = flags & 0x02;
        c.preserveAlpha = flags & 0x01;
        return Filter { std::move(c) };
    }
    case 6: {
        ColorMatrixFilter m;
        // The stream holds no count here: the size of the member decides how many floats are read.
        for (auto& v : m.matrix)
            v = VELMORA_TRY(r.f32());
        return Filter { m };
    }
    case 7:
        return readGradientFilter(r, GradientFilter::Kind::Bevel);
    default:
        return Error::make("unknown filter type " + std::to_string(id));
    }
}

}

Result<std::vector<Filter>> readFilterList(BitReader& r)
{
    std::uint8_t count = VELMORA_TRY(r.u8());
    std::vector<Filter> filters;
    filters.reserve(count);
    for (unsigned i = 0; i < count; ++i)
        filters.push_back(VELMORA_TRY(readFilter(r)));
    return filters;
}

}
