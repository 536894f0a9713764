/*
 * Backs the bitmap type with its opacity scan and with the size-checked, zero-filled allocation
 * that the GIF, JPEG and lossless decoders write into.
 */
#include <velmora/swf/bitmap/Bitmap.h>

#include <string>

namespace velmora::swf::bitmap {

bool Bitmap::hasAlpha() const
{
    for (uint32_t p : pixels) {
        if ((p >> 24) != 0xff)
            return true;
    }
    return false;
}

Result<Bitmap> allocateBitmap(int width, int height)
{
    if (width <= 0 || height <= 0)
        return Error::make("bitmap has no pixels (" + std::to_string(width) + "x" + std::to_string(height) + ")");
    // The area limit is stricter than the side limit: 8192x4096 passes, 8192x4097 does not.
    if (width > kMaxDimension || height > kMaxDimension || std::size_t(width) * std::size_t(height) > kMaxPixels)
        return Error::make("bitmap too large (" + std::to_string(width) + "x" + std::to_string(height) + ")");
    Bitmap bitmap;
    bitmap.width = width;
    bitmap.height = height;
    bitmap.pixels.assign(std::size_t(width) * std::size_t(height), 0);
    return bitmap;
}

}
