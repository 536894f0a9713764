#include <velmora/swf/render/Filters.h>

#include <algorithm>
#include <array>
#include <cmath>

namespace velmora::swf::render {

namespace {

// Filters larger than this (in device pixels) are clamped: the work of a box
// blur does not grow with its size, but the margins around the object do.
constexpr double kMaxFilterSize = 512;
constexpr double kMaxFilterDistance = 1024;
// A convolution costs its matrix size per pixel; bigger matrices than this
// leave the object unfiltered.
constexpr int kMaxConvolutionCells = 15 * 15;
// Quality passes beyond this look no different and only cost time.
constexpr int kMaxPasses = 15;

// Plane 3 belongs to boxBlur; the filters use 0 to 2.
constexpr int kBlurPlane = 3;

// x / 255, rounded, for x up to 255 * 255.
inline std::uint32_t div255(std::uint32_t x)
{
    // The second shift adds x / 256 back in, which makes up for dividing by 256 instead of 255.
    // For 255 * 255 = 65025: 65153 >> 8 is 254, and (65153 + 254) >> 8 is 255.
    x += 128;
    return (x + (x >> 8)) >> 8;
}

// Every channel of a premultiplied pixel times f / 255, two channels at a time.
inline std::uint32_t scalePixel(std::uint32_t p, std::uint32_t f)
{
    // Each channel sits in a 16-bit lane of its own. The largest value there, 255 * 255 + 128 +
    // 254 = 65407, still fits, so nothing carries into the neighbouring channel. This holds only
    // for f up to 255.
    std::uint32_t rb = (p & 0x00ff00ffu) * f + 0x00800080u;
    rb = ((rb + ((rb >> 8) & 0x00ff00ffu)) >> 8) & 0x00ff00ffu;
    std::uint32_t ag = ((p >> 8) & 0x00ff00ffu) * f + 0x00800080u;
    // Alpha and green were shifted down by 8 before the multiply, so the high byte of each lane is
    // already their final place and no shift back is needed.
    ag = (ag + ((ag >> 8) & 0x00ff00ffu)) & 0xff00ff00u;
    return rb | ag;
}

// Premultiplied source-over: top + bottom * (1 - top alpha). The sum of two
// premultiplied pixels composited this way never exceeds 255 per channel.
inline std::uint32_t over(std::uint32_t top, std::uint32_t bottom)
{
    std::uint32_t ta = top >> 24;
    if (ta == 255 || bottom == 0)
        return top;
    return top + (ta == 0 ? bottom : scalePixel(bottom, 255 - ta));
}

inline std::uint8_t clampByte(int v) { return std::uint8_t(std::clamp(v, 0, 255)); }
// The clamp comes before the half is added, so the largest sum is 255.5, which truncates to 255
// and can't wrap to 0.
inline std::uint8_t roundByte(float v) { return std::uint8_t(std::clamp(v, 0.0f, 255.0f) + 0.5f); }

inline std::uint32_t premultiply(std::uint32_t a, std::uint32_t r, std::uint32_t g, std::uint32_t b)
{
    // Needs each argument within 0..255: a larger one would leave the range of div255 and spill
    // into the channel above.
    return (a << 24) | (div255(r * a) << 16) | (div255(g * a) << 8) | div255(b * a);
}

// A colour at each coverage 0..255: its premultiplied pixel with the
// colour's own alpha scaled by the coverage.
using CoverageTable = std::array<std::uint32_t, 256>;

// A colour with alpha 128 at coverage 128 gets alpha div255(16384) = 64. Entry 0 is fully
// transparent whatever the colour, which the bevel relies on where there is no slope.
CoverageTable coverageTable(const Rgba& color)
{
    CoverageTable table;
    for (std::uint32_t i = 0; i < 256; ++i)
        table[i] = premultiply(div255(i * color.a), color.r, color.g, color.b);
    return table;
}

// A gradient's colours at 256 positions, premultiplied.
CoverageTable gradientTable(const std::vector<GradientStop>& stops)
{
    // With no stops the table stays all zero, so the effect is transparent at every position.
    CoverageTable table {};
    if (stops.empty())
        return table;
    for (int i = 0; i < 256; ++i) {
        const GradientStop* right = nullptr;
        const GradientStop* left = &stops.front();
        // Needs the stops in rising order of ratio, because the search ends at the first one at or
        // past i. Where two stops share a ratio, the position itself takes the first and the next
        // position starts from the second, which gives a hard edge.
        for (const GradientStop& stop : stops) {
            if (stop.ratio <= i)
                left = &stop;
            if (stop.ratio >= i) {
                right = &stop;
                break;
            }
        }
        // Past the last stop both ends are that stop; before the first one both are the first. The
        // span is then 0 and the end colour simply continues.
        if (!right)
            right = &stops.back();
        int span = right->ratio - left->ratio;
        // t is the way from left to right in 1/256 units. With stops at 0 and 255, i = 128 gives
        // 32768 / 255 = 128, and a channel going from 0 to 255 becomes (255 * 128 + 128) >> 8 =
        // 128. A zero span would divide by zero, hence the test.
        int t = span > 0 ? std::clamp((i - left->ratio) * 256 / span, 0, 256) : 0;
        auto mix = [&](std::uint8_t a, std::uint8_t b) { return std::uint32_t((a * (256 - t) + b * t + 128) >> 8); };
        // The mix is done in straight colour and premultiplied afterwards, so the colour of a stop
        // with alpha 0 still tints the positions next to it.
        table[std::size_t(i)] = premultiply(mix(left->color.a, right->color.a), mix(left->color.r, right->color.r),
            mix(left->color.g, right->color.g), mix(left->color.b, right->color.b));
    }
    return table;
}

// A count of 0 still gives one pass. filterReach uses the same function, so its margin matches the
// passes that are run.
int passesOf(std::uint8_t passes) { return std::clamp(int(passes), 1, kMaxPasses); }

// Fixed point with 256 as 1.0, so 0.5 becomes 128. The limit of 255 gives 65280, and 255 * 65280
// still fits a signed 32-bit product in the shadow and bevel loops.
int strength256(double strength) { return int(std::clamp(strength, 0.0, 255.0) * 256 + 0.5); }

struct Offset {
    int x { 0 }, y { 0 };
};

Offset offsetOf(double angle, double distance, double scale)
{
    double d = std::clamp(distance * scale, -kMaxFilterDistance, kMaxFilterDistance);
    // floor(v + 0.5) rounds halves the same way on both sides of zero, where a plain cast would
    // pull negative offsets towards zero. The angle is in radians; angle 0, distance 4 and scale 2
    // give (8, 0).
    return { int(std::floor(std::cos(angle) * d + 0.5)), int(std::floor(std::sin(angle) * d + 0.5)) };
}

// One pass along rows: out[x] is the mean of in[x - box/2 .. x + box - 1 - box/2].
template<int C>
void blurRows(const std::uint8_t* src, std::uint8_t* dst, int width, int height, int strideBytes, int box)
{
    // An odd box is centred: 5 takes two pixels on each side. An even one leans to the left: 4
    // takes two before the pixel and one after it. The box must be at least 1, since it divides
    // below.
    const int before = box / 2;
    const int after = box - 1 - before;
    // sum * mul fits 32 bits: sum <= 255 * box and mul is about 2^24 / box.
    const std::uint32_t mul = ((1u << 24) + std::uint32_t(box) / 2) / std::uint32_t(box);
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* in = src + std::ptrdiff_t(y) * strideBytes;
        std::uint8_t* out = dst + std::ptrdiff_t(y) * strideBytes;
        // Starts with the window of x = 0, of which only the part from pixel 0 on exists. Pixels
        // outside the image count as zero while the mean still divides by the whole box, so the
        // picture fades out towards the edges.
        std::uint32_t sum[C] = {};
        for (int i = 0; i <= after && i < width; ++i) {
            for (int c = 0; c < C; ++c)
                sum[c] += in[i * C + c];
        }
        for (int x = 0; x < width; ++x) {
            // The added 2^23 is a half, for rounding. With box 3, mul is 5592405; three pixels of
            // 255 sum to 765, and the product plus the half shifts down to exactly 255.
            for (int c = 0; c < C; ++c)
                out[x * C + c] = std::uint8_t((sum[c] * mul + (1u << 23)) >> 24);
            // Slides the window by one pixel, so the cost per pixel is the same for any box. With
            // box 4 the window at x = 3 covers 1..4; pixel 1 leaves and 5 enters. The leaving
            // pixel is read after its output was written, so src and dst must not be the same
            // buffer.
            int leaving = x - before;
            int entering = x + after + 1;
            if (leaving >= 0) {
                for (int c = 0; c < C; ++c)
                    sum[c] -= in[leaving * C + c];
            }
            if (entering < width) {
                for (int c = 0; c < C; ++c)
                    sum[c] += in[entering * C + c];
            }
        }
    }
}

// One pass down the columns, walking rows in memory order with a row of
// running sums, so that the pass stays in cache whatever the image's width.
void blurColumns(const std::uint8_t* src, std::uint8_t* dst, int rowBytes, int height, int strideBytes, int box,
    std::uint32_t* sums)
{
    const int before = box / 2;
    const int after = box - 1 - before;
    const std::uint32_t mul = ((1u << 24) + std::uint32_t(box) / 2) / std::uint32_t(box);
    // The sums live in shared scratch memory and still hold the values of the previous pass, so
    // they have to be cleared before the first window is added up.
    std::fill(sums, sums + rowBytes, 0u);
    for (int i = 0; i <= after && i < height; ++i) {
        const std::uint8_t* in = src + std::ptrdiff_t(i) * strideBytes;
        for (int x = 0; x < rowBytes; ++x)
            sums[x] += in[x];
    }
    // Works like the row pass, with one running sum per byte of the row. Channels need no separate
    // handling, because a column of bytes belongs to a single channel.
    for (int y = 0; y < height; ++y) {
        std::uint8_t* out = dst + std::ptrdiff_t(y) * strideBytes;
        for (int x = 0; x < rowBytes; ++x)
            out[x] = std::uint8_t((sums[x] * mul + (1u << 23)) >> 24);
        int leaving = y - before;
        int entering = y + after + 1;
        if (leaving >= 0) {
            const std::uint8_t* in = src + std::ptrdiff_t(leaving) * strideBytes;
            for (int x = 0; x < rowBytes; ++x)
                sums[x] -= in[x];
        }
        if (entering < height) {
            const std::uint8_t* in = src + std::ptrdiff_t(entering) * strideBytes;
            for (int x = 0; x < rowBytes; ++x)
                sums[x] += in[x];
        }
    }
}

void copyRows(const std::uint8_t* src, std::uint8_t* dst, int rowBytes, int height, int strideBytes)
{
    for (int y = 0; y < height; ++y)
        std::copy_n(src + std::ptrdiff_t(y) * strideBytes, rowBytes, dst + std::ptrdiff_t(y) * strideBytes);
}

void blurFilter(PixelImage image, const BlurFilter& f, double scale, FilterScratch& scratch)
{
    // The stride counts pixels, boxBlur wants bytes. All four channels are blurred alike while
    // premultiplied, so transparent pixels add no colour to the mean and the byte order doesn't
    // matter.
    boxBlur(reinterpret_cast<std::uint8_t*>(image.pixels), image.width, image.height, image.stride * 4, 4,
        blurBox(f.blurX, scale), blurBox(f.blurY, scale), passesOf(f.passes), scratch);
}

// The object's alpha, moved by `offset`, in a plane of the image's size.
std::vector<std::uint8_t>& alphaPlane(PixelImage image, Offset offset, FilterScratch& scratch, int index)
{
    // Rows are packed at the image's width, without its stride. The plane may be longer than asked
    // for and hold old data, so each pixel of the image's area is written, with 0 where the moved
    // source lies outside.
    auto& plane = scratch.plane(index, std::size_t(image.width) * std::size_t(image.height));
    for (int y = 0; y < image.height; ++y) {
        std::uint8_t* out = plane.data() + std::ptrdiff_t(y) * image.width;
        int sy = y - offset.y;
        if (sy < 0 || sy >= image.height) {
            std::fill_n(out, image.width, std::uint8_t(0));
            continue;
        }
        const std::uint32_t* in = &image.at(0, sy);
        for (int x = 0; x < image.width; ++x) {
            // Reads backwards along the offset: with offset.x = 3, output column 3 shows source
            // column 0 and columns 0 to 2 are transparent.
            int sx = x - offset.x;
            out[x] = sx >= 0 && sx < image.width ? std::uint8_t(in[sx] >> 24) : 0;
        }
    }
    return plane;
}

// Sizes and offset are in device pixels, already scaled and clamped. Callers fill the struct by
// position, so a change to the field order has to be made in each of those lists too.
struct ShadowParams {
    int boxX, boxY, passes;
    Offset offset;
    int strength; // 1/256 units
    bool inner, knockout, compositeSource;
};

// Drop shadows and glows: the object's alpha, offset and blurred, scaled by
// the strength, coloured through `colors`, and composited under the object
// (outer) or inside its shape (inner). Knockout keeps only the effect where
// the object is not (outer) or is (inner); without composite source the
// object itself is hidden.
void shadowFilter(PixelImage image, const ShadowParams& p, const CoverageTable& colors, FilterScratch& scratch)
{
    // The alpha is copied out before any pixel is changed, since the loop below overwrites the
    // image it came from. boxBlur works in plane 3, so this reference stays valid across the call.
    auto& plane = alphaPlane(image, p.offset, scratch, 0);
    if (p.inner) {
        // An inner shadow is cast by what surrounds the shape. Inverting after the move also makes
        // the uncovered border, which alphaPlane left at 0, count as surroundings.
        for (std::uint8_t& v : plane)
            v = std::uint8_t(255 - v);
    }
    boxBlur(plane.data(), image.width, image.height, image.width, 1, p.boxX, p.boxY, p.passes, scratch);
    for (int y = 0; y < image.height; ++y) {
        const std::uint8_t* shadow = plane.data() + std::ptrdiff_t(y) * image.width;
        std::uint32_t* row = &image.at(0, y);
        for (int x = 0; x < image.width; ++x) {
            std::uint32_t source = row[x];
            std::uint32_t sa = source >> 24;
            // Coverage 100 at strength 512 (2.0) becomes (51200 + 128) >> 8 = 200. From 128 on the
            // same strength would pass 255, so the cap keeps the table index in range and leaves a
            // solid core with soft edges.
            std::uint32_t s = std::min<std::uint32_t>(255, (shadow[x] * std::uint32_t(p.strength) + 128) >> 8);
            std::uint32_t glow = colors[s];
            std::uint32_t result;
            if (p.inner) {
                // Scaling by the object's own alpha keeps the inner effect within its shape, soft
                // edges included, so it can then lie on top of the object.
                glow = scalePixel(glow, sa);
                result = p.knockout || !p.compositeSource ? glow : over(glow, source);
            } else if (p.knockout) {
                // Tested before compositeSource, so an outer knockout gives the same result
                // whether or not the source is to be composited.
                result = scalePixel(glow, 255 - sa);
            } else if (!p.compositeSource) {
                result = glow;
            } else {
                result = over(source, glow);
            }
            row[x] = result;
        }
    }
}

struct BevelParams {
    int boxX, boxY, passes;
    Offset offset;
    int strength;
    bool inner, knockout, onTop;
};

// Bevels: the blurred alpha seen one offset back along the filter's angle
// and one offset forward; the highlight shows on edges that face the angle
// (alpha behind, none ahead), the shadow on edges that face away, inside the
// shape, outside it or over both (on top, which covers the object).
// `pick` turns the signed difference (-255..255) into the effect's pixel.
template<typename Pick>
void bevelFilter(PixelImage image, const BevelParams& p, FilterScratch& scratch, Pick pick)
{
    auto& plane = alphaPlane(image, {}, scratch, 0);
    boxBlur(plane.data(), image.width, image.height, image.width, 1, p.boxX, p.boxY, p.passes, scratch);
    // A row of the blurred alpha, or null beyond the picture (all zero).
    auto rowAt = [&](int y) -> const std::uint8_t* {
        return y < 0 || y >= image.height ? nullptr : plane.data() + std::ptrdiff_t(y) * image.width;
    };
    auto sample = [&](const std::uint8_t* row, int x) -> int {
        return row && unsigned(x) < unsigned(image.width) ? row[x] : 0;
    };
    // The effect's pixel for every difference, -255 at index 0.
    std::array<std::uint32_t, 511> effects;
    for (int delta = -255; delta <= 255; ++delta)
        effects[std::size_t(delta + 255)] = pick(delta);
    for (int y = 0; y < image.height; ++y) {
        std::uint32_t* row = &image.at(0, y);
        const std::uint8_t* behind = rowAt(y - p.offset.y);
        const std::uint8_t* ahead = rowAt(y + p.offset.y);
        for (int x = 0; x < image.width; ++x) {
            int lit = sample(behind, x - p.offset.x);
            int dark = sample(ahead, x + p.offset.x);
            int delta = std::clamp(((lit - dark) * p.strength) / 256, -255, 255);
            std::uint32_t picked = effects[std::size_t(delta + 255)];
            std::uint32_t source = row[x];
            if (picked == 0) {
                // No effect here (flat alpha, most of the picture): the
                // object stays, or nothing when it is knocked out.
                row[x] = p.knockout ? 0 : source;
                continue;
            }
            std::uint32_t sa = source >> 24;
            std::uint32_t region = p.onTop ? 255 : (p.inner ? sa : 255 - sa);
            if (region == 0) {
                row[x] = p.knockout ? 0 : source;
                continue;
            }
            std::uint32_t effect = region == 255 ? picked : scalePixel(picked, region);
            std::uint32_t result;
            // Knockout leaves the effect alone, where its region lets it show.
            if (p.knockout)
                result = effect;
            else if (p.inner)
                result = over(sa > 0 ? effect : 0, source);
            else if (p.onTop)
                result = over(effect, source);
            else
                result = over(source, effect);
            row[x] = result;
        }
    }
}

void bevel(PixelImage image, const BevelFilter& f, double scale, FilterScratch& scratch)
{
    BevelParams p { blurBox(f.blurX, scale), blurBox(f.blurY, scale), passesOf(f.passes),
        offsetOf(f.angle, f.distance, scale), strength256(f.strength), f.inner, f.knockout, f.onTop };
    CoverageTable highlight = coverageTable(f.highlightColor);
    CoverageTable shadow = coverageTable(f.shadowColor);
    // A flat area has delta 0 and picks highlight[0], which is transparent, so the inside of an
    // evenly filled shape keeps its colour.
    bevelFilter(image, p, scratch, [&](int delta) {
        return delta >= 0 ? highlight[std::size_t(delta)] : shadow[std::size_t(-delta)];
    });
}

void gradientFilter(PixelImage image, const GradientFilter& f, double scale, FilterScratch& scratch)
{
    CoverageTable colors = gradientTable(f.stops);
    // The glow kind uses the blurred coverage itself as the position in the gradient, from 0 for
    // none to 255 for full, and unlike the plain glow it honours angle and distance.
    if (f.kind == GradientFilter::Kind::Glow) {
        ShadowParams p { blurBox(f.blurX, scale), blurBox(f.blurY, scale), passesOf(f.passes),
            offsetOf(f.angle, f.distance, scale), strength256(f.strength), f.inner, f.knockout, f.compositeSource };
        shadowFilter(image, p, colors, scratch);
        return;
    }
    // The gradient runs from the shadow (left) through the middle to the
    // highlight (right).
    BevelParams p { blurBox(f.blurX, scale), blurBox(f.blurY, scale), passesOf(f.passes),
        offsetOf(f.angle, f.distance, scale), strength256(f.strength), f.inner, f.knockout, f.onTop };
    // Maps the signed slope to a table index: -255 gives 0, 0 gives 127 and 255 gives 255. Flat
    // areas therefore take the colour in the middle of the gradient, which shows unless it is
    // transparent.
    bevelFilter(image, p, scratch, [&](int delta) { return colors[std::size_t((delta + 255) / 2)]; });
}

// The matrix works on straight colour in 0..255 units.
void colorMatrixFilter(PixelImage image, const ColorMatrixFilter& f)
{
    const auto& m = f.matrix;
    for (int y = 0; y < image.height; ++y) {
        std::uint32_t* row = &image.at(0, y);
        for (int x = 0; x < image.width; ++x) {
            std::uint32_t p = row[x];
            float a = float(p >> 24);
            // Undoes the premultiplication: alpha 128 with red 64 gives a straight red of 127.5. A
            // transparent pixel has no colour to recover and counts as black.
            float k = a > 0 ? 255.0f / a : 0.0f;
            float r = float((p >> 16) & 0xff) * k, g = float((p >> 8) & 0xff) * k, b = float(p & 0xff) * k;
            // Each output channel has a row of five: four weights and a constant, with the rows
            // starting at 0, 5, 10 and 15 for red, green, blue and alpha. The constant also
            // applies to empty pixels, so a matrix can make them visible.
            auto channel = [&](std::size_t i) { return m[i] * r + m[i + 1] * g + m[i + 2] * b + m[i + 3] * a + m[i + 4]; };
            row[x] = premultiply(roundByte(channel(15)), roundByte(channel(0)), roundByte(channel(5)),
                roundByte(channel(10)));
        }
    }
}

// Each pixel becomes the weighted sum of its neighbours in straight colour,
// divided and biased; pixels beyond the edge repeat the edge (clamp) or take
// the default colour.
void convolutionFilter(PixelImage image, const ConvolutionFilter& f, FilterScratch& scratch)
{
    const int mx = f.matrixX, my = f.matrixY;
    if (mx == 0 || my == 0 || mx * my > kMaxConvolutionCells || f.matrix.size() < std::size_t(mx * my))
        return;
    const int w = image.width, h = image.height;
    // The sum for a pixel needs the original values of its neighbours, some of which have been
    // overwritten in the image by then. The copy also spares converting each pixel to straight
    // colour once per matrix cell.
    auto& straight = scratch.plane(1, std::size_t(w) * std::size_t(h) * 4);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            std::uint32_t p = image.at(x, y);
            std::uint32_t a = p >> 24;
            std::uint8_t* out = &straight[(std::size_t(y) * std::size_t(w) + std::size_t(x)) * 4];
            for (int c = 0; c < 3; ++c) {
                std::uint32_t v = (p >> (16 - 8 * c)) & 0xff;
                // Rounded division: 64 at alpha 128 becomes (16320 + 64) / 128 = 128. The cap
                // covers a channel larger than its alpha, which would otherwise wrap.
                out[c] = a ? std::uint8_t(std::min<std::uint32_t>(255, (v * 255 + a / 2) / a)) : 0;
            }
            out[3] = std::uint8_t(a);
        }
    }
    const std::array<float, 4> fallback { float(f.defaultColor.r), float(f.defaultColor.g), float(f.defaultColor.b),
        float(f.defaultColor.a) };
    const float divisor = f.divisor != 0 ? f.divisor : 1.0f;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            std::array<float, 4> sum {};
            for (int j = 0; j < my; ++j) {
                for (int i = 0; i < mx; ++i) {
                    float weight = f.matrix[std::size_t(j * mx + i)];
                    // The cell at mx / 2, my / 2 lies on the pixel itself. A width of 3 reaches
                    // from -1 to 1, a width of 4 from -2 to 1. The matrix is applied as stored,
                    // without mirroring.
                    int sx = x + i - mx / 2, sy = y + j - my / 2;
                    bool inside = sx >= 0 && sy >= 0 && sx < w && sy < h;
                    if (!inside && !f.clamp) {
                        for (int c = 0; c < 4; ++c)
                            sum[std::size_t(c)] += weight * fallback[std::size_t(c)];
                        continue;
                    }
                    sx = std::clamp(sx, 0, w - 1);
                    sy = std::clamp(sy, 0, h - 1);
                    const std::uint8_t* in = &straight[(std::size_t(sy) * std::size_t(w) + std::size_t(sx)) * 4];
                    for (int c = 0; c < 4; ++c)
                        sum[std::size_t(c)] += weight * float(in[c]);
                }
            }
            const std::uint8_t* self = &straight[(std::size_t(y) * std::size_t(w) + std::size_t(x)) * 4];
            auto value = [&](int c) { return roundByte(sum[std::size_t(c)] / divisor + f.bias); };
            // With preserveAlpha only the colours are convolved. In both cases they are
            // premultiplied with the alpha that is written, so the pixel stays valid for the next
            // filter.
            std::uint32_t a = f.preserveAlpha ? self[3] : value(3);
            image.at(x, y) = premultiply(a, value(0), value(1), value(2));
        }
    }
}

