// flash.display.BitmapData: a rectangle of pixels that scripts read, write,
// fill and copy. Rectangles given in fractions of a pixel snap their edges
// to the nearest pixel (halves to even), as the reference does.

#include "BitmapDataObject.h"

#include "../builtins/ByteArray.h"
#include "../display/Display.h"
#include "../geom/Geom.h"

#include <velmora/swf/bitmap/BitmapTags.h>
#include <velmora/swf/render/BitmapLibrary.h>

#include <algorithm>
#include <cmath>
#include <numeric>

namespace velmora::swf::avm2 {

namespace {

// The largest bitmap: 8191 pixels a side and 16777215 pixels in all.
constexpr std::uint32_t kMaxSide = 8191;
constexpr std::uint64_t kMaxPixels = 16777215;

[[noreturn]] void invalid(Vm& vm)
{
    vm.throwError(ErrorType::ArgumentError, 2015, "Invalid BitmapData.");
}

BitmapDataObject* raw(Vm& vm, const Value& v)
{
    if (v.isObject())
        if (auto* b = dynamic_cast<BitmapDataObject*>(v.o))
            return b;
    vm.throwError(ErrorType::TypeError, 1034, "Type Coercion failed: cannot convert " + vm.describeForError(v)
            + " to flash.display.BitmapData.");
}

BitmapDataObject* self(Vm& vm, const Value& v) { return asBitmapData(vm, v, "this"); }

std::uint8_t roundedChannel(double v)
{
    return std::uint8_t(std::clamp(std::lround(v), 0L, 255L));
}

// What the store makes of a colour: opaque bitmaps drop alpha.
std::uint32_t stored(const BitmapDataObject* b, std::uint32_t argb)
{
    return b->transparent ? premultiply(argb) : (argb | 0xFF000000u);
}

struct PixelRect {
    std::int64_t x0, y0, x1, y1; // clipped to the bitmap, x1 and y1 excluded
    bool empty() const { return x1 <= x0 || y1 <= y0; }
};

PixelRect clip(const BitmapDataObject* b, double x, double y, double w, double h)
{
    auto snap = [](double v) { return std::isfinite(v) ? std::int64_t(std::clamp(std::nearbyint(v), -1e12, 1e12)) : 0; };
    PixelRect r { snap(x), snap(y), snap(x + w), snap(y + h) };
    r.x0 = std::max<std::int64_t>(r.x0, 0);
    r.y0 = std::max<std::int64_t>(r.y0, 0);
    r.x1 = std::min<std::int64_t>(r.x1, b->width);
    r.y1 = std::min<std::int64_t>(r.y1, b->height);
    return r;
}

PixelRect clip(Vm& vm, const BitmapDataObject* b, const Value& rect)
{
    GeomObject* g = asGeom(vm, rect, GeomClass::Rectangle, "rect");
    return clip(b, g->v[0], g->v[1], g->v[2], g->v[3]);
}

bool inside(const BitmapDataObject* b, std::int64_t x, std::int64_t y)
{
    return x >= 0 && y >= 0 && x < std::int64_t(b->width) && y < std::int64_t(b->height);
}

std::int64_t coordinate(Vm& vm, Args args, std::size_t i)
{
    double d = vm.toNumber(arg(args, i));
    return std::isfinite(d) ? std::int64_t(std::clamp(std::trunc(d), -1e12, 1e12)) : -1;
}

// The bitmap character that a class (or its nearest linked base) stands
// for; null when none.
const Character* linkedCharacter(Vm& vm, ClassObject* cls)
{
    const Character* character = linkedSymbol(vm, cls);
    bool isBitmap = character
        && (std::holds_alternative<JpegBitmap>(*character) || std::holds_alternative<LosslessBitmap>(*character));
    return isBitmap ? character : nullptr;
}

// A class linked to a library image starts with its pixels, at the image's
// own size, whatever size the script asks for. An image that does not
// decode leaves one opaque black pixel, or none when it is declared empty.
bool fillFromLibrary(Vm& vm, BitmapDataObject* b, ClassObject* cls)
{
    const Character* character = linkedCharacter(vm, cls);
    if (!character)
        return false;
    const Movie& movie = *displayState(vm).stage.movie;
    auto decoded = render::decodeBitmapCharacter(movie, *character);
    if (const auto* lossless = std::get_if<LosslessBitmap>(character))
        b->transparent = lossless->hasAlpha;
    else if (const auto* jpeg = std::get_if<JpegBitmap>(character))
        b->transparent = !jpeg->compressedAlpha.empty() || bitmap::looksLikePngOrGif(jpeg->imageData);
    if (decoded.ok() && decoded.value().width > 0 && decoded.value().height > 0
        && std::uint32_t(decoded.value().width) <= kMaxSide && std::uint32_t(decoded.value().height) <= kMaxSide
        && std::uint64_t(decoded.value().width) * std::uint64_t(decoded.value().height) <= kMaxPixels) {
        bitmap::Bitmap image = decoded.release_value();
        vm.charge(image.pixels.size() * 4);
        b->width = std::uint32_t(image.width);
        b->height = std::uint32_t(image.height);
        b->pixels = std::move(image.pixels);
    } else if (const auto* lossless = std::get_if<LosslessBitmap>(character);
               lossless && (lossless->width == 0 || lossless->height == 0)) {
        // An image declared empty stays empty (0 by 0), as the reference keeps it.
        b->width = b->height = 0;
        b->pixels.clear();
    } else {
        b->width = b->height = 1;
        b->pixels.assign(1, 0xFF000000u);
    }
    b->touched();
    return true;
}

Value init(Vm& vm, Value v, Args args)
{
    BitmapDataObject* b = raw(vm, v);
    if (fillFromLibrary(vm, b, b->klass))
        return Value();
    double w = vm.toNumber(arg(args, 0)), h = vm.toNumber(arg(args, 1));
    std::int64_t width = std::isfinite(w) ? std::int64_t(w) : 0, height = std::isfinite(h) ? std::int64_t(h) : 0;
    if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide || std::uint64_t(width * height) > kMaxPixels)
        invalid(vm);
    b->width = std::uint32_t(width);
    b->height = std::uint32_t(height);
    b->transparent = args.size() > 2 ? vm.toBoolean(args[2]) : true;
    std::uint32_t fill = args.size() > 3 ? vm.toUint32(args[3]) : 0xFFFFFFFFu;
    vm.charge(std::size_t(width * height) * 4);
    b->pixels.assign(std::size_t(width * height), stored(b, fill));
    b->touched();
    return Value();
}

Value getPixel(Vm& vm, Value v, Args a)
{
    BitmapDataObject* b = self(vm, v);
    std::int64_t x = coordinate(vm, a, 0), y = coordinate(vm, a, 1);
    if (!inside(b, x, y))
        return Value::integer(0);
    return Value::number(double(unpremultiply(b->pixels[std::size_t(y * b->width + x)]) & 0xFFFFFF));
}

Value getPixel32(Vm& vm, Value v, Args a)
{
    BitmapDataObject* b = self(vm, v);
    std::int64_t x = coordinate(vm, a, 0), y = coordinate(vm, a, 1);
    if (!inside(b, x, y))
        return Value::integer(0);
    std::uint32_t p = b->pixels[std::size_t(y * b->width + x)];
    return Value::number(double(b->transparent ? unpremultiply(p) : p));
}

Value setPixel(Vm& vm, Value v, Args a)
{
    BitmapDataObject* b = self(vm, v);
    std::int64_t x = coordinate(vm, a, 0), y = coordinate(vm, a, 1);
    if (!inside(b, x, y))
        return Value();
    std::uint32_t& p = b->pixels[std::size_t(y * b->width + x)];
    std::uint32_t alpha = b->transparent ? unpremultiply(p) & 0xFF000000u : 0xFF000000u;
    p = stored(b, alpha | (vm.toUint32(arg(a, 2)) & 0xFFFFFF));
    b->touched();
    return Value();
}

Value setPixel32(Vm& vm, Value v, Args a)
{
    BitmapDataObject* b = self(vm, v);
    std::int64_t x = coordinate(vm, a, 0), y = coordinate(vm, a, 1);
    if (inside(b, x, y))
        b->pixels[std::size_t(y * b->width + x)] = stored(b, vm.toUint32(arg(a, 2)));
    b->touched();
    return Value();
}

// fillRect(rect, color): a rectangle with a negative width or height
// covers the same pixels as its mirror image (x + width to x).
Value fillRect(Vm& vm, Value v, Args a)
{
    BitmapDataObject* b = self(vm, v);
    GeomObject* g = asGeom(vm, arg(a, 0), GeomClass::Rectangle, "rect");
    double x = g->v[0], y = g->v[1], w = g->v[2], h = g->v[3];
    if (w < 0)
        x += w, w = -w;
    if (h < 0)
        y += h, h = -h;
    PixelRect r = clip(b, x, y, w, h);
    std::uint32_t colour = stored(b, vm.toUint32(arg(a, 1)));
    for (std::int64_t y = r.y0; y < r.y1; ++y)
        std::fill_n(b->pixels.begin() + std::ptrdiff_t(y * b->width + r.x0), std::size_t(std::max<std::int64_t>(r.x1 - r.x0, 0)), colour);
    b->touched();
    return Value();
}

// Writes the rectangle's pixels, unmultiplied ARGB big-endian, into `out`
// from its position on (growing it as needed); the position ends after them.
void writePixels(Vm& vm, const BitmapDataObject* b, const PixelRect& r, ByteArrayObject* out)
{
    if (r.empty())
        return;
    std::size_t at = out->position;
    std::size_t end = at + std::size_t((r.x1 - r.x0) * (r.y1 - r.y0) * 4);
    if (end > out->bytes.size())
        resizeByteArray(vm, out, end);
    for (std::int64_t y = r.y0; y < r.y1; ++y)
        for (std::int64_t x = r.x0; x < r.x1; ++x) {
            std::uint32_t p = b->pixels[std::size_t(y * b->width + x)];
            if (b->transparent)
                p = unpremultiply(p);
            for (int shift = 24; shift >= 0; shift -= 8)
                out->bytes[at++] = std::uint8_t(p >> shift);
        }
    out->position = std::uint32_t(at);
}

// getPixels(rect): the rectangle's pixels in a new ByteArray.
Value getPixels(Vm& vm, Value v, Args a)
{
    BitmapDataObject* b = self(vm, v);
    PixelRect r = clip(vm, b, arg(a, 0));
    ByteArrayObject* out = newByteArray(vm);
    writePixels(vm, b, r, out);
    return Value::object(out);
}

Value copyPixelsToByteArray(Vm& vm, Value v, Args a)
{
    BitmapDataObject* b = self(vm, v);
    PixelRect r = clip(vm, b, arg(a, 0));
    if (arg(a, 1).isNullish())
        vm.throwError(ErrorType::TypeError, 2007, "Parameter data must be non-null.");
    auto* out = dynamic_cast<ByteArrayObject*>(arg(a, 1).isObject() ? arg(a, 1).o : nullptr);
    if (!out)
        vm.throwError(ErrorType::TypeError, 1034, "Type Coercion failed: cannot convert " + vm.describeForError(arg(a, 1))
                + " to flash.utils.ByteArray.");
    writePixels(vm, b, r, out);
    return Value();
}

Value getVector(Vm& vm, Value v, Args a)
{
    BitmapDataObject* b = self(vm, v);
    PixelRect r = clip(vm, b, arg(a, 0));
    Value list = vm.constructClass(vectorClassFor(vm, vm.uintClass), {});
    auto* items = static_cast<ArrayObject*>(list.o);
    for (std::int64_t y = r.y0; y < r.y1; ++y)
        for (std::int64_t x = r.x0; x < r.x1; ++x) {
            std::uint32_t p = b->pixels[std::size_t(y * b->width + x)];
            items->items.push_back(Value::number(double(b->transparent ? unpremultiply(p) : p)));
        }
    return list;
}

// A premultiplied pixel with every channel scaled by alpha / 255.
std::uint32_t scaled(std::uint32_t p, std::uint32_t alpha)
{
    if (alpha == 255)
        return p;
    std::uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8)
        out |= (((p >> shift) & 0xFF) * alpha / 255) << shift;
    return out;
}

