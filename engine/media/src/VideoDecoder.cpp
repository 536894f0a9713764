/*
 * Decodes compressed video packets into frames or ready images with libavcodec. create() opens a
 * decoder for one codec; each send() queues a packet, and receive() or receiveImage() is then
 * called until it returns false, since one packet may yield no frame or several. sendEndOfStream()
 * releases the frames still held back, and reset() prepares for a jump to another position.
 * Timestamps are milliseconds throughout, and the packet, the scratch frame and the codec context
 * are reused between calls.
 */
#include <velmora/media/VideoDecoder.h>

#include "FFmpegError.h"
#include "LibraryLog.h"

#include <cstring>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/mem.h>
}

namespace velmora::media {

// The number is cast directly, so the enumerators must keep the values of these ids; 1 or 8 gives
// nullopt.
std::optional<VideoCodec> videoCodecFromId(unsigned id)
{
    if (id >= 2 && id <= 7)
        return static_cast<VideoCodec>(id);
    return std::nullopt;
}

std::string_view videoCodecName(VideoCodec codec)
{
    switch (codec) {
    case VideoCodec::SorensonH263:
        return "Sorenson H.263";
    case VideoCodec::ScreenVideo:
        return "Screen video";
    case VideoCodec::Vp6:
        return "On2 VP6";
    case VideoCodec::Vp6Alpha:
        return "On2 VP6 with alpha";
    case VideoCodec::ScreenVideo2:
        return "Screen video 2";
    case VideoCodec::Avc:
        return "AVC";
    }
    return "unknown";
}

namespace {

AVCodecID ffmpegCodecId(VideoCodec codec)
{
    switch (codec) {
    case VideoCodec::SorensonH263:
        return AV_CODEC_ID_FLV1;
    case VideoCodec::ScreenVideo:
        return AV_CODEC_ID_FLASHSV;
    case VideoCodec::Vp6:
        return AV_CODEC_ID_VP6F;
    case VideoCodec::Vp6Alpha:
        return AV_CODEC_ID_VP6A;
    case VideoCodec::ScreenVideo2:
        return AV_CODEC_ID_FLASHSV2;
    case VideoCodec::Avc:
        return AV_CODEC_ID_H264;
    }
    // A value outside the enumeration finds no decoder, which create() reports as an error.
    return AV_CODEC_ID_NONE;
}

bool isVp6(VideoCodec codec) { return codec == VideoCodec::Vp6 || codec == VideoCodec::Vp6Alpha; }

// FFmpeg wants extradata in its own allocation, padded with zeros.
bool setExtradata(AVCodecContext& context, std::span<const std::uint8_t> bytes)
{
    // Frees any earlier block and nulls the pointer, so a failed allocation below leaves the
    // context with no extradata. The context owns the new block and frees it with itself.
    av_freep(&context.extradata);
    context.extradata_size = 0;
    if (bytes.empty())
        return true;
    auto* copy = static_cast<std::uint8_t*>(av_mallocz(bytes.size() + AV_INPUT_BUFFER_PADDING_SIZE));
    if (!copy)
        return false;
    std::memcpy(copy, bytes.data(), bytes.size());
    context.extradata = copy;
    context.extradata_size = static_cast<int>(bytes.size());
    return true;
}

}

// The allocation can fail; the accessors below then answer 0 or false, and receive() refuses the
// frame.
DecodedVideoFrame::DecodedVideoFrame()
    : m_frame(makeFrame())
{
}

int DecodedVideoFrame::width() const { return m_frame ? m_frame->width : 0; }
int DecodedVideoFrame::height() const { return m_frame ? m_frame->height : 0; }
bool DecodedVideoFrame::keyFrame() const { return m_frame && m_frame->key_frame; }

// Prefers the timestamp that came with the packet, then FFmpeg's estimate. The result 0 can
// therefore also mean that no time is known.
std::int64_t DecodedVideoFrame::timestampMs() const
{
    if (!m_frame)
        return 0;
    if (m_frame->pts != AV_NOPTS_VALUE)
        return m_frame->pts;
    if (m_frame->best_effort_timestamp != AV_NOPTS_VALUE)
        return m_frame->best_effort_timestamp;
    return 0;
}

VideoDecoder::VideoDecoder(const VideoDecoderConfig& config)
    : m_config(config)
{
}

Result<std::unique_ptr<VideoDecoder>> VideoDecoder::create(const VideoDecoderConfig& config)
{
    configureLibraryLog();
    auto id = ffmpegCodecId(config.codec);
    const AVCodec* codec = avcodec_find_decoder(id);
    if (!codec)
        return Error::make("no decoder for " + std::string(videoCodecName(config.codec)));
    // Checked here so that the caller gets a clear message before anything is allocated.
    if (config.codec == VideoCodec::Avc && config.extradata.empty())
        return Error::make("AVC needs its decoder configuration record");

    std::unique_ptr<VideoDecoder> decoder(new VideoDecoder(config));
    decoder->m_context.reset(avcodec_alloc_context3(codec));
    decoder->m_packet = makePacket();
    // The scratch frame was allocated by its own constructor, so its failure shows only here.
    if (!decoder->m_context || !decoder->m_packet || !decoder->m_scratch.raw())
        return Error::make("out of memory");
    AVCodecContext& context = *decoder->m_context;
    // Makes one timestamp unit a millisecond, so send() can pass timestampMs as the pts without
    // scaling.
    context.pkt_timebase = AVRational { 1, 1000 };
    context.time_base = AVRational { 1, 1000 };
    context.thread_count = config.threads > 0 ? config.threads : 1;
    // Extradata has to be in place before avcodec_open2(), which reads it. Other codecs leave this
    // true and ignore config.extradata.
    bool extradataSet = true;
    if (config.codec == VideoCodec::Avc) {
        extradataSet = setExtradata(context, config.extradata);
    } else if (isVp6(config.codec) && config.framing == VideoFraming::Flv) {
        // The VP6 decoder takes FLV's crop byte from a one-byte extradata; each
        // packet carries it again and send() keeps it current.
        std::uint8_t noCrop = 0;
        extradataSet = setExtradata(context, std::span(&noCrop, 1));
    }
    if (!extradataSet)
        return Error::make("out of memory");
    if (int code = avcodec_open2(&context, codec, nullptr); code < 0)
        return ffmpegError("cannot open the " + std::string(videoCodecName(config.codec)) + " decoder", code);
    return decoder;
}

// Frames already decoded should be taken with receive() first: when FFmpeg's output is full it
// refuses further input, and that too is returned as a rejected packet.
Result<void> VideoDecoder::send(std::span<const std::uint8_t> packet, std::int64_t timestampMs, PacketKind kind)
{
    if (isVp6(m_config.codec) && m_config.framing == VideoFraming::Flv) {
        if (packet.empty())
            return Error::make("empty VP6 packet");
        // The first byte is the crop value, not picture data, so it moves into the extradata and
        // is cut from the packet. A packet of 5 bytes reaches the decoder as 4; one of a single
        // byte fails the check below.
        if (m_context->extradata && m_context->extradata_size == 1)
            m_context->extradata[0] = packet[0];
        packet = packet.subspan(1);
    }
    if (packet.empty())
        return Error::make("empty video packet");
    // Keeps the size plus FFmpeg's padding within an int, which av_new_packet() takes.
    if (packet.size() > static_cast<std::size_t>(INT32_MAX - AV_INPUT_BUFFER_PADDING_SIZE))
        return Error::make("video packet too large");
    // A drained decoder accepts no input until it is flushed.
    if (m_draining) {
        // A packet after the end of the stream: start over rather than fail.
        avcodec_flush_buffers(m_context.get());
        m_draining = false;
    }

    // Decoders may read a little past the end, so every packet is copied into
    // a padded FFmpeg buffer.
    AVPacket& avPacket = *m_packet;
    av_packet_unref(&avPacket);
    if (int code = av_new_packet(&avPacket, static_cast<int>(packet.size())); code < 0)
        return ffmpegError("cannot allocate a packet", code);
    std::memcpy(avPacket.data, packet.data(), packet.size());
    avPacket.pts = timestampMs;
    // With an unknown kind, only the first packet since creation or reset() is marked as a key
    // frame.
    if (kind == PacketKind::Key || (kind == PacketKind::Unknown && !m_sawPacket))
        avPacket.flags |= AV_PKT_FLAG_KEY;
    m_sawPacket = true;
    int code = avcodec_send_packet(m_context.get(), &avPacket);
    // The decoder holds its own reference if it needs the data, so ours is dropped whether or not
    // the packet was accepted.
    av_packet_unref(&avPacket);
    if (code < 0)
        return ffmpegError("video packet rejected", code);
    return {};
}

void VideoDecoder::sendEndOfStream()
{
    if (m_draining)
        return;
    // A null packet starts draining: receive() then hands out the delayed frames. Repeated calls
    // do nothing until send() or reset() clears the flag.
    avcodec_send_packet(m_context.get(), nullptr);
    m_draining = true;
}

// False covers "needs more input", "fully drained" and a decoding error alike. The previous
// picture in the frame is released even when no new one arrives.
bool VideoDecoder::receive(DecodedVideoFrame& out)
{
    if (!out.raw())
        return false;
    av_frame_unref(out.raw());
    return avcodec_receive_frame(m_context.get(), out.raw()) == 0;
}

// Discards queued packets and undelivered frames but keeps the decoder open with its
// configuration.
void VideoDecoder::reset()
{
    avcodec_flush_buffers(m_context.get());
    m_draining = false;
    m_sawPacket = false;
}

// On success the scratch frame still holds the source picture until the next call; on false, out
// may have been partly changed by a failed conversion.
bool VideoDecoder::receiveImage(const ImageSpec& spec, VideoImage& out)
{
    // A frame that fails to convert is skipped like a corrupt packet.
    while (receive(m_scratch)) {
        if (m_converter.convert(m_scratch, spec, out).ok())
            return true;
    }
    return false;
}

}
