// MP3, Nellymoser and Speex through the media library's FFmpeg decoder.
#include "CodecBridge.h"
#include <velmora/sound/Mp3Frames.h>
#include "SpeexFrames.h"

#include <velmora/media/AudioDecoder.h>

#include <algorithm>

namespace velmora::sound {

namespace {

// Nellymoser codes 256 samples in each 64-byte block.
constexpr size_t kNellymoserBlock = 64;

class MediaBridge final : public CodecBridge {
public:
    MediaBridge(int format, std::unique_ptr<media::AudioDecoder> decoder)
        : m_format(format)
        , m_decoder(std::move(decoder))
    {
    }

    void feed(std::span<const uint8_t> data, PcmBuffer& out, size_t maxFrames) override
    {
        // The decoder takes a packet and then wants its output taken before
        // the next one, so the data goes in one codec frame at a time.
        if (m_format == 2) {
            forEachMpegFrame(data, [&](std::span<const uint8_t> frame) {
                if (out.frames() < maxFrames)
                    send(frame, out);
            });
        } else if (m_format >= 4 && m_format <= 6) {
            for (size_t at = 0; at < data.size() && out.frames() < maxFrames; at += kNellymoserBlock)
                send(data.subspan(at, std::min(kNellymoserBlock, data.size() - at)), out);
        } else if (m_format == 11) {
            while (!data.empty() && out.frames() < maxFrames) {
                size_t length = speexFrameLength(data);
                // Not a frame we can measure: the rest goes in as one packet.
                if (length == 0 || length > data.size())
                    length = data.size();
                send(data.first(length), out);
                data = data.subspan(length);
            }
        } else {
            send(data, out);
        }
    }

    void finish(PcmBuffer& out) override
    {
        m_decoder->sendEndOfStream();
        receiveAll(out);
        m_decoder->reset();
    }

    void reset() override { m_decoder->reset(); }

private:
    void send(std::span<const uint8_t> packet, PcmBuffer& out)
    {
        if (packet.empty())
            return;
        (void)m_decoder->send(packet, 0); // a broken frame is dropped; go on with the next
        receiveAll(out);
    }

    void receiveAll(PcmBuffer& out)
    {
        media::AudioBlock block;
        while (m_decoder->receive(block)) {
            if (out.samples.empty()) {
                out.rate = block.sampleRate;
                out.channels = block.channels;
            }
            // A stream that changes its layout midway keeps the first one.
            if (block.sampleRate != out.rate || block.channels != out.channels)
                continue;
            out.samples.insert(out.samples.end(), block.samples.begin(), block.samples.end());
        }
    }

    int m_format;
    std::unique_ptr<media::AudioDecoder> m_decoder;
};

}

Result<std::unique_ptr<CodecBridge>> CodecBridge::create(const SoundCoding& coding)
{
    auto format = media::soundFormatFromId(static_cast<unsigned>(coding.format));
    if (!format)
        return Error::make("unknown sound format " + std::to_string(coding.format));
    auto config = media::AudioDecoderConfig::fromHeader(*format, static_cast<unsigned>(coding.rateCode),
        coding.is16Bit ? media::SampleSize::Bits16 : media::SampleSize::Bits8,
        coding.stereo ? media::Channels::Stereo : media::Channels::Mono);
    auto decoder = VELMORA_TRY(media::AudioDecoder::create(config));
    return std::unique_ptr<CodecBridge>(std::make_unique<MediaBridge>(coding.format, std::move(decoder)));
}

}