// Premultiplied `source` over `dest`: what shows through is dest scaled by
// the source's missing alpha, rounded down.
std::uint32_t over(std::uint32_t source, std::uint32_t dest)
{
    std::uint32_t rest = 255 - (source >> 24);
    if (rest == 0)
        return source;
    std::uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        std::uint32_t c = ((source >> shift) & 0xFF) + ((dest >> shift) & 0xFF) * rest / 255;
        out |= std::min<std::uint32_t>(c, 255) << shift;
    }
    return out;
}

// copyPixels(source, sourceRect, destPoint, alphaBitmapData, alphaPoint,
// mergeAlpha): the pixels go to the point, their alpha first multiplied by
// the alpha bitmap's (read from alphaPoint on) when one is given, and drawn
// over what is there when mergeAlpha is set, else replacing it. An opaque
// destination takes the premultiplied colour with full alpha.
Value copyPixels(Vm& vm, Value v, Args a)
{
    BitmapDataObject* b = self(vm, v);
    BitmapDataObject* source = asBitmapData(vm, arg(a, 0), "sourceBitmapData");
    GeomObject* rect = asGeom(vm, arg(a, 1), GeomClass::Rectangle, "sourceRect");
    GeomObject* point = asGeom(vm, arg(a, 2), GeomClass::Point, "destPoint");
    BitmapDataObject* alphaSource = arg(a, 3).isNullish() ? nullptr : asBitmapData(vm, arg(a, 3), "alphaBitmapData");
    std::int64_t ax = 0, ay = 0;
    if (alphaSource && !arg(a, 4).isNullish()) {
        GeomObject* alphaPoint = asGeom(vm, arg(a, 4), GeomClass::Point, "alphaPoint");
        ax = std::isfinite(alphaPoint->v[0]) ? std::int64_t(std::clamp(std::nearbyint(alphaPoint->v[0]), -1e12, 1e12)) : 0;
        ay = std::isfinite(alphaPoint->v[1]) ? std::int64_t(std::clamp(std::nearbyint(alphaPoint->v[1]), -1e12, 1e12)) : 0;
    }
    bool merge = a.size() > 5 && vm.toBoolean(a[5]);
    PixelRect from = clip(source, rect->v[0], rect->v[1], rect->v[2], rect->v[3]);
    std::int64_t rx = std::int64_t(std::nearbyint(rect->v[0])), ry = std::int64_t(std::nearbyint(rect->v[1]));
    std::int64_t dx = std::int64_t(std::nearbyint(point->v[0])) + (from.x0 - rx);
    std::int64_t dy = std::int64_t(std::nearbyint(point->v[1])) + (from.y0 - ry);
    std::vector<std::uint32_t> copy = source->pixels;
    std::vector<std::uint32_t> alphaCopy = alphaSource ? alphaSource->pixels : std::vector<std::uint32_t>();
    for (std::int64_t y = from.y0; y < from.y1; ++y)
        for (std::int64_t x = from.x0; x < from.x1; ++x) {
            std::int64_t tx = dx + (x - from.x0), ty = dy + (y - from.y0);
            if (!inside(b, tx, ty))
                continue;
            std::uint32_t p = copy[std::size_t(y * source->width + x)];
            if (!source->transparent)
                p |= 0xFF000000u;
            if (alphaSource) {
                std::int64_t px = ax + (x - rx), py = ay + (y - ry);
                std::uint32_t alpha = 0;
                if (inside(alphaSource, px, py))
                    alpha = alphaSource->transparent ? alphaCopy[std::size_t(py * alphaSource->width + px)] >> 24 : 255;
                p = scaled(p, alpha);
            }
            std::uint32_t& out = b->pixels[std::size_t(ty * b->width + tx)];
            if (merge)
                p = over(p, out);
            out = b->transparent ? p : (p | 0xFF000000u);
        }
    b->touched();
    return Value();
}

