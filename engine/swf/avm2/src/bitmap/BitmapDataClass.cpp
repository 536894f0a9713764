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
    const Movie* movie = displayState(vm).stage.movie;
    if (!movie)
        return nullptr;
    for (ClassObject* c = cls; c; c = c->base) {
        auto id = vm.symbolOfClass(c);
        if (!id)
            continue;
        const Character* character = *id ? movie->character(*id) : nullptr;
        bool isBitmap = character
            && (std::holds_alternative<JpegBitmap>(*character) || std::holds_alternative<LosslessBitmap>(*character));
        return isBitmap ? character : nullptr;
    }
    return nullptr;
}

// A class linked to a library image starts with its pixels, at the image's
// own size, whatever size the script asks for. An image that does not
// decode leaves an opaque black one of its declared size, or one pixel.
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

Value fillRect(Vm& vm, Value v, Args a)
{
    BitmapDataObject* b = self(vm, v);
    PixelRect r = clip(vm, b, arg(a, 0));
    std::uint32_t colour = stored(b, vm.toUint32(arg(a, 1)));
    for (std::int64_t y = r.y0; y < r.y1; ++y)
        std::fill_n(b->pixels.begin() + std::ptrdiff_t(y * b->width + r.x0), std::size_t(std::max<std::int64_t>(r.x1 - r.x0, 0)), colour);
    b->touched();
    return Value();
}

// getPixels(rect): the rectangle's pixels, unmultiplied ARGB big-endian.
Value getPixels(Vm& vm, Value v, Args a)
{
    BitmapDataObject* b = self(vm, v);
    PixelRect r = clip(vm, b, arg(a, 0));
    ByteArrayObject* out = newByteArray(vm);
    if (r.empty())
        return Value::object(out);
    resizeByteArray(vm, out, std::size_t((r.x1 - r.x0) * (r.y1 - r.y0) * 4));
    std::size_t at = 0;
    for (std::int64_t y = r.y0; y < r.y1; ++y)
        for (std::int64_t x = r.x0; x < r.x1; ++x) {
            std::uint32_t p = b->pixels[std::size_t(y * b->width + x)];
            if (b->transparent)
                p = unpremultiply(p);
            for (int shift = 24; shift >= 0; shift -= 8)
                out->bytes[at++] = std::uint8_t(p >> shift);
        }
    return Value::object(out);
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

// copyPixels(source, sourceRect, destPoint): the pixels replace those at
// the point (alpha blending with an alpha bitmap is not done here).
Value copyPixels(Vm& vm, Value v, Args a)
{
    BitmapDataObject* b = self(vm, v);
    BitmapDataObject* source = asBitmapData(vm, arg(a, 0), "sourceBitmapData");
    GeomObject* rect = asGeom(vm, arg(a, 1), GeomClass::Rectangle, "sourceRect");
    GeomObject* point = asGeom(vm, arg(a, 2), GeomClass::Point, "destPoint");
    PixelRect from = clip(source, rect->v[0], rect->v[1], rect->v[2], rect->v[3]);
    std::int64_t dx = std::int64_t(std::nearbyint(point->v[0])) + (from.x0 - std::int64_t(std::nearbyint(rect->v[0])));
    std::int64_t dy = std::int64_t(std::nearbyint(point->v[1])) + (from.y0 - std::int64_t(std::nearbyint(rect->v[1])));
    std::vector<std::uint32_t> copy = source->pixels;
    for (std::int64_t y = from.y0; y < from.y1; ++y)
        for (std::int64_t x = from.x0; x < from.x1; ++x) {
            std::int64_t tx = dx + (x - from.x0), ty = dy + (y - from.y0);
            if (!inside(b, tx, ty))
                continue;
            std::uint32_t p = copy[std::size_t(y * source->width + x)];
            if (!b->transparent)
                p = unpremultiply(p) | 0xFF000000u;
            else if (!source->transparent)
                p |= 0xFF000000u;
            b->pixels[std::size_t(ty * b->width + tx)] = p;
        }
    b->touched();
    return Value();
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
    vm.addInstanceMethod(cls, "copyPixels", copyPixels, 6);
    vm.addInstanceMethod(cls, "clone", clone, 0);
    vm.addInstanceMethod(cls, "colorTransform", colorTransform, 2);
    vm.addInstanceMethod(cls, "dispose", dispose, 0);
    vm.addInstanceMethod(cls, "lock", [](Vm&, Value, Args) { return Value(); }, 0);
    vm.addInstanceMethod(cls, "unlock", [](Vm&, Value, Args) { return Value(); }, 1);
}

}
