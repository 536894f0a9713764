/*
 * Turns bitmap characters into cairo image surfaces on demand and keeps them under a byte budget.
 * A request goes through entry(), which answers from the map or makes room, may defer the work to
 * the owner, and otherwise decodes and stores the result. Pixels decoded by the owner come in
 * through adopt() and end in the same keep() step, so both routes are charged alike. The frame
 * number ties it together: an entry stamped with the current frame cannot be dropped, which keeps
 * borrowed surfaces valid while the frame draws. beginFrame() must therefore run before a frame's
 * first request.
 */
#include <velmora/swf/render/BitmapLibrary.h>

#include <velmora/swf/bitmap/BitmapTags.h>
#include <velmora/swf/bitmap/JpegDecoder.h>
#include <velmora/swf/bitmap/LosslessDecoder.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <optional>
#include <vector>

namespace velmora::swf::render {

// Works from the movie and character alone and touches no library state, so it can run outside a
// frame.
Result<bitmap::Bitmap> decodeBitmapCharacter(const Movie& movie, const Character& character)
{
    if (const auto* jpeg = std::get_if<JpegBitmap>(&character)) {
        if (jpeg->source == JpegSource::DefineBits) {
            // The tag keeps the tables in force when it was read; older
            // movies may define them later, so fall back to the movie's.
            const auto& tables = jpeg->jpegTables.empty() ? movie.jpegTables : jpeg->jpegTables;
            return bitmap::decodeJpeg(jpeg->imageData, tables);
        }
        auto decoded = bitmap::decodeImageData(jpeg->imageData);
        if (!decoded.ok())
            return decoded;
        bitmap::Bitmap image = decoded.release_value();
        // Separate alpha goes only with JPEG data; for PNG or GIF data it is ignored. An alpha
        // plane that fails to apply fails the whole bitmap rather than showing it opaque.
        if (!jpeg->compressedAlpha.empty() && !bitmap::looksLikePngOrGif(jpeg->imageData)) {
            auto applied = bitmap::applyAlphaPlane(image, jpeg->compressedAlpha);
            if (!applied.ok())
                return applied.error();
        }
        return image;
    }
    if (const auto* lossless = std::get_if<LosslessBitmap>(&character)) {
        bitmap::LosslessHeader header;
        header.format = bitmap::LosslessFormat(uint8_t(lossless->format));
        header.width = lossless->width;
        header.height = lossless->height;
        header.colorTableSize = lossless->colorTableSize;
        auto version = lossless->hasAlpha ? bitmap::LosslessVersion::WithAlpha : bitmap::LosslessVersion::Opaque;
        return bitmap::decodeLossless(version, header, lossless->compressedData);
    }
    return Error::make("not a bitmap character");
}

std::size_t declaredBitmapBytes(const Movie& movie, const Character& character)
{
    std::optional<bitmap::ImageSize> size;
    if (const auto* jpeg = std::get_if<JpegBitmap>(&character)) {
        const auto& tables = jpeg->jpegTables.empty() ? movie.jpegTables : jpeg->jpegTables;
        size = bitmap::declaredImageSize(jpeg->imageData, tables);
    } else if (const auto* lossless = std::get_if<LosslessBitmap>(&character)) {
        size = bitmap::ImageSize { lossless->width, lossless->height };
    }
    if (!size || size->width <= 0 || size->height <= 0)
        return 0;
    // Four bytes a pixel, as ARGB32 stores them: 4000 x 3000 gives 48,000,000. The sides are
    // widened before multiplying so that the product is not formed in a narrower type.
    return std::size_t(size->width) * std::size_t(size->height) * 4;
}

CairoSurface surfaceOwning(bitmap::Bitmap pixels)
{
    // Cairo identifies user data by the key's address, not its content, hence one static object.
    static const cairo_user_data_key_t kPixelsKey {};
    auto owned = std::make_unique<bitmap::Bitmap>(std::move(pixels));
    auto* data = reinterpret_cast<unsigned char*>(owned->pixels.data());
    CairoSurface surface(
        cairo_image_surface_create_for_data(data, CAIRO_FORMAT_ARGB32, owned->width, owned->height, owned->width * 4));
    if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS)
        return nullptr;
    auto release = [](void* p) { delete static_cast<bitmap::Bitmap*>(p); };
    // Cairo calls the deleter when the last reference to the surface goes, so a pattern still
    // using it keeps the pixels. Until this succeeds `owned` is responsible for them; only then is
    // it released, or they would be freed twice.
    if (cairo_surface_set_user_data(surface.get(), &kPixelsKey, owned.get(), release) != CAIRO_STATUS_SUCCESS)
        return nullptr;
    owned.release();
    return surface;
}