// noise(randomSeed, low, high, channelOptions, grayScale): every pixel
// gets channels drawn from the minimal-standard generator (seed times 16807
// modulo 2^31 - 1), each low plus the draw modulo the range; red, green and
// blue in that order (one grey draw for all three), then alpha. Channels
// not asked for are 0, alpha 255.
Value noise(Vm& vm, Value v, Args a)
{
    BitmapDataObject* b = self(vm, v);
    constexpr std::int64_t kModulus = 2147483647;
    double seedNumber = vm.toNumber(arg(a, 0));
    std::int64_t seed = std::isfinite(seedNumber) ? std::int64_t(std::fmod(std::trunc(std::fabs(seedNumber)), double(kModulus))) : 0;
    if (seed == 0)
        seed = 1;
    std::uint32_t low = a.size() > 1 ? vm.toUint32(a[1]) & 0xFF : 0;
    std::uint32_t high = a.size() > 2 ? vm.toUint32(a[2]) & 0xFF : 255;
    std::uint32_t channels = a.size() > 3 ? vm.toUint32(a[3]) : 7;
    bool grey = a.size() > 4 && vm.toBoolean(a[4]);
    std::uint32_t range = high >= low ? high - low + 1 : 1;
    auto draw = [&] {
        seed = seed * 16807 % kModulus;
        return low + std::uint32_t(seed % range);
    };
    for (std::uint32_t& p : b->pixels) {
        std::uint32_t argb = 0;
        if (grey) {
            std::uint32_t g = draw();
            argb = (g << 16) | (g << 8) | g;
        } else {
            for (int i = 0; i < 3; ++i)
                if (channels & (1u << i))
                    argb |= draw() << (16 - 8 * i);
        }
        std::uint32_t alpha = (channels & 8u) && b->transparent ? draw() : 255;
        p = stored(b, (alpha << 24) | argb);
    }
    b->touched();
    return Value();
}

