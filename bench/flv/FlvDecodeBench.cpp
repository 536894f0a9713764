// Plays an FLV headless as fast as possible through the classes the player
// uses: FlvDemuxer, VideoDecoder, ImageConverter to premultiplied BGRA at the
// video's size, AudioDecoder and the mixer's queue source (which converts to
// 44.1 kHz stereo). Prints frames, samples, wall and CPU time.
//
//   velmora_flv_bench FILE.flv

#include <velmora/flv/FlvDemuxer.h>
#include <velmora/media/AudioDecoder.h>
#include <velmora/media/ImageConverter.h>
#include <velmora/media/VideoDecoder.h>
#include <velmora/sound/PcmQueueSource.h>

#include <chrono>
#include <cstdio>
#include <sys/resource.h>
#include <vector>

using namespace velmora;

namespace {

// User plus system time of the whole process. Threads started by a decoder are included, so the
// result can exceed the wall time.
double cpuSeconds()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    auto seconds = [](const timeval& value) { return double(value.tv_sec) + double(value.tv_usec) / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// Pictures are counted once converted, not per packet. Sound frames are counted as decoded, before
// the queue resamples them: a second at 22050 Hz adds 22050.
struct Counts {
    long pictures { 0 };
    long soundFrames { 0 };
};

// Handles one video tag. The decoder, the AVC configuration and the picture buffers belong to main
// and carry over from tag to tag.
void decodeVideo(std::unique_ptr<media::VideoDecoder>& decoder, std::vector<std::uint8_t>& avcConfig,
    const flv::FlvTag& tag, media::DecodedVideoFrame& frame, media::ImageConverter& converter, media::VideoImage& image,
    Counts& counts)
{
    // An AVC sequence header holds configuration and no picture. Dropping the decoder makes the
    // next picture tag build one with the new configuration.
    if (tag.video.codecId == 7 && tag.video.avcPacketType == flv::AvcPacketType::SequenceHeader) {
        avcConfig = tag.payload;
        decoder.reset();
        return;
    }
    if (tag.video.frameType == flv::VideoFrameType::InfoOrCommand || tag.payload.empty())
        return;
    // Created at the first tag that carries a picture, since only then is the codec known. If
    // creation fails the pointer stays null, and the next tag tries again.
    if (!decoder) {
        auto codec = media::videoCodecFromId(tag.video.codecId);
        if (!codec)
            return;
        auto created = media::VideoDecoder::create({ *codec, media::VideoFraming::Flv, avcConfig, 1 });
        if (!created.ok())
            return;
        decoder = created.release_value();
    }
    auto kind = tag.video.frameType == flv::VideoFrameType::Key ? media::PacketKind::Key : media::PacketKind::Inter;
    // The tag's time is its decoding time; the composition offset turns it into the display time,
    // for example 1000 + 80 = 1080 ms. A rejected packet is skipped and playing goes on.
    if (!decoder->send(tag.payload, tag.timestampMs + tag.video.compositionTimeMs, kind).ok())
        return;
    // One packet may yield no picture, one or several, so the decoder is emptied before the next
    // packet is sent.
    while (decoder->receive(frame)) {
        if (converter.convert(frame, {}, image).ok())
            ++counts.pictures;
    }
}

void decodeSound(std::unique_ptr<media::AudioDecoder>& decoder, const flv::FlvTag& tag, media::AudioBlock& block,
    sound::PcmQueueSource& queue, std::vector<float>& sink, Counts& counts)
{
    auto format = media::soundFormatFromId(tag.audio.soundFormat);
    if (!format)
        return;
    // An AAC sequence header always asks for a new decoder. For other formats the first tag
    // supplies the settings and is then decoded itself.
    if (tag.audio.aacSequenceHeader || !decoder) {
        auto config = media::AudioDecoderConfig::fromHeader(*format, tag.audio.rateIndex,
            tag.audio.sixteenBit ? media::SampleSize::Bits16 : media::SampleSize::Bits8,
            tag.audio.stereo ? media::Channels::Stereo : media::Channels::Mono);
        config.extradata = tag.payload;
        auto created = media::AudioDecoder::create(config);
        // If creation fails, a decoder from an earlier tag stays in use.
        if (created.ok())
            decoder = created.release_value();
        // The header's payload is configuration, not sound, so it must not be sent for decoding.
        if (tag.audio.aacSequenceHeader)
            return;
    }
    if (!decoder || !decoder->send(tag.payload, tag.timestampMs).ok())
        return;
    while (decoder->receive(block)) {
        queue.push(block.samples.data(), block.frames(), block.sampleRate, block.channels,
            double(block.timestampMs) / 1000.0);
        counts.soundFrames += long(block.frames());
        // Drain as the mixer would, so the queue stays small.
        sink.resize(2 * 4096);
        // Each pull asks for 4096 stereo frames, which is exactly the 8192 floats of sink. The
        // loop stops at the first pull that yields nothing.
        while (queue.pull(sink.data(), 4096) > 0) { }
    }
}

}

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FILE.flv\n", argv[0]);
        return 2;
    }
    // Both clocks start before the file is opened, so opening it is part of the result.
    auto startWall = std::chrono::steady_clock::now();
    double startCpu = cpuSeconds();

    auto demuxer = flv::FlvDemuxer::openFile(argv[1]);
    if (!demuxer.ok()) {
        std::fprintf(stderr, "%s\n", demuxer.error().message.c_str());
        return 1;
    }
    std::unique_ptr<media::VideoDecoder> video;
    std::unique_ptr<media::AudioDecoder> audio;
    std::vector<std::uint8_t> avcConfig;
    media::DecodedVideoFrame frame;
    media::ImageConverter converter;
    media::VideoImage image;
    media::AudioBlock block;
    sound::PcmQueueSource queue;
    std::vector<float> sink;
    Counts counts;
    flv::FlvTag tag;
    // Any status other than a tag ends the loop, and the totals so far are still printed. Tags
    // that are neither video nor audio are passed over.
    while (demuxer.value()->next(tag) == flv::ReadStatus::Tag) {
        if (tag.type == flv::TagType::Video)
            decodeVideo(video, avcConfig, tag, frame, converter, image, counts);
        else if (tag.type == flv::TagType::Audio)
            decodeSound(audio, tag, block, queue, sink, counts);
    }
    // A decoder may hold back pictures to put them in display order. Signalling the end releases
    // them; without this step the last ones would be missing from the count. The pointer is null
    // if no video decoder was made.
    if (video) {
        video->sendEndOfStream();
        while (video->receive(frame)) {
            if (converter.convert(frame, {}, image).ok())
                ++counts.pictures;
        }
    }

    double cpu = cpuSeconds() - startCpu;
    double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - startWall).count();
    // The size printed is that of the last converted picture, as image is reused throughout.
    std::printf("pictures %ld (%dx%d BGRA), sound frames %ld\n", counts.pictures, image.width, image.height,
        counts.soundFrames);
    std::printf("velmora: cpu %.2f s, wall %.2f s\n", cpu, wall);
    return 0;
}
