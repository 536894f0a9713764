#pragma once
// Owning handles for the FFmpeg objects this library creates. Each FFmpeg type
// has its own free function (often taking a pointer to the pointer), so every
// handle is a unique_ptr with a deleter that calls the right one.

#include <memory>

extern "C" {
struct AVCodecContext;
struct AVCodecParserContext;
struct AVFrame;
struct AVPacket;
struct SwsContext;
struct SwrContext;
}

namespace velmora::media {

struct CodecContextDeleter {
    void operator()(AVCodecContext*) const;
};
struct ParserDeleter {
    void operator()(AVCodecParserContext*) const;
};
struct FrameDeleter {
    void operator()(AVFrame*) const;
};
struct PacketDeleter {
    void operator()(AVPacket*) const;
};
struct SwsDeleter {
    void operator()(SwsContext*) const;
};
struct SwrDeleter {
    void operator()(SwrContext*) const;
};

using CodecContextPtr = std::unique_ptr<AVCodecContext, CodecContextDeleter>;
using ParserPtr = std::unique_ptr<AVCodecParserContext, ParserDeleter>;
using FramePtr = std::unique_ptr<AVFrame, FrameDeleter>;
using PacketPtr = std::unique_ptr<AVPacket, PacketDeleter>;
using SwsPtr = std::unique_ptr<SwsContext, SwsDeleter>;
using SwrPtr = std::unique_ptr<SwrContext, SwrDeleter>;

// Allocating constructors; they return null only when memory runs out.
FramePtr makeFrame();
PacketPtr makePacket();

}