// What a script reads of a stored pixel: unmultiplied ARGB.
std::uint32_t readable(const BitmapDataObject* b, std::uint32_t p)
{
    return b->transparent ? unpremultiply(p) : (p | 0xFF000000u);
}

enum class Comparison : std::uint8_t { Less, LessOrEqual, Greater, GreaterOrEqual, Equal, NotEqual };

Comparison comparisonNamed(Vm& vm, const Value& v)
{
    if (v.isNullish())
        vm.throwError(ErrorType::TypeError, 2007, "Parameter operation must be non-null.");
    std::string name = vm.toStdString(v);
    static const std::pair<const char*, Comparison> names[] = { { "<", Comparison::Less },
        { "<=", Comparison::LessOrEqual }, { ">", Comparison::Greater }, { ">=", Comparison::GreaterOrEqual },
        { "==", Comparison::Equal }, { "!=", Comparison::NotEqual } };
    for (const auto& [text, op] : names)
        if (name == text)
            return op;
    vm.throwError(ErrorType::ArgumentError, 2005, "Parameter 3 is of the incorrect type. Should be type Operation.");
}

bool compare(Comparison op, std::uint32_t a, std::uint32_t b)
{
    switch (op) {
    case Comparison::Less: return a < b;
    case Comparison::LessOrEqual: return a <= b;
    case Comparison::Greater: return a > b;
    case Comparison::GreaterOrEqual: return a >= b;
    case Comparison::Equal: return a == b;
    case Comparison::NotEqual: return a != b;
    }
    return false;
}

