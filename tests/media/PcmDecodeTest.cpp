// Uncompressed and G.711 sound: exact sample values, interleaving and the
// rates that the container header or the format fixes.
#include <gtest/gtest.h>

#include <velmora/media/AudioDecoder.h>

using namespace velmora::media;

namespace {

// Sends a few hand-written bytes through a decoder as one packet and compares the resulting floats
// with values worked out by hand. decodeAll() joins the samples of all blocks in order, channels
// interleaved, and reports the rate and channel count of the last block; both keep the caller's 0
// if none arrives.
std::vector<float> decodeAll(const AudioDecoderConfig& config, const std::vector<std::uint8_t>& bytes, int& rate,
    int& channels)
{
    auto decoder = AudioDecoder::create(config);
    EXPECT_TRUE(decoder.ok());
    if (!decoder.ok())
        return {};
    EXPECT_TRUE(decoder.value()->send(bytes, 0).ok());
    decoder.value()->sendEndOfStream();
    std::vector<float> all;
    AudioBlock block;
    while (decoder.value()->receive(block)) {
        rate = block.sampleRate;
        channels = block.channels;
        all.insert(all.end(), block.samples.begin(), block.samples.end());
    }
    return all;
}

}

TEST(PcmDecodeTest, SixteenBitStereoLittleEndian)
{
    // Left 0x4000 (0.5), right 0xC000 (-0.5), then left 0, right 0x7FFF.
    std::vector<std::uint8_t> bytes = { 0x00, 0x40, 0x00, 0xC0, 0x00, 0x00, 0xFF, 0x7F };
    // Both formats must read the same bytes alike, so platform-endian sound counts as
    // little-endian. 0x4000 is 16384, and divided by 32768 gives 0.5.
    for (auto format : { SoundFormat::PcmLittleEndian, SoundFormat::PcmPlatformEndian }) {
        int rate = 0, channels = 0;
        auto samples = decodeAll(AudioDecoderConfig::fromHeader(format, 1, SampleSize::Bits16, Channels::Stereo),
            bytes, rate, channels);
        ASSERT_EQ(samples.size(), 4u);
        EXPECT_EQ(rate, 11025);
        EXPECT_EQ(channels, 2);
        EXPECT_FLOAT_EQ(samples[0], 0.5f);
        EXPECT_FLOAT_EQ(samples[1], -0.5f);
        EXPECT_FLOAT_EQ(samples[2], 0.0f);
        // 32767 / 32768 is just under 1, so an exact comparison with 1 would fail.
        EXPECT_NEAR(samples[3], 1.0f, 1e-4);
    }
}

TEST(PcmDecodeTest, EightBitIsUnsigned)
{
    int rate = 0, channels = 0;
    auto samples = decodeAll(
        AudioDecoderConfig::fromHeader(SoundFormat::PcmLittleEndian, 0, SampleSize::Bits8, Channels::Mono),
        { 0x80, 0xC0, 0x00 }, rate, channels);
    ASSERT_EQ(samples.size(), 3u);
    EXPECT_EQ(rate, 5512);
    EXPECT_EQ(channels, 1);
    // Silence is 128: 0xC0 gives (192 - 128) / 128 = 0.5, and 0x00 gives -1.
    EXPECT_FLOAT_EQ(samples[0], 0.0f);
    EXPECT_FLOAT_EQ(samples[1], 0.5f);
    EXPECT_FLOAT_EQ(samples[2], -1.0f);
}

TEST(PcmDecodeTest, G711IsEightKilohertzWhateverTheHeaderSays)
{
    // 0xD5 is A-law's zero; 0xFF is mu-law's.
    for (auto [format, zero] : { std::pair { SoundFormat::G711ALaw, 0xD5 }, { SoundFormat::G711MuLaw, 0xFF } }) {
        int rate = 0, channels = 0;
        // The header asks for rate index 3 and 16 bits, yet each byte must give one sample at 8000
        // Hz.
        auto samples = decodeAll(AudioDecoderConfig::fromHeader(format, 3, SampleSize::Bits16, Channels::Mono),
            std::vector<std::uint8_t>(160, static_cast<std::uint8_t>(zero)), rate, channels);
        ASSERT_EQ(samples.size(), 160u);
        EXPECT_EQ(rate, 8000);
        // A-law has no exact zero; its smallest step is 8 / 32768, about 0.00024, hence the
        // tolerance.
        for (float sample : samples)
            EXPECT_NEAR(sample, 0.0f, 1e-3);
    }
}
