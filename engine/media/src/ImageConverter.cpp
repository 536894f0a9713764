#include <velmora/media/ImageConverter.h>
#include <velmora/media/VideoDecoder.h>
#include <velmora/media/YuvToRgb.h>

#include <algorithm>
#include <cstddef>

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

namespace velmora::media {

namespace {

// Pictures larger than this are refused rather than allocated.
constexpr int kMaxDimension = 8192;

// swscale's vector paths store whole groups of pixels: a row whose width is
// not a multiple of 16 is written past its last pixel, and the last row past
// the end of the picture (by up to 48 bytes with FFmpeg 5.1). Rows padded to
// 64 bytes, and as much again after the last one, keep those stores in our
// own buffer.
constexpr int kRowAlignment = 64;
constexpr std::size_t kTailPadding = 64;

int alignedStride(int width) { return ((width * 4) + kRowAlignment - 1) & ~(kRowAlignment - 1); }

bool hasAlpha(int format)
{
    const AVPixFmtDescriptor* descriptor = av_pix_fmt_desc_get(static_cast<AVPixelFormat>(format));
    return descriptor && (descriptor->flags & AV_PIX_FMT_FLAG_ALPHA);
}

// Flash video at its own size can be converted here rather than by swscale,
// whose rounding and chroma interpolation differ from the reference pictures
// by a step or two. Full-range ("JPEG") pictures keep the general path.
bool convertsExactly(const AVFrame& source, int width, int height, ColourConversion conversion)
{
    if (conversion != ColourConversion::Exact)
        return false;
    bool planar420 = source.format == AV_PIX_FMT_YUV420P || source.format == AV_PIX_FMT_YUVA420P;
    bool studioRange = source.color_range != AVCOL_RANGE_JPEG;
    return planar420 && studioRange && width == source.width && height == source.height && source.data[1]
        && source.data[2] && (source.format != AV_PIX_FMT_YUVA420P || source.data[3]);
}

}

void capColourAtAlpha(std::uint8_t* pixels, int width, int height, int stride)
{
    for (int y = 0; y < height; ++y) {
        std::uint8_t* pixel = pixels + static_cast<std::ptrdiff_t>(y) * stride;
        for (int x = 0; x < width; ++x, pixel += 4) {
            for (int channel = 0; channel < 3; ++channel)
                pixel[channel] = std::min(pixel[channel], pixel[3]);
        }
    }
}

Result<void> ImageConverter::convert(const DecodedVideoFrame& frame, const ImageSpec& spec, VideoImage& out)
{
    const AVFrame* source = frame.raw();
    if (!source || source->width <= 0 || source->height <= 0 || !source->data[0])
        return Error::make("empty frame");
    int width = spec.width > 0 ? spec.width : source->width;
    int height = spec.height > 0 ? spec.height : source->height;
    if (width > kMaxDimension || height > kMaxDimension || source->width > kMaxDimension
        || source->height > kMaxDimension)
        return Error::make("picture too large");

    out.width = width;
    out.height = height;
    out.stride = alignedStride(width);
    out.layout = spec.layout;
    out.timestampMs = frame.timestampMs();
    out.pixels.resize(static_cast<std::size_t>(out.stride) * static_cast<std::size_t>(height) + kTailPadding);
    if (convertsExactly(*source, width, height, spec.conversion)) {
        Yuv420Planes planes { source->data[0], source->data[1], source->data[2],
            source->format == AV_PIX_FMT_YUVA420P ? source->data[3] : nullptr, source->linesize[0],
            source->linesize[1], source->linesize[2], source->linesize[3] };
        convertYuv420(planes, width, height, spec.layout, out.pixels.data(), out.stride);
        return {};
    }

    if (!m_scaler || m_srcWidth != source->width || m_srcHeight != source->height || m_srcFormat != source->format
        || m_dstWidth != width || m_dstHeight != height || m_dstLayout != spec.layout) {
        AVPixelFormat target = spec.layout == PixelLayout::Bgra ? AV_PIX_FMT_BGRA : AV_PIX_FMT_RGBA;
        m_scaler.reset(sws_getContext(source->width, source->height, static_cast<AVPixelFormat>(source->format),
            width, height, target, SWS_BILINEAR, nullptr, nullptr, nullptr));
        if (!m_scaler)
            return Error::make("cannot convert this pixel format");
        m_srcWidth = source->width;
        m_srcHeight = source->height;
        m_srcFormat = source->format;
        m_dstWidth = width;
        m_dstHeight = height;
        m_dstLayout = spec.layout;
    }

    std::uint8_t* planes[4] = { out.pixels.data(), nullptr, nullptr, nullptr };
    int strides[4] = { out.stride, 0, 0, 0 };
    int rows = sws_scale(m_scaler.get(), source->data, source->linesize, 0, source->height, planes, strides);
    if (rows <= 0)
        return Error::make("picture conversion failed");
    if (hasAlpha(source->format))
        capColourAtAlpha(out.pixels.data(), width, height, out.stride);
    return {};
}

}