// threshold(source, sourceRect, destPoint, operation, threshold, color,
// mask, copySource): each source pixel whose masked value passes the test
// against the masked threshold becomes `color` at the point; the others are
// copied there when copySource is set. Answers how many passed.
Value threshold(Vm& vm, Value v, Args a)
{
    BitmapDataObject* b = self(vm, v);
    BitmapDataObject* source = asBitmapData(vm, arg(a, 0), "sourceBitmapData");
    GeomObject* rect = asGeom(vm, arg(a, 1), GeomClass::Rectangle, "sourceRect");
    GeomObject* point = asGeom(vm, arg(a, 2), GeomClass::Point, "destPoint");
    Comparison op = comparisonNamed(vm, arg(a, 3));
    std::uint32_t limit = vm.toUint32(arg(a, 4));
    std::uint32_t colour = a.size() > 5 ? vm.toUint32(a[5]) : 0;
    std::uint32_t mask = a.size() > 6 ? vm.toUint32(a[6]) : 0xFFFFFFFFu;
    bool copySource = a.size() > 7 && vm.toBoolean(a[7]);
    PixelRect from = clip(source, rect->v[0], rect->v[1], rect->v[2], rect->v[3]);
    std::int64_t dx = std::int64_t(std::nearbyint(point->v[0])) + (from.x0 - std::int64_t(std::nearbyint(rect->v[0])));
    std::int64_t dy = std::int64_t(std::nearbyint(point->v[1])) + (from.y0 - std::int64_t(std::nearbyint(rect->v[1])));
    std::vector<std::uint32_t> copy = source->pixels;
    std::int32_t passed = 0;
    for (std::int64_t y = from.y0; y < from.y1; ++y)
        for (std::int64_t x = from.x0; x < from.x1; ++x) {
            std::int64_t tx = dx + (x - from.x0), ty = dy + (y - from.y0);
            if (!inside(b, tx, ty))
                continue;
            std::uint32_t p = readable(source, copy[std::size_t(y * source->width + x)]);
            std::uint32_t& out = b->pixels[std::size_t(ty * b->width + tx)];
            if (compare(op, p & mask, limit & mask)) {
                out = stored(b, colour);
                ++passed;
            } else if (copySource) {
                out = stored(b, p);
            }
        }
    b->touched();
    return Value::integer(passed);
}

