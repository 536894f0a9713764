#include <velmora/swf/bitmap/JpegDecoder.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <new>

#include <jpeglib.h>

namespace velmora::swf::bitmap {

namespace {

constexpr uint8_t kMarker = 0xff;
constexpr uint8_t kSoi = 0xd8;
constexpr uint8_t kEoi = 0xd9;
constexpr uint8_t kSos = 0xda;

bool isStandalone(uint8_t marker)
{
    return marker == kSoi || marker == kEoi || marker == 0x01 || (marker >= 0xd0 && marker <= 0xd7);
}

// Appends every marker segment of `data` except SOI/EOI to `out`. Entropy-coded
// data after SOS is copied up to the next marker that is neither a stuffed
// 0xFF00 nor a restart marker. Stops quietly at the first malformed byte:
// whatever was gathered is still worth a decode attempt.
void appendSegments(Bytes data, std::vector<uint8_t>& out)
{
    std::size_t i = 0;
    while (i + 1 < data.size()) {
        if (data[i] != kMarker) {
            ++i; // junk between segments
            continue;
        }
        uint8_t marker = data[i + 1];
        if (marker == kMarker) {
            ++i; // fill byte
            continue;
        }
        if (isStandalone(marker)) {
            i += 2;
            continue;
        }
        if (i + 4 > data.size())
            return;
        std::size_t length = (std::size_t(data[i + 2]) << 8) | data[i + 3];
        if (length < 2 || i + 2 + length > data.size())
            return;
        out.insert(out.end(), data.begin() + std::ptrdiff_t(i), data.begin() + std::ptrdiff_t(i + 2 + length));
        i += 2 + length;
        if (marker != kSos)
            continue;
        std::size_t scanStart = i;
        while (i + 1 < data.size()) {
            if (data[i] == kMarker) {
                uint8_t next = data[i + 1];
                if (next != 0 && !(next >= 0xd0 && next <= 0xd7))
                    break;
                i += 2;
                continue;
            }
            ++i;
        }
        if (i + 1 >= data.size())
            i = data.size();
        out.insert(out.end(), data.begin() + std::ptrdiff_t(scanStart), data.begin() + std::ptrdiff_t(i));
    }
}

struct ErrorManager {
    jpeg_error_mgr base;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

void onError(j_common_ptr info)
{
    auto* manager = reinterpret_cast<ErrorManager*>(info->err);
    (*info->err->format_message)(info, manager->message);
    std::longjmp(manager->jump, 1);
}

void onMessage(j_common_ptr, int) { }

// The libjpeg part kept free of C++ objects with destructors, because a
// decoding error returns here through longjmp. Returns false with `message`
// filled on error. `pixels` must hold width*height words once the header is
// known, so the buffer is sized through the callback.
struct DecodeTarget {
    uint32_t* (*allocate)(void* context, int width, int height);
    void* context;
};

bool runLibjpeg(const uint8_t* data, std::size_t size, DecodeTarget target, char* message, std::size_t messageSize)
{
    jpeg_decompress_struct info;
    ErrorManager errors;
    std::memset(&info, 0, sizeof info);
    info.err = jpeg_std_error(&errors.base);
    errors.base.error_exit = onError;
    errors.base.emit_message = onMessage;
    errors.message[0] = 0;
    JSAMPLE* volatile row = nullptr;
    if (setjmp(errors.jump)) {
        std::snprintf(message, messageSize, "JPEG: %s", errors.message);
        std::free(const_cast<JSAMPLE*>(row));
        jpeg_destroy_decompress(&info);
        return false;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, data, static_cast<unsigned long>(size));
    jpeg_read_header(&info, TRUE);
    info.out_color_space = JCS_RGB;
    if (info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK)
        info.out_color_space = JCS_CMYK;
    jpeg_start_decompress(&info);
    uint32_t* pixels = target.allocate(target.context, int(info.output_width), int(info.output_height));
    if (!pixels) {
        std::snprintf(message, messageSize, "JPEG image too large (%ux%u)", info.output_width, info.output_height);
        jpeg_destroy_decompress(&info);
        return false;
    }
    const unsigned components = unsigned(info.output_components);
    row = static_cast<JSAMPLE*>(std::malloc(std::size_t(info.output_width) * components));
    if (!row) {
        std::snprintf(message, messageSize, "out of memory");
        jpeg_destroy_decompress(&info);
        return false;
    }
    while (info.output_scanline < info.output_height) {
        uint32_t* out = pixels + std::size_t(info.output_scanline) * info.output_width;
        JSAMPROW rows[1] = { const_cast<JSAMPLE*>(row) };
        if (jpeg_read_scanlines(&info, rows, 1) != 1)
            break;
        for (unsigned x = 0; x < info.output_width; ++x) {
            const JSAMPLE* p = const_cast<JSAMPLE*>(row) + x * components;
            if (components == 4) {
                // Adobe CMYK JPEGs store inverted values.
                unsigned k = p[3];
                out[x] = packPremultiplied(0xff, uint8_t(p[0] * k / 255), uint8_t(p[1] * k / 255), uint8_t(p[2] * k / 255));
            } else if (components == 3) {
                out[x] = packPremultiplied(0xff, p[0], p[1], p[2]);
            } else {
                out[x] = packPremultiplied(0xff, p[0], p[0], p[0]);
            }
        }
    }
    // A truncated scan leaves the rest of the image as decoded so far (grey
    // from libjpeg's padding), which is what a forgiving player shows.
    jpeg_abort_decompress(&info);
    std::free(const_cast<JSAMPLE*>(row));
    jpeg_destroy_decompress(&info);
    return true;
}

}

std::vector<uint8_t> normalizeJpegStream(Bytes tables, Bytes image)
{
    std::vector<uint8_t> out { kMarker, kSoi };
    out.reserve(tables.size() + image.size() + 4);
    appendSegments(tables, out);
    appendSegments(image, out);
    out.push_back(kMarker);
    out.push_back(kEoi);
    return out;
}

Result<Bitmap> decodeJpeg(Bytes image, Bytes tables)
{
    std::vector<uint8_t> stream = normalizeJpegStream(tables, image);
    struct Context {
        Bitmap bitmap;
        bool outOfMemory { false };
    } context;
    // An allocation failure must not unwind through the decoder's frames,
    // which would leave libjpeg's own memory behind: it is noted, the
    // decoder cleans up, and the failure is raised again here.
    DecodeTarget target {
        [](void* raw, int width, int height) -> uint32_t* {
            auto* ctx = static_cast<Context*>(raw);
            try {
                auto allocated = allocateBitmap(width, height);
                if (!allocated.ok())
                    return nullptr;
                ctx->bitmap = allocated.release_value();
            } catch (const std::bad_alloc&) {
                ctx->outOfMemory = true;
                return nullptr;
            }
            return ctx->bitmap.pixels.data();
        },
        &context,
    };
    char message[JMSG_LENGTH_MAX + 16];
    if (!runLibjpeg(stream.data(), stream.size(), target, message, sizeof message)) {
        if (context.outOfMemory)
            throw std::bad_alloc();
        return Error::make(message);
    }
    return std::move(context.bitmap);
}

}