// A pass spreads the picture by at most half a box; the extra pixel is a reserve. Box 4 with 3
// passes gives (2 + 1) * 3 = 9.
int blurReach(double blurX, double scale, std::uint8_t passes) { return (blurBox(blurX, scale) / 2 + 1) * passesOf(passes); }

}

// Only ever grows, so repeated filtering stops allocating once the largest size was seen. The
// contents are left as they were, and a larger request for the same index may move the buffer and
// leave older pointers to it dangling.
std::vector<std::uint8_t>& FilterScratch::plane(int index, std::size_t size)
{
    auto& plane = m_planes[std::clamp(index, 0, 3)];
    if (plane.size() < size)
        plane.resize(size);
    return plane;
}

std::vector<std::uint32_t>& FilterScratch::sums(std::size_t size)
{
    if (m_sums.size() < size)
        m_sums.resize(size);
    return m_sums;
}

int blurBox(double blur, double pixelScale)
{
    // A blur of 1 or less copies the picture as it is, however large it is
    // shown. Beyond that the box is centred on each pixel, so it spans an
    // odd number of them: the largest odd width within the blur amount in
    // device pixels (20 blur over 19), and at least 3.
    if (!(blur > 1))
        return 1;
    int size = int(std::clamp(blur * pixelScale, 0.0, kMaxFilterSize) + 1e-6);
    size = size % 2 == 0 ? size - 1 : size;
    return std::max(size, 3);
}