// copyChannel(source, sourceRect, destPoint, sourceChannel, destChannel):
// one unmultiplied channel of the source becomes one of the target's; an
// opaque target keeps its alpha. A channel that is not exactly one of the
// four bits copies nothing.
int channelShift(std::uint32_t channel)
{
    switch (channel) {
    case 1: return 16;
    case 2: return 8;
    case 4: return 0;
    case 8: return 24;
    default: return -1;
    }
}

Value copyChannel(Vm& vm, Value v, Args a)
{
    BitmapDataObject* b = self(vm, v);
    BitmapDataObject* source = asBitmapData(vm, arg(a, 0), "sourceBitmapData");
    GeomObject* rect = asGeom(vm, arg(a, 1), GeomClass::Rectangle, "sourceRect");
    GeomObject* point = asGeom(vm, arg(a, 2), GeomClass::Point, "destPoint");
    int from = channelShift(vm.toUint32(arg(a, 3))), to = channelShift(vm.toUint32(arg(a, 4)));
    if (from < 0 || to < 0 || (to == 24 && !b->transparent))
        return Value();
    PixelRect r = clip(source, rect->v[0], rect->v[1], rect->v[2], rect->v[3]);
    std::int64_t dx = std::int64_t(std::nearbyint(point->v[0])) + (r.x0 - std::int64_t(std::nearbyint(rect->v[0])));
    std::int64_t dy = std::int64_t(std::nearbyint(point->v[1])) + (r.y0 - std::int64_t(std::nearbyint(rect->v[1])));
    std::vector<std::uint32_t> copy = source->pixels;
    for (std::int64_t y = r.y0; y < r.y1; ++y)
        for (std::int64_t x = r.x0; x < r.x1; ++x) {
            std::int64_t tx = dx + (x - r.x0), ty = dy + (y - r.y0);
            if (!inside(b, tx, ty))
                continue;
            std::uint32_t value = (readable(source, copy[std::size_t(y * source->width + x)]) >> from) & 0xFF;
            std::uint32_t& out = b->pixels[std::size_t(ty * b->width + tx)];
            std::uint32_t argb = readable(b, out);
            argb = (argb & ~(0xFFu << to)) | (value << to);
            out = stored(b, argb);
        }
    b->touched();
    return Value();
}

