/*
 * Computes the byte length of an MPEG audio frame from its four header bytes, so that a caller can
 * step from frame to frame. Zero means that no usable header starts here. The length is not
 * compared with the size of the data, so a cut-off frame still yields its full length.
 */
#include <velmora/sound/Mp3Frames.h>

namespace velmora::sound {

size_t mpegFrameLength(std::span<const uint8_t> data)
{
    if (data.size() < 4 || data[0] != 0xFF || (data[1] & 0xE0) != 0xE0)
        return 0;
    int const version = (data[1] >> 3) & 3; // 0 = 2.5, 1 = reserved, 2 = 2, 3 = 1
    int const layer = (data[1] >> 1) & 3;   // 1 = III, 2 = II, 3 = I
    int const bitrateIndex = data[2] >> 4;
    int const rateIndex = (data[2] >> 2) & 3;
    int const padding = (data[2] >> 1) & 1;
    // Bitrate index 0 is the free format, whose length the header does not give; index 15 would
    // also run past the tables.
    if (version == 1 || layer == 0 || bitrateIndex == 0 || bitrateIndex == 15 || rateIndex == 3)
        return 0;
    bool const mpeg1 = version == 3;
    // Kilobits per second by layer, MPEG-1 and MPEG-2/2.5 rows.
    static constexpr int kMpeg1[3][15] {
        { 0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448 },
        { 0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384 },
        { 0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320 },
    };
    static constexpr int kMpeg2[3][15] {
        { 0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256 },
        { 0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160 },
        { 0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160 },
    };
    static constexpr int kRates[3] { 44100, 48000, 32000 };
    int const layerRow = 3 - layer; // 0 = I, 1 = II, 2 = III
    int const bitrate = (mpeg1 ? kMpeg1 : kMpeg2)[layerRow][bitrateIndex] * 1000;
    int sampleRate = kRates[rateIndex];
    if (version == 2)
        sampleRate /= 2;
    else if (version == 0)
        sampleRate /= 4;
    if (layerRow == 0)
        return static_cast<size_t>((12 * bitrate / sampleRate + padding) * 4);
    int const factor = (layerRow == 2 && !mpeg1) ? 72 : 144;
    // The division rounds down before padding is added: MPEG-1 layer III at 128 kbit/s and 44100
    // Hz gives 144 * 128000 / 44100 = 417 bytes, or 418 when padded.
    return static_cast<size_t>(factor * bitrate / sampleRate + padding);
}

}
