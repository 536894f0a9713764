// Each Flash codec decodes from a real FLV: one table for pictures, one for
// sound. The clips are made with the ffmpeg tool and read with our demuxer.
#include <gtest/gtest.h>

#include "MediaFixtures.h"

#include <velmora/flv/FlvDemuxer.h>
#include <velmora/media/AudioDecoder.h>
#include <velmora/media/VideoDecoder.h>

#include <cmath>
#include <cstring>

using namespace velmora;
using namespace velmora::media;
using velmora::testing::makeMedia;
using velmora::testing::testPicture;
using velmora::testing::testTone;

namespace {

// Encodes short test clips with ffmpeg, splits the FLV into tags with the demuxer and sends the
// payloads through the decoders, then checks size, timing and content. tagsOf() keeps the tags of
// one type in file order, and decodeSound() reduces a whole sound stream to a few totals. Both
// decoders are used the same way: create from a configuration, send a packet, receive until
// nothing more comes, and after the last packet signal the end of the stream and receive again.
std::vector<flv::FlvTag> tagsOf(const std::string& path, flv::TagType type)
{
    std::vector<flv::FlvTag> tags;
    auto demuxer = flv::FlvDemuxer::openFile(path);
    EXPECT_TRUE(demuxer.ok());
    // The expectation above only records the failure, so the function still has to leave before
    // using the demuxer. Callers assert that the list is not empty.
    if (!demuxer.ok())
        return tags;
    flv::FlvTag tag;
    // Anything but a tag ends the loop, the end of the file and a read error alike, so a damaged
    // file yields the tags before the damage.
    while (demuxer.value()->next(tag) == flv::ReadStatus::Tag) {
        if (tag.type == type)
            tags.push_back(tag);
    }
    return tags;
}

// The rate and channel count are those of the last block received; the length and level are totals
// over all blocks. Everything stays 0 when nothing was decoded.
struct SoundResult {
    int sampleRate { 0 };
    int channels { 0 };
    std::size_t frames { 0 };
    double rms { 0 };
};

// The first tag's header configures one decoder, which then gets every tag, so a stream must not
// change its format halfway. An early return leaves the level at 0, which the callers' minimum
// level then rejects.
SoundResult decodeSound(const std::vector<flv::FlvTag>& tags)
{
    SoundResult result;
    std::unique_ptr<AudioDecoder> decoder;
    double sumOfSquares = 0;
    std::size_t values = 0;
    AudioBlock block;
    auto takeBlocks = [&] {
        // A packet can yield no block, when the decoder needs more data first, or several, so this
        // drains until receive() says no.
        while (decoder->receive(block)) {
            result.sampleRate = block.sampleRate;
            result.channels = block.channels;
            result.frames += block.frames();
            for (float sample : block.samples)
                sumOfSquares += double(sample) * sample;
            values += block.samples.size();
        }
    };
    for (const auto& tag : tags) {
        auto format = soundFormatFromId(tag.audio.soundFormat);
        if (!format)
            return result;
        if (!decoder) {
            auto config = AudioDecoderConfig::fromHeader(*format, tag.audio.rateIndex,
                tag.audio.sixteenBit ? SampleSize::Bits16 : SampleSize::Bits8,
                tag.audio.stereo ? Channels::Stereo : Channels::Mono);
            // The first AAC tag in an FLV holds the decoder configuration, not sound. It goes in
            // as extradata here and is skipped below; sent as a packet, it would be decoded as
            // audio.
            if (*format == SoundFormat::Aac)
                config.extradata = tag.payload;
            auto created = AudioDecoder::create(config);
            EXPECT_TRUE(created.ok()) << created.error().message;
            if (!created.ok())
                return result;
            decoder = created.release_value();
            if (*format == SoundFormat::Aac)
                continue;
        }
        EXPECT_TRUE(decoder->send(tag.payload, tag.timestampMs).ok());
        takeBlocks();
    }
    if (decoder) {
        // Decoders may hold back their last samples until they know that no more data follows.
        decoder->sendEndOfStream();
        takeBlocks();
    }
    // With no samples the division would be 0 by 0, giving NaN instead of a plain 0.
    result.rms = values ? std::sqrt(sumOfSquares / double(values)) : 0;
    return result;
}

}