// pixelDissolve(source, sourceRect, destPoint, randomSeed, numPixels,
// fillColor): numPixels distinct pixels of the rectangle, in an order the
// seed picks, take the source's pixels (or fillColor when the source is
// this bitmap). Answers the seed to pass next time to go on dissolving.
// The order is a walk through the rectangle with a step coprime to its
// area, so no pixel comes twice and nothing is allocated for it.
Value pixelDissolve(Vm& vm, Value v, Args a)
{
    BitmapDataObject* b = self(vm, v);
    BitmapDataObject* source = asBitmapData(vm, arg(a, 0), "sourceBitmapData");
    GeomObject* rect = asGeom(vm, arg(a, 1), GeomClass::Rectangle, "sourceRect");
    GeomObject* point = asGeom(vm, arg(a, 2), GeomClass::Point, "destPoint");
    std::int32_t seed = a.size() > 3 ? vm.toInt32(a[3]) : 0;
    std::int32_t count = a.size() > 4 ? vm.toInt32(a[4]) : 0;
    std::uint32_t fill = a.size() > 5 ? vm.toUint32(a[5]) : 0;
    PixelRect r = clip(source, rect->v[0], rect->v[1], rect->v[2], rect->v[3]);
    if (r.empty() || count <= 0)
        return Value::integer(seed);
    std::uint64_t w = std::uint64_t(r.x1 - r.x0), area = w * std::uint64_t(r.y1 - r.y0);
    std::uint64_t n = std::min<std::uint64_t>(std::uint64_t(count), area);
    std::uint64_t step = area / 2 + 1;
    while (std::gcd(step, area) != 1)
        ++step;
    std::uint64_t at = std::uint64_t(std::uint32_t(seed)) % area;
    std::int64_t dx = std::int64_t(std::nearbyint(point->v[0])) + (r.x0 - std::int64_t(std::nearbyint(rect->v[0])));
    std::int64_t dy = std::int64_t(std::nearbyint(point->v[1])) + (r.y0 - std::int64_t(std::nearbyint(rect->v[1])));
    std::vector<std::uint32_t> copy = source == b ? std::vector<std::uint32_t>() : source->pixels;
    for (std::uint64_t i = 0; i < n; ++i, at = (at + step) % area) {
        std::int64_t x = r.x0 + std::int64_t(at % w), y = r.y0 + std::int64_t(at / w);
        std::int64_t tx = dx + (x - r.x0), ty = dy + (y - r.y0);
        if (!inside(b, tx, ty))
            continue;
        std::uint32_t p = source == b ? stored(b, fill) : copy[std::size_t(y * source->width + x)];
        if (source != b && !source->transparent)
            p |= 0xFF000000u;
        b->pixels[std::size_t(ty * b->width + tx)] = b->transparent ? p : (p | 0xFF000000u);
    }
    b->touched();
    return Value::integer(std::int32_t(std::uint32_t(at)));
}

Value clone(Vm& vm, Value v, Args)
{
    BitmapDataObject* b = self(vm, v);
    auto* copy = static_cast<BitmapDataObject*>(vm.makeInstance(vm.builtinClass("flash.display::BitmapData")));
    copy->width = b->width;
    copy->height = b->height;
    copy->transparent = b->transparent;
    vm.charge(b->pixels.size() * 4);
    copy->pixels = b->pixels;
    return Value::object(copy);
}

Value colorTransform(Vm& vm, Value v, Args a)
{
    BitmapDataObject* b = self(vm, v);
    PixelRect r = clip(vm, b, arg(a, 0));
    GeomObject* c = asGeom(vm, arg(a, 1), GeomClass::ColorTransform, "colorTransform");
    for (std::int64_t y = r.y0; y < r.y1; ++y)
        for (std::int64_t x = r.x0; x < r.x1; ++x) {
            std::uint32_t& p = b->pixels[std::size_t(y * b->width + x)];
            std::uint32_t argb = b->transparent ? unpremultiply(p) : p;
            std::uint32_t out = 0;
            for (int i = 0; i < 4; ++i) {
                int shift = i == 3 ? 24 : 16 - 8 * i;
                double channel = double((argb >> shift) & 0xFF) * c->v[i] + c->v[i + 4];
                out |= std::uint32_t(roundedChannel(std::floor(channel))) << shift;
            }
            p = stored(b, out);
        }
    b->touched();
    return Value();
}

Value dispose(Vm& vm, Value v, Args)
{
    BitmapDataObject* b = raw(vm, v);
    b->disposed = true;
    b->pixels.clear();
    b->pixels.shrink_to_fit();
    b->width = b->height = 0;
    b->touched();
    return Value();
}

Object* factory(Vm& vm, ClassObject*) { return vm.allocate<BitmapDataObject>(); }

}

