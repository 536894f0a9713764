#pragma once
// Decodes one Flash video stream. Packets go in as the container holds them
// (after the FLV tag's or SWF VideoFrame's own header fields); decoded frames
// come out in presentation order and can be converted to premultiplied 32-bit
// images of any size.
//
// A corrupt packet makes send() return an error and is dropped; the decoder
// stays usable and the next key frame repairs the picture.

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include <velmora/base/Result.h>
#include <velmora/media/FFmpegHandles.h>
#include <velmora/media/Image.h>
#include <velmora/media/ImageConverter.h>
#include <velmora/media/VideoCodec.h>

namespace velmora::media {

enum class PacketKind : std::uint8_t {
    Unknown,
    Key,
    Inter,
};

struct VideoDecoderConfig {
    VideoCodec codec { VideoCodec::SorensonH263 };
    VideoFraming framing { VideoFraming::Flv };
    // AVC: the AVCDecoderConfigurationRecord (the body of an AVC sequence
    // header packet). Unused by the other codecs.
    std::vector<std::uint8_t> extradata;
    // Threads FFmpeg may use for this stream; 1 keeps decoding on the caller.
    int threads { 1 };
};

// One decoded picture still in the decoder's own pixel format.
class DecodedVideoFrame {
public:
    DecodedVideoFrame();
    int width() const;
    int height() const;
    std::int64_t timestampMs() const;
    bool keyFrame() const;
    const AVFrame* raw() const { return m_frame.get(); }
    AVFrame* raw() { return m_frame.get(); }

private:
    FramePtr m_frame;
};

class VideoDecoder {
public:
    static Result<std::unique_ptr<VideoDecoder>> create(const VideoDecoderConfig&);

    VideoCodec codec() const { return m_config.codec; }

    // Hands one packet to the decoder. timestampMs is the presentation time
    // (for AVC: the tag's time plus its composition offset). The container's
    // frame type matters to Screen video 2, whose decoder refuses inter frames
    // until it has had a key frame; Unknown takes the first packet after
    // creation or reset() as the key frame.
    Result<void> send(std::span<const std::uint8_t> packet, std::int64_t timestampMs,
        PacketKind kind = PacketKind::Unknown);
    // After the last packet: lets the decoder release the frames it holds back.
    void sendEndOfStream();
    // Takes the next decoded frame, if one is ready.
    bool receive(DecodedVideoFrame& out);
    // Forgets everything in flight (after a seek); the next packet should be a
    // key frame.
    void reset();

    // receive() and conversion in one step.
    bool receiveImage(const ImageSpec&, VideoImage& out);

private:
    explicit VideoDecoder(const VideoDecoderConfig&);

    VideoDecoderConfig m_config;
    CodecContextPtr m_context;
    PacketPtr m_packet;
    DecodedVideoFrame m_scratch;
    ImageConverter m_converter;
    bool m_draining { false };
    bool m_sawPacket { false };
};

}