TEST(CodecDecodeTest, EveryVideoCodec)
{
    struct Case {
        const char* name;
        const char* encoder;
        VideoCodec codec;
    };
    // The avc case asks for B-frames, so its packets are stored in another order than they are
    // shown. That makes it the case that tests reordering and the composition offset.
    const std::vector<Case> cases = {
        { "h263", "-c:v flv", VideoCodec::SorensonH263 },
        { "screen", "-c:v flashsv -pix_fmt bgr24", VideoCodec::ScreenVideo },
        { "screen2", "-c:v flashsv2 -pix_fmt bgr24", VideoCodec::ScreenVideo2 },
        { "avc", "-c:v libx264 -preset ultrafast -bf 2 -g 5 -pix_fmt yuv420p", VideoCodec::Avc },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        // Ten pictures a second for one second: this is where the ten images and the 100 ms steps
        // checked below come from.
        std::string path = makeMedia(std::string("video-") + testCase.name + ".flv",
            testPicture(64, 48, 10, 1) + " " + testCase.encoder);
        ASSERT_FALSE(path.empty());
        auto tags = tagsOf(path, flv::TagType::Video);
        ASSERT_FALSE(tags.empty());
        EXPECT_EQ(videoCodecFromId(tags[0].video.codecId), testCase.codec);

        VideoDecoderConfig config { testCase.codec, VideoFraming::Flv, {}, 1 };
        std::size_t first = 0;
        if (testCase.codec == VideoCodec::Avc) {
            // The first AVC tag carries the stream's parameter sets and no picture. The decoder
            // needs them when it is created, so they become extradata and sending starts at the
            // second tag.
            ASSERT_EQ(tags[0].video.avcPacketType, flv::AvcPacketType::SequenceHeader);
            config.extradata = tags[0].payload;
            first = 1;
        }
        auto decoder = VideoDecoder::create(config);
        ASSERT_TRUE(decoder.ok()) << decoder.error().message;
        std::vector<VideoImage> images;
        VideoImage image;
        // Half size, to show the conversion scales.
        ImageSpec spec { 32, 24, PixelLayout::Bgra };
        for (std::size_t i = first; i < tags.size(); ++i) {
            if (testCase.codec == VideoCodec::Avc && tags[i].video.avcPacketType != flv::AvcPacketType::Nalu)
                continue; // the end-of-sequence marker carries no picture
            auto kind = tags[i].video.frameType == flv::VideoFrameType::Key ? PacketKind::Key : PacketKind::Inter;
            // An FLV tag's timestamp is its decoding time. Adding the composition offset gives the
            // time to show the picture, which is what the images must report.
            ASSERT_TRUE(
                decoder.value()->send(tags[i].payload, tags[i].timestampMs + tags[i].video.compositionTimeMs, kind).ok());
            while (decoder.value()->receiveImage(spec, image))
                images.push_back(image);
        }
        // With B-frames the decoder is still holding pictures after the last packet; without this
        // drain fewer than ten would arrive.
        decoder.value()->sendEndOfStream();
        while (decoder.value()->receiveImage(spec, image))
            images.push_back(image);

        ASSERT_EQ(images.size(), 10u);
        for (std::size_t i = 0; i < images.size(); ++i) {
            EXPECT_EQ(images[i].width, 32);
            EXPECT_EQ(images[i].height, 24);
            // Rows may be padded, so the stride is only known to be at least 32 pixels of 4 bytes,
            // 128.
            EXPECT_GE(images[i].stride, 32 * 4);
            // Presentation order, 100 ms apart, whatever the coding order (with
            // B-frames the first picture is presented after a delay).
            EXPECT_EQ(images[i].timestampMs - images[0].timestampMs, static_cast<std::int64_t>(i) * 100);
            // Opaque, and the test picture is not a flat colour.
            EXPECT_EQ(images[i].pixels[3], 255);
            // Compares the first pixel of the top row with the one 16 pixels to its right, halfway
            // across the picture.
            EXPECT_NE(std::memcmp(images[i].pixels.data(), images[i].pixels.data() + 4 * 16, 4), 0);
        }
    }
}

TEST(CodecDecodeTest, EverySoundFormat)
{
    struct Case {
        const char* name;
        int rate;
        const char* encoder;
        unsigned formatId;
        int decodedRate;
        double minRms;
    };
    // The sine has amplitude 1/8: an RMS near 0.088 when decoded well.
    const std::vector<Case> cases = {
        { "mp3", 22050, "-c:a libmp3lame", 2, 22050, 0.07 },
        { "aac", 44100, "-c:a aac", 10, 44100, 0.07 },
        { "nelly16", 16000, "-c:a nellymoser", 4, 16000, 0.05 },
        { "nelly8", 8000, "-c:a nellymoser", 5, 8000, 0.05 },
        { "nelly22", 22050, "-c:a nellymoser", 6, 22050, 0.05 },
        { "adpcm", 22050, "-c:a adpcm_swf", 1, 22050, 0.07 },
        { "speex", 16000, "-c:a libspeex", 11, 16000, 0.03 },
        { "s16", 11025, "-c:a pcm_s16le", 3, 11025, 0.08 },
        { "u8", 11025, "-c:a pcm_u8", 0, 11025, 0.08 },
        { "alaw", 8000, "-c:a pcm_alaw", 7, 8000, 0.08 },
        { "mulaw", 8000, "-c:a pcm_mulaw", 8, 8000, 0.08 },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        std::string path = makeMedia(std::string("sound-") + testCase.name + ".flv",
            testTone(testCase.rate, 1) + " " + testCase.encoder);
        ASSERT_FALSE(path.empty());
        auto tags = tagsOf(path, flv::TagType::Audio);
        ASSERT_FALSE(tags.empty());
        // Confirms that the file really holds the format the case is named after before its sound
        // is judged.
        EXPECT_EQ(tags[0].audio.soundFormat, testCase.formatId);
        SoundResult result = decodeSound(tags);
        EXPECT_EQ(result.sampleRate, testCase.decodedRate);
        EXPECT_EQ(result.channels, 1);
        // One second, give or take codec frames and priming.
        EXPECT_NEAR(static_cast<double>(result.frames) / testCase.decodedRate, 1.0, 0.15);
        // The floor differs by codec, because lossy ones lose some level. The ceiling is shared: a
        // sine decoded at twice its level would come out near 0.177 and fail.
        EXPECT_GT(result.rms, testCase.minRms);
        EXPECT_LT(result.rms, 0.11);
    }
}

