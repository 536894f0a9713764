/*
 * Gives FFmpeg's C objects owning handles: the factories allocate, and each deleter calls the
 * matching release function. Several of those take a pointer to the pointer and clear only the
 * deleter's own copy.
 */
#include <velmora/media/FFmpegHandles.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

namespace velmora::media {

void CodecContextDeleter::operator()(AVCodecContext* context) const { avcodec_free_context(&context); }
void ParserDeleter::operator()(AVCodecParserContext* parser) const { av_parser_close(parser); }
void FrameDeleter::operator()(AVFrame* frame) const { av_frame_free(&frame); }
void PacketDeleter::operator()(AVPacket* packet) const { av_packet_free(&packet); }
void SwsDeleter::operator()(SwsContext* context) const { sws_freeContext(context); }
void SwrDeleter::operator()(SwrContext* context) const { swr_free(&context); }

// An allocation failure comes back as an empty handle, so callers must test it.
FramePtr makeFrame() { return FramePtr(av_frame_alloc()); }
PacketPtr makePacket() { return PacketPtr(av_packet_alloc()); }

}
