/*
 * Turns the packets of one sound stream into blocks of interleaved float samples with FFmpeg,
 * after mapping the container's header fields to a codec, rate and channel count. create() opens
 * the codec; send() passes packets to it directly or, for MP3, through a parser that finds the
 * frame boundaries. The caller takes the results with receive() until it returns false.
 * sendEndOfStream() switches to draining, which lasts until reset() or the next send().
 */
#include <velmora/media/AudioDecoder.h>

#include "FFmpegError.h"
#include "LibraryLog.h"

#include <cstring>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/channel_layout.h>
#include <libavutil/mem.h>
}

namespace velmora::media {

std::optional<SoundFormat> soundFormatFromId(unsigned id)
{
    // The ids have gaps: 9, 12, 13 and 15 have no enumerator and must not be cast.
    if (id <= 8 || id == 10 || id == 11 || id == 14)
        return static_cast<SoundFormat>(id);
    return std::nullopt;
}

std::string_view soundFormatName(SoundFormat format)
{
    switch (format) {
    case SoundFormat::PcmPlatformEndian:
        return "PCM (platform endian)";
    case SoundFormat::Adpcm:
        return "ADPCM";
    case SoundFormat::Mp3:
        return "MP3";
    case SoundFormat::PcmLittleEndian:
        return "PCM (little endian)";
    case SoundFormat::Nellymoser16k:
        return "Nellymoser 16 kHz";
    case SoundFormat::Nellymoser8k:
        return "Nellymoser 8 kHz";
    case SoundFormat::Nellymoser:
        return "Nellymoser";
    case SoundFormat::G711ALaw:
        return "G.711 A-law";
    case SoundFormat::G711MuLaw:
        return "G.711 mu-law";
    case SoundFormat::Aac:
        return "AAC";
    case SoundFormat::Speex:
        return "Speex";
    case SoundFormat::Mp3At8k:
        return "MP3 8 kHz";
    }
    return "unknown";
}

int soundRateFromIndex(unsigned index)
{
    static constexpr int rates[4] = { 5512, 11025, 22050, 44100 };
    // The mask keeps the lookup inside the table, so an index of 5 reads entry 1, 11025 Hz.
    return rates[index & 3];
}

AudioDecoderConfig AudioDecoderConfig::fromHeader(SoundFormat format, unsigned rateIndex, SampleSize size, Channels channels)
{
    AudioDecoderConfig config;
    config.format = format;
    config.sampleRate = soundRateFromIndex(rateIndex);
    config.sampleSize = size;
    config.channels = channels;
    return config;
}

namespace {

// The default value, with no codec id, stands for a format that cannot be decoded; create() turns
// it into an error.
struct CodecChoice {
    AVCodecID id { AV_CODEC_ID_NONE };
    int sampleRate { 0 };
    int channels { 0 };
    bool needsParser { false };
};

// Decides what the codec context is told before it opens. Formats with a fixed rate or layout
// ignore the header's fields, and a rate of zero or less falls back to 44100.
CodecChoice chooseCodec(const AudioDecoderConfig& config)
{
    int rate = config.sampleRate > 0 ? config.sampleRate : 44100;
    int channels = static_cast<int>(config.channels);
    switch (config.format) {
    case SoundFormat::PcmPlatformEndian:
    case SoundFormat::PcmLittleEndian:
        // "Platform endian" PCM was written on little-endian machines in
        // practice; treat it as little endian.
        return { config.sampleSize == SampleSize::Bits8 ? AV_CODEC_ID_PCM_U8 : AV_CODEC_ID_PCM_S16LE, rate, channels };
    case SoundFormat::Adpcm:
        return { AV_CODEC_ID_ADPCM_SWF, rate, channels };
    case SoundFormat::Mp3:
        return { AV_CODEC_ID_MP3, rate, channels, true };
    case SoundFormat::Mp3At8k:
        return { AV_CODEC_ID_MP3, 8000, channels, true };
    case SoundFormat::Nellymoser16k:
        return { AV_CODEC_ID_NELLYMOSER, 16000, 1 };
    case SoundFormat::Nellymoser8k:
        return { AV_CODEC_ID_NELLYMOSER, 8000, 1 };
    case SoundFormat::Nellymoser:
        // Only the rate comes from the header here; the stream is mono whatever the header says.
        return { AV_CODEC_ID_NELLYMOSER, rate, 1 };
    case SoundFormat::G711ALaw:
        return { AV_CODEC_ID_PCM_ALAW, 8000, channels };
    case SoundFormat::G711MuLaw:
        return { AV_CODEC_ID_PCM_MULAW, 8000, channels };
    case SoundFormat::Aac:
        return { AV_CODEC_ID_AAC, rate, channels };
    case SoundFormat::Speex:
        return { AV_CODEC_ID_SPEEX, 16000, 1 };
    }
    return {};
}

// One sample of any FFmpeg sample format as a float in [-1, 1].
float sampleAt(const AVFrame& frame, int channel, int index)
{
    auto format = static_cast<AVSampleFormat>(frame.format);
    int channels = frame.ch_layout.nb_channels;
    bool planar = av_sample_fmt_is_planar(format);
    const std::uint8_t* base = planar ? frame.extended_data[channel] : frame.extended_data[0];
    // Planar audio has one array per channel, packed audio a single array with the channels
    // alternating. For sample 3 of channel 1 in stereo, that is position 3 of the second array, or
    // position 3 * 2 + 1 = 7 of the only one.
    int position = planar ? index : index * channels + channel;
    // Reducing the format to its packed form lets one case serve both layouts, as the position is
    // already worked out.
    switch (av_get_packed_sample_fmt(format)) {
    case AV_SAMPLE_FMT_U8:
        // Unsigned 8-bit silence is 128, so 0 becomes -1 and 255 becomes about 0.992.
        return (static_cast<int>(base[position]) - 128) / 128.0f;
    case AV_SAMPLE_FMT_S16:
        return reinterpret_cast<const std::int16_t*>(base)[position] / 32768.0f;
    case AV_SAMPLE_FMT_S32:
        return static_cast<float>(reinterpret_cast<const std::int32_t*>(base)[position] / 2147483648.0);
    case AV_SAMPLE_FMT_FLT:
        return reinterpret_cast<const float*>(base)[position];
    case AV_SAMPLE_FMT_DBL:
        return static_cast<float>(reinterpret_cast<const double*>(base)[position]);
    default:
        // Any other format, such as 64-bit integers, comes out as silence and not as an error.
        return 0.0f;
    }
}

}

AudioDecoder::AudioDecoder(const AudioDecoderConfig& config)
    : m_config(config)
{
}

Result<std::unique_ptr<AudioDecoder>> AudioDecoder::create(const AudioDecoderConfig& config)
{
    configureLibraryLog();
    CodecChoice choice = chooseCodec(config);
    const AVCodec* codec = choice.id == AV_CODEC_ID_NONE ? nullptr : avcodec_find_decoder(choice.id);
    if (!codec)
        return Error::make("no decoder for " + std::string(soundFormatName(config.format)));
    // Raw AAC packets carry no header of their own, so without this configuration the decoder
    // could not know the rate or the layout.
    if (config.format == SoundFormat::Aac && config.extradata.empty())
        return Error::make("AAC needs its AudioSpecificConfig");
    if (choice.channels < 1 || choice.channels > 2)
        return Error::make("unsupported channel count");

    // The constructor is private, so make_unique cannot be used. From here on, each early return
    // frees what was allocated through the handles.
    std::unique_ptr<AudioDecoder> decoder(new AudioDecoder(config));
    decoder->m_context.reset(avcodec_alloc_context3(codec));
    decoder->m_packet = makePacket();
    decoder->m_frame = makeFrame();
    if (!decoder->m_context || !decoder->m_packet || !decoder->m_frame)
        return Error::make("out of memory");
    AVCodecContext& context = *decoder->m_context;
    // Rate and layout have to be set before the codec opens: PCM and ADPCM have no other source
    // for them, while MP3 and AAC replace them with what the stream says.
    context.sample_rate = choice.sampleRate;
    av_channel_layout_uninit(&context.ch_layout);
    av_channel_layout_default(&context.ch_layout, choice.channels);
    // Packet times are in milliseconds; FFmpeg needs the unit whenever it adjusts a timestamp
    // itself.
    context.pkt_timebase = AVRational { 1, 1000 };
    if (!config.extradata.empty()) {
        // The context frees its extradata with FFmpeg's own allocator, so the copy must come from
        // there. The zeroed padding is needed because FFmpeg's bit readers may read past the end.
        auto* copy = static_cast<std::uint8_t*>(av_mallocz(config.extradata.size() + AV_INPUT_BUFFER_PADDING_SIZE));
        if (!copy)
            return Error::make("out of memory");
        std::memcpy(copy, config.extradata.data(), config.extradata.size());
        context.extradata = copy;
        context.extradata_size = static_cast<int>(config.extradata.size());
    }
    if (int code = avcodec_open2(&context, codec, nullptr); code < 0)
        return ffmpegError("cannot open the " + std::string(soundFormatName(config.format)) + " decoder", code);
    if (choice.needsParser) {
        decoder->m_parser.reset(av_parser_init(choice.id));
        if (!decoder->m_parser)
            return Error::make("no MP3 parser");
    }
    return decoder;
}

Result<void> AudioDecoder::sendToCodec(const std::uint8_t* data, int size, std::int64_t timestampMs)
{
    AVPacket& packet = *m_packet;
    av_packet_unref(&packet);
    if (int code = av_new_packet(&packet, size); code < 0)
        return ffmpegError("cannot allocate a packet", code);
    // The copy gives the codec a padded, reference-counted buffer, so the caller's bytes need not
    // outlive this call.
    std::memcpy(packet.data, data, static_cast<std::size_t>(size));
    packet.pts = timestampMs;
    int code = avcodec_send_packet(m_context.get(), &packet);
    // The codec holds its own reference to what it accepted, so ours is dropped on success and on
    // failure alike.
    av_packet_unref(&packet);
    if (code < 0)
        return ffmpegError("audio packet rejected", code);
    return {};
}

Result<void> AudioDecoder::send(std::span<const std::uint8_t> packet, std::int64_t timestampMs)
{
    if (packet.empty())
        return Error::make("empty audio packet");
    // FFmpeg takes sizes as int; half the range leaves room to add the padding without overflow.
    if (packet.size() > static_cast<std::size_t>(INT32_MAX / 2))
        return Error::make("audio packet too large");
    // After the end of a stream the codec refuses input until it is flushed, so a new packet
    // starts afresh.
    if (m_draining) {
        reset();
    }
    if (!m_parser)
        return sendToCodec(packet.data(), static_cast<int>(packet.size()), timestampMs);

    // The parser reads past its input like a decoder does.
    m_padded.assign(packet.begin(), packet.end());
    // The padding is not counted in remaining, so the parser never takes it for audio.
    m_padded.resize(packet.size() + AV_INPUT_BUFFER_PADDING_SIZE, 0);
    const std::uint8_t* input = m_padded.data();
    int remaining = static_cast<int>(packet.size());
    Result<void> outcome;
    while (remaining > 0) {
        std::uint8_t* frameData = nullptr;
        int frameSize = 0;
        // The parser may take bytes without giving a frame, when one continues in the next packet;
        // it keeps the partial frame between calls.
        int used = av_parser_parse2(m_parser.get(), m_context.get(), &frameData, &frameSize, input, remaining,
            timestampMs, timestampMs, 0);
        if (used < 0)
            return Error::make("MP3 parser failed");
        input += used;
        remaining -= used;
        if (frameSize > 0) {
            // A frame may have begun in an earlier packet, so the parser's time is preferred to
            // this packet's.
            std::int64_t pts = m_parser->pts != AV_NOPTS_VALUE ? m_parser->pts : timestampMs;
            if (auto sent = sendToCodec(frameData, frameSize, pts); !sent.ok())
                outcome = sent; // keep the rest of the packet
        }
        // No bytes used and no frame found means no progress, and the loop would otherwise never
        // end.
        if (used == 0 && frameSize == 0)
            break;
    }
    return outcome;
}

void AudioDecoder::sendEndOfStream()
{
    if (m_draining)
        return;
    if (m_parser) {
        std::uint8_t* frameData = nullptr;
        int frameSize = 0;
        // Empty input tells the parser that nothing follows, so it gives up a frame it was still
        // holding.
        av_parser_parse2(m_parser.get(), m_context.get(), &frameData, &frameSize, nullptr, 0, AV_NOPTS_VALUE,
            AV_NOPTS_VALUE, 0);
        if (frameSize > 0)
            (void)sendToCodec(frameData, frameSize, AV_NOPTS_VALUE);
    }
    // A null packet puts the codec into draining, where it releases its delayed samples and then
    // reports the end.
    avcodec_send_packet(m_context.get(), nullptr);
    m_draining = true;
}

bool AudioDecoder::receive(AudioBlock& out)
{
    for (;;) {
        av_frame_unref(m_frame.get());
        int code = avcodec_receive_frame(m_context.get(), m_frame.get());
        // Either more input is needed or draining is finished; the caller gets false for both.
        if (code == AVERROR(EAGAIN) || code == AVERROR_EOF)
            return false;
        if (code < 0)
            continue; // a broken frame: skip it, try the next
        const AVFrame& frame = *m_frame;
        int channels = frame.ch_layout.nb_channels;
        if (channels < 1 || channels > 8 || frame.nb_samples <= 0 || frame.sample_rate <= 0)
            continue;
        // Taken from the frame and not from the configuration, as an MP3 or AAC stream states its
        // own format and may differ from the header.
        out.sampleRate = frame.sample_rate;
        out.channels = channels;
        // A time of 0 can therefore also mean that the frame had none, as with the parser's last
        // frame.
        out.timestampMs = frame.pts != AV_NOPTS_VALUE ? frame.pts : 0;
        // Holds one value per channel for each sample: 1024 stereo samples need 2048 floats.
        // Resizing lets a block that the caller reuses keep its memory.
        out.samples.resize(static_cast<std::size_t>(frame.nb_samples) * static_cast<std::size_t>(channels));
        float* target = out.samples.data();
        for (int index = 0; index < frame.nb_samples; ++index)
            for (int channel = 0; channel < channels; ++channel)
                *target++ = sampleAt(frame, channel, index);
        return true;
    }
}

void AudioDecoder::reset()
{
    // Besides dropping delayed samples, this ends the codec's draining state, so m_draining has to
    // be cleared along with it.
    avcodec_flush_buffers(m_context.get());
    if (m_parser) {
        // A parser cannot be flushed; a new one forgets the partial frame.
        m_parser.reset(av_parser_init(m_context->codec_id));
    }
    m_draining = false;
}

}