TEST(CodecDecodeTest, Mp3SplitAnywhereAndAtEightKilohertz)
{
    // MP3 8 kHz (format 14) cannot be muxed by ffmpeg; a raw stream is cut into
    // 100-byte tags, which also splits frames across tags.
    std::string raw = makeMedia("tone8k.mp3", testTone(8000, 1) + " -c:a libmp3lame -id3v2_version 0 -write_xing 0 -f mp3");
    ASSERT_FALSE(raw.empty());
    auto bytes = velmora::testing::readFile(raw);
    ASSERT_GT(bytes.size(), 500u);
    std::vector<flv::FlvTag> tags;
    // The last tag takes what is left: 501 bytes would make five full tags and one of a single
    // byte.
    for (std::size_t offset = 0; offset < bytes.size(); offset += 100) {
        flv::FlvTag tag;
        tag.type = flv::TagType::Audio;
        // Only the format id is set. The tag's rate field is left alone, so the 8000 Hz expected
        // below cannot come from a value set here.
        tag.audio.soundFormat = 14;
        tag.payload.assign(bytes.begin() + static_cast<std::ptrdiff_t>(offset),
            bytes.begin() + static_cast<std::ptrdiff_t>(std::min(bytes.size(), offset + 100)));
        tags.push_back(tag);
    }
    SoundResult result = decodeSound(tags);
    EXPECT_EQ(result.sampleRate, 8000);
    EXPECT_NEAR(static_cast<double>(result.frames) / 8000.0, 1.0, 0.2);
    EXPECT_GT(result.rms, 0.07);
}

// Converted at its own size, a picture whose width is not a multiple of 16
// takes swscale's unscaled vector path, which stores whole groups of pixels.
// With the heap checked (see CMakeLists.txt) a store past the buffer aborts
// the test when the picture is freed.
TEST(CodecDecodeTest, OddWidthsConvertInsideTheirBuffer)
{
    // Each width leaves 8 pixels over after whole groups of 16: 216 is 13 groups and 8 more.
    for (int width : { 8, 24, 216 }) {
        SCOPED_TRACE(width);
        std::string path = makeMedia("video-width-" + std::to_string(width) + ".flv",
            testPicture(width, 18, 10, 0.1) + " -c:v flv");
        ASSERT_FALSE(path.empty());
        auto tags = tagsOf(path, flv::TagType::Video);
        ASSERT_FALSE(tags.empty());
        for (PixelLayout layout : { PixelLayout::Bgra, PixelLayout::Rgba }) {
            auto decoder = VideoDecoder::create({ VideoCodec::SorensonH263, VideoFraming::Flv, {}, 1 });
            ASSERT_TRUE(decoder.ok());
            ASSERT_TRUE(decoder.value()->send(tags[0].payload, tags[0].timestampMs, PacketKind::Key).ok());
            decoder.value()->sendEndOfStream();
            auto image = std::make_unique<VideoImage>();
            // A size of 0 by 0 asks for the picture's own size, which the next check confirms; a
            // scaled picture would not take the path under test.
            ASSERT_TRUE(decoder.value()->receiveImage({ 0, 0, layout }, *image));
            ASSERT_EQ(image->width, width);
            // The last pixel of the last row is there and opaque.
            std::size_t last = static_cast<std::size_t>(image->stride) * 17 + static_cast<std::size_t>(width - 1) * 4;
            // Row 17 is the last of 18. At width 8 with unpadded rows of 32 bytes the last pixel
            // starts at 32 * 17 + 28 = 572, and its alpha is byte 575.
            ASSERT_LT(last + 3, image->pixels.size());
            EXPECT_EQ(image->pixels[last + 3], 255);
        }
    }
}
