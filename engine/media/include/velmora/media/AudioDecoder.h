#pragma once
// Decodes one Flash sound stream to interleaved 32-bit float samples at the
// stream's own rate and channel count (see Resampler for the mixer's format).
//
// A corrupt packet makes send() return an error and is dropped; the decoder
// stays usable.

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include <velmora/base/Result.h>
#include <velmora/media/FFmpegHandles.h>
#include <velmora/media/SoundFormat.h>

namespace velmora::media {

struct AudioDecoderConfig {
    SoundFormat format { SoundFormat::Mp3 };
    // As the container's header states them. Formats whose rate or layout is
    // fixed (Nellymoser 8/16 kHz, Speex, G.711, MP3 8 kHz) or carried in the
    // stream (AAC, MP3) override these.
    int sampleRate { 44100 };
    Channels channels { Channels::Mono };
    SampleSize sampleSize { SampleSize::Bits16 };
    // AAC: the AudioSpecificConfig (the body of an AAC sequence header).
    std::vector<std::uint8_t> extradata;

    // From the four header fields of an FLV audio tag / SWF sound header.
    static AudioDecoderConfig fromHeader(SoundFormat, unsigned rateIndex, SampleSize, Channels);
};

struct AudioBlock {
    int sampleRate { 0 };
    int channels { 0 };
    std::int64_t timestampMs { 0 }; // of the first sample; from the packet
    std::vector<float> samples;     // interleaved, frames * channels values

    std::size_t frames() const { return channels > 0 ? samples.size() / static_cast<std::size_t>(channels) : 0; }
};

class AudioDecoder {
public:
    static Result<std::unique_ptr<AudioDecoder>> create(const AudioDecoderConfig&);

    SoundFormat format() const { return m_config.format; }

    // Hands one packet to the decoder; the caller then takes every block
    // with receive(). MP3 may be split anywhere: a parser finds the frames.
    Result<void> send(std::span<const std::uint8_t> packet, std::int64_t timestampMs);
    void sendEndOfStream();
    bool receive(AudioBlock& out);
    // Forgets everything in flight (after a seek).
    void reset();

private:
    explicit AudioDecoder(const AudioDecoderConfig&);
    Result<void> sendToCodec(const std::uint8_t* data, int size, std::int64_t timestampMs);

    AudioDecoderConfig m_config;
    CodecContextPtr m_context;
    ParserPtr m_parser;
    PacketPtr m_packet;
    FramePtr m_frame;
    std::vector<std::uint8_t> m_padded;
    bool m_draining { false };
};

}
