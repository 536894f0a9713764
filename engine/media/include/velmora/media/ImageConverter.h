#pragma once
// Converts decoded frames (any FFmpeg pixel format) to premultiplied BGRA or
// RGBA of a chosen size. Keeps its scaler between calls and rebuilds it only
// when the input or output geometry changes.

#include <velmora/base/Result.h>
#include <velmora/media/FFmpegHandles.h>
#include <velmora/media/Image.h>

namespace velmora::media {

class DecodedVideoFrame;

class ImageConverter {
public:
    // Fills out (reusing its pixel buffer when the size fits). The result has
    // alpha = 255 everywhere unless the frame carries an alpha plane (VP6
    // with alpha), whose colour is taken as premultiplied already.
    Result<void> convert(const DecodedVideoFrame&, const ImageSpec&, VideoImage& out);

private:
    SwsPtr m_scaler;
    int m_srcWidth { 0 };
    int m_srcHeight { 0 };
    int m_srcFormat { -1 };
    int m_dstWidth { 0 };
    int m_dstHeight { 0 };
    PixelLayout m_dstLayout { PixelLayout::Bgra };
};

// Caps each pixel's colour at its alpha, in place (4 bytes a pixel, alpha
// last): the colour of video with an alpha plane is already weighted by it.
void capColourAtAlpha(std::uint8_t* pixels, int width, int height, int stride);

}