void boxBlur(std::uint8_t* data, int width, int height, int strideBytes, int channels, int boxX, int boxY, int passes,
    FilterScratch& scratch)
{
    // Past this test at least one box is larger than 1, so the branch without a row pass can rely
    // on boxY being above 1.
    if ((boxX <= 1 && boxY <= 1) || width <= 0 || height <= 0 || (channels != 1 && channels != 4))
        return;
    const int rowBytes = width * channels;
    std::uint8_t* temp = scratch.plane(kBlurPlane, std::size_t(strideBytes) * std::size_t(height)).data();
    std::uint32_t* sums = scratch.sums(std::size_t(rowBytes)).data();
    // Each pass has to end with its result in data, because the next one reads from there. Two
    // axes go to temp and back by themselves; a single axis needs the copy.
    for (int pass = 0; pass < passes; ++pass) {
        if (boxX > 1) {
            if (channels == 4)
                blurRows<4>(data, temp, width, height, strideBytes, boxX);
            else
                blurRows<1>(data, temp, width, height, strideBytes, boxX);
            if (boxY > 1)
                blurColumns(temp, data, rowBytes, height, strideBytes, boxY, sums);
            else
                copyRows(temp, data, rowBytes, height, strideBytes);
        } else {
            blurColumns(data, temp, rowBytes, height, strideBytes, boxY, sums);
            copyRows(temp, data, rowBytes, height, strideBytes);
        }
    }
}