// Advancing the number makes earlier entries droppable without visiting them. The pending list is
// emptied too, so the owner has to read it before the next frame begins.
void BitmapLibrary::beginFrame()
{
    ++m_frame;
    m_leftOut = 0;
    m_smoothedPixels = 0;
    m_decodedInFrame = 0;
    m_pending.clear();
    m_pendingBytes = 0;
}

bool BitmapLibrary::chargeSmoothing(cairo_surface_t* surface)
{
    std::size_t pixels
        = std::size_t(cairo_image_surface_get_width(surface)) * std::size_t(cairo_image_surface_get_height(surface));
    // A refusal charges nothing, so a smaller bitmap later in the frame may still be smoothed. A
    // bitmap drawn twice is charged twice.
    if (m_smoothedPixels + pixels > kMaxSmoothedPixelsPerFrame)
        return false;
    m_smoothedPixels += pixels;
    return true;
}

// Drops bitmaps that this frame has not used, oldest use first, until
// `bytes` more fit.
bool BitmapLibrary::makeRoom(std::size_t bytes)
{
    // Checked first so that a hopeless request does not empty the cache.
    if (bytes > m_maxBytes)
        return false;
    if (m_bytesHeld + bytes <= m_maxBytes)
        return true;
    // Candidates are collected before erasing, since erasing would invalidate the loop's iterator.
    // Entries without a surface are passed over, which keeps their errors remembered.
    std::vector<std::pair<std::uint64_t, CharacterId>> unused;
    for (const auto& [id, held] : m_entries) {
        if (held.surface && held.lastFrame < m_frame)
            unused.emplace_back(held.lastFrame, id);
    }
    std::sort(unused.begin(), unused.end());
    // With a budget of 512, 500 held and 20 wanted, dropping one bitmap of 10 leaves 490 and stops
    // there. False may still come back after everything unused has gone.
    for (const auto& [frame, id] : unused) {
        if (m_bytesHeld + bytes <= m_maxBytes)
            break;
        auto it = m_entries.find(id);
        m_bytesHeld -= it->second.bytes;
        m_entries.erase(it);
    }
    return m_bytesHeld + bytes <= m_maxBytes;
}

BitmapLibrary::Entry BitmapLibrary::entryFor(Result<bitmap::Bitmap> decoded)
{
    Entry created;
    if (!decoded.ok()) {
        created.error = decoded.error().message;
        return created;
    }
    try {
        bitmap::Bitmap pixels = decoded.release_value();
        created.bytes = pixels.pixels.size() * sizeof(uint32_t);
        created.surface = surfaceOwning(std::move(pixels));
        if (!created.surface)
            created.error = "cairo refused the bitmap";
    } catch (const std::bad_alloc&) {
        created = Entry {};
        created.error = "out of memory decoding the bitmap";
    }
    return created;
}

BitmapLibrary::Entry BitmapLibrary::decode(CharacterId id, std::size_t expectedBytes)
{
    const Character* character = m_movie->character(id);
    if (!character)
        return Entry { .error = "no character " + std::to_string(id) };
    // Refused on the declared size, before the decoder allocates anything.
    if (expectedBytes > m_maxBytes)
        return Entry { .error = "bitmap of " + std::to_string(expectedBytes) + " bytes is over the bitmap budget" };
    try {
        return entryFor(decodeBitmapCharacter(*m_movie, *character));
    } catch (const std::bad_alloc&) {
        return Entry { .error = "out of memory decoding the bitmap" };
    }
}

// Charges a decoded bitmap to the budget and keeps it; null when it does
// not fit now.
BitmapLibrary::Entry* BitmapLibrary::keep(CharacterId id, Entry created)
{
    // The declared size may have been wrong or unknown.
    if (created.surface && !makeRoom(created.bytes)) {
        if (created.bytes > m_maxBytes)
            created = Entry { .error = "bitmap of " + std::to_string(created.bytes) + " bytes is over the bitmap budget" };
        else
            return nullptr;
    }
    m_bytesHeld += created.bytes;
    created.lastFrame = m_frame;
    return &m_entries.insert_or_assign(id, std::move(created)).first->second;
}

