/*
 * Builds small SWF movies in memory whose cost lies in drawing or decoding them, not in their
 * length. Each movie defines its characters, places them on the stage, shows one frame, and then
 * finish() puts the header before the collected tags. The bitmap movies share one JPEG stream,
 * made with libjpeg and then patched to declare other dimensions.
 */
#include "HostileMovies.h"

#include "SwfBuilder.h"

#include <cstdio>
#include <cstdlib>

#include <jpeglib.h>

namespace velmora::test {

namespace {

constexpr uint16_t kShape = 1;

}

std::vector<uint8_t> nestedClipLayers(int layers)
{
    SwfBuilder movie(200, 200);
    movie.background({ 255, 255, 255 });
    movie.rectangleShape(kShape, { 0, 128, 0 }, 0, 0, 4000, 4000);
    // Clip depth 65535 keeps each layer masking up to the highest depth. Depths are 16-bit and the
    // shape takes layers + 1, so above 65534 layers they wrap.
    for (int depth = 1; depth <= layers; ++depth)
        movie.place({ uint16_t(depth), kShape, 0, 0, std::nullopt, std::nullopt, 65535 });
    // What every layer masks.
    movie.place({ uint16_t(layers + 1), kShape });
    movie.showFrame();
    return movie.finish();
}

std::vector<uint8_t> spriteTree(int levels)
{
    SwfBuilder movie(200, 200);
    movie.rectangleShape(kShape, { 0, 0, 255 }, 0, 0, 200, 200);
    // Each level holds the previous id twice: sprite 2 holds shape 1, sprite 3 holds sprite 2. The
    // file grows by one definition while the drawing doubles.
    uint16_t below = kShape;
    for (int level = 0; level < levels; ++level) {
        uint16_t id = uint16_t(kShape + 1 + level);
        // defineSprite copies only the tags and frame count, so the stage size is unused and
        // showFrame must come first.
        SwfBuilder inner(0, 0);
        inner.place({ 1, below });
        inner.place({ 2, below, 20, 20 });
        inner.showFrame();
        movie.defineSprite(id, inner);
        below = id;
    }
    movie.place({ 1, below });
    movie.showFrame();
    return movie.finish();
}

std::vector<uint8_t> buttonTree(int levels)
{
    SwfBuilder movie(200, 200);
    movie.rectangleShape(kShape, { 255, 0, 0 }, 0, 0, 200, 200);
    uint16_t below = kShape;
    for (int level = 0; level < levels; ++level) {
        uint16_t id = uint16_t(kShape + 1 + level);
        // Both copies sit at the same origin and differ only in depth.
        movie.defineButton(id, { { below, 1 }, { below, 2 } });
        below = id;
    }
    movie.place({ 1, below });
    movie.showFrame();
    return movie.finish();
}

std::vector<uint8_t> jpegDeclaring(int width, int height)
{
    // An 8x8 grey picture; its frame header then claims the size asked for,
    // and the decoder fills what the scan does not cover.
    jpeg_compress_struct info {};
    jpeg_error_mgr errors {};
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = 8;
    info.image_height = 8;
    info.input_components = 1;
    info.in_color_space = JCS_GRAYSCALE;
    jpeg_set_defaults(&info);
    // TRUE caps the quantization values at 255. At quality 10 some would exceed that, and libjpeg
    // would write a marker other than the 0xffc0 sought below.
    jpeg_set_quality(&info, 10, TRUE);
    jpeg_start_compress(&info, TRUE);
    std::vector<JSAMPLE> row(8, 128);
    while (info.next_scanline < 8) {
        JSAMPROW rows[1] = { row.data() };
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    // The buffer and size are final only after jpeg_finish_compress, and the caller frees the
    // buffer.
    std::vector<uint8_t> jpeg(buffer, buffer + size);
    std::free(buffer);
    // After the marker come two length bytes and one precision byte, then height and width, high
    // byte first: 4096 becomes 0x10 0x00.
    for (std::size_t i = 0; i + 9 <= jpeg.size(); ++i) {
        if (jpeg[i] == 0xff && jpeg[i + 1] == 0xc0) {
            jpeg[i + 5] = uint8_t(height >> 8);
            jpeg[i + 6] = uint8_t(height);
            jpeg[i + 7] = uint8_t(width >> 8);
            jpeg[i + 8] = uint8_t(width);
            break;
        }
    }
    return jpeg;
}

std::vector<uint8_t> largeJpegs(int count, int width, int height)
{
    SwfBuilder movie(200, 200);
    std::vector<uint8_t> jpeg = jpegDeclaring(width, height);
    for (int i = 0; i < count; ++i) {
        // Bitmaps take even ids and shapes odd ones, 100 and 101 first, so they never collide.
        uint16_t bitmap = uint16_t(100 + 2 * i), shape = uint16_t(101 + 2 * i);
        movie.jpegBitmap(bitmap, jpeg);
        movie.bitmapRectangleShape(shape, bitmap, 0, 0, 4000, 4000);
        movie.place({ uint16_t(i + 1), shape, i * 10, i * 10 });
    }
    movie.showFrame();
    return movie.finish();
}

std::vector<HostileMovie> hostileMovies()
{
    return {
        { "nested-clip-layers", nestedClipLayers(20000) },
        { "sprite-tree", spriteTree(40) },
        { "button-tree", buttonTree(48) },
        { "large-jpegs", largeJpegs(40, 8192, 4096) },
    };
}

}