FilterReach filterReach(const std::vector<Filter>& filters, double scale)
{
    FilterReach reach;
    // Grows both sides alike, even though an offset moves the effect only one way. Reaches add up
    // over the list, since a later filter spreads what an earlier one already spread: 9 pixels and
    // then 17 need 26.
    auto grow = [&](int x, int y) {
        reach.left += x;
        reach.right += x;
        reach.top += y;
        reach.bottom += y;
    };
    auto blurred = [&](double blurX, double blurY, std::uint8_t passes, double angle, double distance) {
        Offset offset = offsetOf(angle, distance, scale);
        grow(blurReach(blurX, scale, passes) + std::abs(offset.x), blurReach(blurY, scale, passes) + std::abs(offset.y));
    };
    for (const Filter& filter : filters) {
        if (const auto* blur = std::get_if<BlurFilter>(&filter))
            blurred(blur->blurX, blur->blurY, blur->passes, 0, 0);
        else if (const auto* shadow = std::get_if<DropShadowFilter>(&filter))
            blurred(shadow->blurX, shadow->blurY, shadow->passes, shadow->angle, shadow->distance);
        else if (const auto* glow = std::get_if<GlowFilter>(&filter))
            blurred(glow->blurX, glow->blurY, glow->passes, 0, 0);
        else if (const auto* bevel = std::get_if<BevelFilter>(&filter))
            blurred(bevel->blurX, bevel->blurY, bevel->passes, bevel->angle, bevel->distance);
        else if (const auto* gradient = std::get_if<GradientFilter>(&filter))
            blurred(gradient->blurX, gradient->blurY, gradient->passes, gradient->angle, gradient->distance);
    }
    return reach;
}