BitmapDataObject* libraryBitmapData(Vm& vm, ClassObject* cls)
{
    if (!linkedCharacter(vm, cls))
        return nullptr;
    auto* b = static_cast<BitmapDataObject*>(vm.makeInstance(vm.builtinClass("flash.display::BitmapData")));
    fillFromLibrary(vm, b, cls);
    return b;
}

BitmapDataObject* asBitmapData(Vm& vm, const Value& v, const char* what)
{
    if (v.isNullish())
        vm.throwError(ErrorType::TypeError, 2007, std::string("Parameter ") + what + " must be non-null.");
    BitmapDataObject* b = raw(vm, v);
    if (b->disposed)
        invalid(vm);
    return b;
}

std::uint32_t premultiply(std::uint32_t argb)
{
    std::uint32_t a = argb >> 24;
    if (a == 255)
        return argb;
    auto scale = [&](int shift) { return std::uint32_t(std::lround(double((argb >> shift) & 0xFF) * a / 255.0)) << shift; };
    return (a << 24) | scale(16) | scale(8) | scale(0);
}

std::uint32_t unpremultiply(std::uint32_t p)
{
    std::uint32_t a = p >> 24;
    if (a == 255)
        return p;
    if (a == 0)
        return 0;
    auto scale = [&](int shift) {
        return std::uint32_t(std::min(255L, std::lround(double((p >> shift) & 0xFF) * 255.0 / a))) << shift;
    };
    return (a << 24) | scale(16) | scale(8) | scale(0);
}

void installBitmapDataClass(Vm& vm)
{
    installBitmapDataChannelClass(vm);
    ClassObject* cls = vm.defineNativeClass("flash.display", "BitmapData", vm.objectClass, factory, nullptr, true);
    setInit(vm, cls, init, 4);
    vm.addGetter(cls, "width", [](Vm& vm, Value v, Args) { return Value::integer(std::int32_t(self(vm, v)->width)); });
    vm.addGetter(cls, "height", [](Vm& vm, Value v, Args) { return Value::integer(std::int32_t(self(vm, v)->height)); });
    vm.addGetter(cls, "transparent", [](Vm& vm, Value v, Args) { return Value::boolean(self(vm, v)->transparent); });
    vm.addGetter(cls, "rect", [](Vm& vm, Value v, Args) {
        BitmapDataObject* b = self(vm, v);
        return Value::object(newGeom(vm, GeomClass::Rectangle, { 0, 0, double(b->width), double(b->height) }));
    });
    vm.addInstanceMethod(cls, "getPixel", getPixel, 2);
    vm.addInstanceMethod(cls, "getPixel32", getPixel32, 2);
    vm.addInstanceMethod(cls, "setPixel", setPixel, 3);
    vm.addInstanceMethod(cls, "setPixel32", setPixel32, 3);
    vm.addInstanceMethod(cls, "fillRect", fillRect, 2);
    vm.addInstanceMethod(cls, "getPixels", getPixels, 1);
    vm.addInstanceMethod(cls, "getVector", getVector, 1);
    vm.addInstanceMethod(cls, "copyPixelsToByteArray", copyPixelsToByteArray, 2);
    vm.addInstanceMethod(cls, "copyPixels", copyPixels, 6);
    vm.addInstanceMethod(cls, "clone", clone, 0);
    vm.addInstanceMethod(cls, "pixelDissolve", pixelDissolve, 6);
    vm.addInstanceMethod(cls, "copyChannel", copyChannel, 5);
    vm.addInstanceMethod(cls, "draw", drawIntoBitmap, 6);
    vm.addInstanceMethod(cls, "noise", noise, 5);
    vm.addInstanceMethod(cls, "threshold", threshold, 8);
    vm.addInstanceMethod(cls, "colorTransform", colorTransform, 2);
    vm.addInstanceMethod(cls, "dispose", dispose, 0);
    vm.addInstanceMethod(cls, "lock", [](Vm&, Value, Args) { return Value(); }, 0);
    vm.addInstanceMethod(cls, "unlock", [](Vm&, Value, Args) { return Value(); }, 1);
}

}