// Whether the frame leaves bitmap `id` to the owner: a large one, or any
// once the frame has decoded its share.
bool BitmapLibrary::leaveToOwner(CharacterId id, std::size_t expectedBytes)
{
    if (m_decoding != BitmapDecoding::LargeByOwner)
        return false;
    // Charged by declared size before decoding. Four bitmaps of 1000 x 1000 (4,000,000 bytes each)
    // fit in the 16,777,216 of a frame; a fifth would reach 20,000,000 and goes to the owner. An
    // unknown size counts as 0 and decodes in the frame.
    if (expectedBytes <= kMaxInFrameBitmapBytes && m_decodedInFrame + expectedBytes <= kMaxInFrameDecodeBytes) {
        m_decodedInFrame += expectedBytes;
        return false;
    }
    // Listed and reserved once, however often the frame draws it.
    if (std::find(m_pending.begin(), m_pending.end(), id) == m_pending.end()) {
        m_pending.push_back(id);
        m_pendingBytes += expectedBytes;
    }
    ++m_leftOut;
    return true;
}

BitmapLibrary::Entry* BitmapLibrary::entry(CharacterId id)
{
    auto it = m_entries.find(id);
    if (it != m_entries.end()) {
        // Broken bitmaps are found here too, so a failed decode is not repeated each frame.
        it->second.lastFrame = m_frame;
        return &it->second;
    }
    const Character* character = m_movie->character(id);
    std::size_t expected = character ? declaredBitmapBytes(*m_movie, *character) : 0;
    // What the frame left to the owner keeps its room: the owner's
    // decodings all fit when they come back.
    if (expected <= m_maxBytes && !makeRoom(expected + m_pendingBytes)) {
        ++m_leftOut;
        return nullptr;
    }
    // Missing characters and bitmaps over the whole budget skip the owner: decode() turns them
    // into an error entry at once.
    if (character && expected <= m_maxBytes && leaveToOwner(id, expected))
        return nullptr;
    Entry* kept = keep(id, decode(id, expected));
    if (!kept)
        ++m_leftOut;
    return kept;
}

void BitmapLibrary::adopt(CharacterId id, Result<bitmap::Bitmap> decoded)
{
    // The first result wins; a second one would be charged again.
    if (m_entries.contains(id))
        return;
    // Stamped with the current frame, so bitmaps adopted before the next beginFrame() cannot push
    // each other out. One that does not fit leaves no entry.
    keep(id, entryFor(std::move(decoded)));
}

cairo_surface_t* BitmapLibrary::surface(CharacterId id)
{
    Entry* found = entry(id);
    return found ? found->surface.get() : nullptr;
}

std::string BitmapLibrary::error(CharacterId id) const
{
    // Never decodes, so empty also means not asked for yet or left out.
    auto it = m_entries.find(id);
    return it == m_entries.end() ? std::string() : it->second.error;
}

CairoSurface BitmapLibrary::transformed(CharacterId id, const ColorTransform& transform)
{
    cairo_surface_t* source = surface(id);
    if (!source)
        return nullptr;
    const int width = cairo_image_surface_get_width(source), height = cairo_image_surface_get_height(source);
    const int sourceStride = cairo_image_surface_get_stride(source);
    const unsigned char* sourceData = cairo_image_surface_get_data(source);
    CairoSurface copy = createImageSurface(CAIRO_FORMAT_ARGB32, width, height);
    if (!copy)
        return nullptr;
    // Cairo needs a flush before its pixels are touched directly and mark_dirty afterwards. Rows
    // are copied singly because the two strides may differ.
    cairo_surface_flush(copy.get());
    unsigned char* data = cairo_image_surface_get_data(copy.get());
    const int stride = cairo_image_surface_get_stride(copy.get());
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(data + std::ptrdiff_t(y) * stride);
        std::memcpy(row, sourceData + std::ptrdiff_t(y) * sourceStride, std::size_t(width) * 4);
        applyColorTransform(row, std::size_t(width), transform);
    }
    cairo_surface_mark_dirty(copy.get());
    return copy;
}

void applyColorTransform(uint32_t* pixels, std::size_t count, const ColorTransform& t)
{
    auto channel = [](double value, double mult, double add) {
        // Clamped after rounding: 200 * 1.5 gives 300 and is stored as 255.
        return uint8_t(std::clamp(std::lround(value * mult + add), 0L, 255L));
    };
    for (std::size_t i = 0; i < count; ++i) {
        uint32_t p = pixels[i];
        unsigned a = p >> 24;
        unsigned r = (p >> 16) & 0xff, g = (p >> 8) & 0xff, b = p & 0xff;
        // The transform works on straight colour.
        if (a != 0 && a != 255) {
            r = std::min(255u, (r * 255 + a / 2) / a);
            g = std::min(255u, (g * 255 + a / 2) / a);
            b = std::min(255u, (b * 255 + a / 2) / a);
        }
        uint8_t na = channel(a, t.alphaMult, t.alphaAdd);
        pixels[i] = bitmap::premultiply(na, channel(r, t.redMult, t.redAdd), channel(g, t.greenMult, t.greenAdd),
            channel(b, t.blueMult, t.blueAdd));
    }
}

}