void applyFilters(PixelImage image, const std::vector<Filter>& filters, double scale, FilterScratch& scratch)
{
    if (!image.pixels || image.width <= 0 || image.height <= 0)
        return;
    for (const Filter& filter : filters) {
        if (const auto* blur = std::get_if<BlurFilter>(&filter)) {
            blurFilter(image, *blur, scale, scratch);
        } else if (const auto* s = std::get_if<DropShadowFilter>(&filter)) {
            ShadowParams p { blurBox(s->blurX, scale), blurBox(s->blurY, scale), passesOf(s->passes),
                offsetOf(s->angle, s->distance, scale), strength256(s->strength), s->inner, s->knockout,
                s->compositeSource };
            shadowFilter(image, p, coverageTable(s->color), scratch);
        } else if (const auto* g = std::get_if<GlowFilter>(&filter)) {
            // A glow is a shadow without offset, so its empty Offset leaves the alpha in place.
            ShadowParams p { blurBox(g->blurX, scale), blurBox(g->blurY, scale), passesOf(g->passes), {},
                strength256(g->strength), g->inner, g->knockout, g->compositeSource };
            shadowFilter(image, p, coverageTable(g->color), scratch);
        } else if (const auto* b = std::get_if<BevelFilter>(&filter)) {
            bevel(image, *b, scale, scratch);
        } else if (const auto* gradient = std::get_if<GradientFilter>(&filter)) {
            gradientFilter(image, *gradient, scale, scratch);
        } else if (const auto* convolution = std::get_if<ConvolutionFilter>(&filter)) {
            convolutionFilter(image, *convolution, scratch);
        } else if (const auto* matrix = std::get_if<ColorMatrixFilter>(&filter)) {
            colorMatrixFilter(image, *matrix);
        }
    }
}

}
