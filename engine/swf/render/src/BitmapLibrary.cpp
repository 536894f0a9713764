#include <velmora/swf/render/BitmapLibrary.h>

#include <velmora/swf/bitmap/BitmapTags.h>
#include <velmora/swf/bitmap/JpegDecoder.h>
#include <velmora/swf/bitmap/LosslessDecoder.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace velmora::swf::render {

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

const BitmapLibrary::Entry& BitmapLibrary::entry(CharacterId id)
{
    auto it = m_entries.find(id);
    if (it != m_entries.end())
        return *it->second;
    auto created = std::make_unique<Entry>();
    const Character* character = m_movie->character(id);
    if (!character) {
        created->error = "no character " + std::to_string(id);
    } else {
        auto decoded = decodeBitmapCharacter(*m_movie, *character);
        if (!decoded.ok()) {
            created->error = decoded.error().message;
        } else {
            created->pixels = decoded.release_value();
            auto* data = reinterpret_cast<unsigned char*>(created->pixels.pixels.data());
            created->surface.reset(cairo_image_surface_create_for_data(data, CAIRO_FORMAT_ARGB32, created->pixels.width,
                created->pixels.height, created->pixels.width * 4));
            if (cairo_surface_status(created->surface.get()) != CAIRO_STATUS_SUCCESS) {
                created->surface.reset();
                created->error = "cairo refused the bitmap";
            }
        }
    }
    return *m_entries.emplace(id, std::move(created)).first->second;
}

cairo_surface_t* BitmapLibrary::surface(CharacterId id) { return entry(id).surface.get(); }

std::string BitmapLibrary::error(CharacterId id) const
{
    auto it = m_entries.find(id);
    return it == m_entries.end() ? std::string() : it->second->error;
}

CairoSurface BitmapLibrary::transformed(CharacterId id, const ColorTransform& transform)
{
    const Entry& source = entry(id);
    if (!source.surface)
        return nullptr;
    const int width = source.pixels.width, height = source.pixels.height;
    CairoSurface copy = createImageSurface(CAIRO_FORMAT_ARGB32, width, height);
    if (!copy)
        return nullptr;
    cairo_surface_flush(copy.get());
    unsigned char* data = cairo_image_surface_get_data(copy.get());
    const int stride = cairo_image_surface_get_stride(copy.get());
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(data + std::ptrdiff_t(y) * stride);
        std::memcpy(row, source.pixels.pixels.data() + std::size_t(y) * std::size_t(width), std::size_t(width) * 4);
        applyColorTransform(row, std::size_t(width), transform);
    }
    cairo_surface_mark_dirty(copy.get());
    return copy;
}

void applyColorTransform(uint32_t* pixels, std::size_t count, const ColorTransform& t)
{
    auto channel = [](double value, double mult, double add) {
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
