// Every Flash codec id maps to a working FFmpeg decoder, and garbage packets
// are refused without harming the decoder.
#include <gtest/gtest.h>

#include <velmora/media/AudioDecoder.h>
#include <velmora/media/VideoDecoder.h>

using namespace velmora::media;

namespace {

// A minimal AVCDecoderConfigurationRecord for a 16x16 baseline stream: one SPS
// and one PPS.
const std::vector<std::uint8_t> kAvcRecord = {
    0x01, 0x42, 0xC0, 0x0A, 0xFF, 0xE1, 0x00, 0x0B, 0x67, 0x42, 0xC0, 0x0A, 0xDA, 0x0F, 0x88, 0x8C, 0x04, 0x40,
    0x00, 0x01, 0x00, 0x04, 0x68, 0xCE, 0x0F, 0xC8,
};
// AAC LC, 44.1 kHz, stereo.
const std::vector<std::uint8_t> kAacConfig = { 0x12, 0x10 };

}

// Creates a decoder for each codec id that FLV headers can name, without needing media files, and
// then feeds the decoders bytes that are no valid stream. Ids are first mapped to a codec or
// format, and unknown ids must map to nothing. AVC and AAC also need a configuration record before
// they can be created; the other formats open from the header fields alone. The garbage tests care
// that every call returns and the decoder stays usable, not what comes out.
TEST(VideoDecoderTest, EveryCodecIdOpens)
{
    for (unsigned id = 2; id <= 7; ++id) {
        SCOPED_TRACE(id);
        auto codec = videoCodecFromId(id);
        ASSERT_TRUE(codec.has_value());
        VideoDecoderConfig config { *codec, VideoFraming::Flv, {}, 1 };
        if (*codec == VideoCodec::Avc)
            config.extradata = kAvcRecord;
        auto decoder = VideoDecoder::create(config);
        ASSERT_TRUE(decoder.ok()) << decoder.error().message;
    }
    EXPECT_FALSE(videoCodecFromId(0).has_value());
    EXPECT_FALSE(videoCodecFromId(1).has_value());
    EXPECT_FALSE(videoCodecFromId(8).has_value());
    EXPECT_FALSE(videoCodecFromId(15).has_value());
}

TEST(VideoDecoderTest, AvcWithoutConfigurationIsAnError)
{
    auto decoder = VideoDecoder::create({ VideoCodec::Avc, VideoFraming::Flv, {}, 1 });
    // The missing record is reported by create() itself, so a caller learns of it before sending
    // any packet.
    EXPECT_FALSE(decoder.ok());
}

TEST(VideoDecoderTest, GarbagePacketsAreSkippedNotFatal)
{
    for (unsigned id = 2; id <= 7; ++id) {
        SCOPED_TRACE(id);
        VideoDecoderConfig config { *videoCodecFromId(id), VideoFraming::Flv, {}, 1 };
        if (id == 7)
            config.extradata = kAvcRecord;
        auto decoder = VideoDecoder::create(config);
        ASSERT_TRUE(decoder.ok());
        std::vector<std::uint8_t> garbage(97);
        // A fixed pattern (11, 48, 85 and so on, wrapping at 256) instead of random bytes, so a
        // failure repeats on every run.
        for (std::size_t i = 0; i < garbage.size(); ++i)
            garbage[i] = static_cast<std::uint8_t>(i * 37 + 11);
        VideoImage image;
        // Several rounds show that one bad packet does not block the next. The result of send() is
        // ignored, because a codec may take or refuse such bytes.
        for (int round = 0; round < 3; ++round) {
            (void)decoder.value()->send(garbage, round * 40);
            while (decoder.value()->receiveImage({}, image)) { }
        }
        // An empty packet, unlike garbage, must be refused by every codec.
        EXPECT_FALSE(decoder.value()->send({}, 0).ok());
        decoder.value()->sendEndOfStream();
        while (decoder.value()->receiveImage({}, image)) { }
        // Resetting has to work even after the end of the stream was signalled.
        decoder.value()->reset();
    }
}

TEST(AudioDecoderTest, EverySoundFormatOpens)
{
    for (unsigned id : { 0u, 1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u, 10u, 11u, 14u }) {
        SCOPED_TRACE(id);
        auto format = soundFormatFromId(id);
        ASSERT_TRUE(format.has_value());
        auto config = AudioDecoderConfig::fromHeader(*format, 2, SampleSize::Bits16, Channels::Stereo);
        if (*format == SoundFormat::Aac)
            config.extradata = kAacConfig;
        auto decoder = AudioDecoder::create(config);
        ASSERT_TRUE(decoder.ok()) << decoder.error().message;

        std::vector<std::uint8_t> garbage(300);
        for (std::size_t i = 0; i < garbage.size(); ++i)
            garbage[i] = static_cast<std::uint8_t>(i * 91 + 7);
        AudioBlock block;
        (void)decoder.value()->send(garbage, 0);
        // Some formats, such as PCM, turn any bytes into sound, so blocks may well arrive here.
        // Their samples must still lie within -1 to 1, with a small margin for rounding.
        while (decoder.value()->receive(block)) {
            for (float sample : block.samples)
                ASSERT_TRUE(sample >= -1.01f && sample <= 1.01f);
        }
        decoder.value()->reset();
    }
    for (unsigned id : { 9u, 12u, 13u, 15u })
        EXPECT_FALSE(soundFormatFromId(id).has_value());
}

TEST(AudioDecoderTest, AacWithoutConfigurationIsAnError)
{
    auto config = AudioDecoderConfig::fromHeader(SoundFormat::Aac, 3, SampleSize::Bits16, Channels::Stereo);
    EXPECT_FALSE(AudioDecoder::create(config).ok());
}
