/*
 * Checks decodeAdpcm on its own and decodeSound, which picks a decoder from a SoundCoding, against
 * a bit-exact reference, hand-packed bytes, short tone files and deliberately broken data. Decoded
 * samples are interleaved floats, so the tests multiply by 32768 to get back to 16-bit values. The
 * lossy formats are judged by length and pitch instead of sample values. Broken input is expected
 * to succeed with fewer frames, while an unknown format is expected to fail.
 */
#include "Corpus.h"
#include "CorpusSound.h"

#include <velmora/sound/AdpcmDecoder.h>
#include <velmora/sound/SoundDecoder.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

using namespace velmora::sound;
using velmora::sound::test::readFile;

namespace {

const std::string kCorpus = VELMORA_CORPUS_DIR;
const std::string kData = VELMORA_SOUND_TEST_DATA;

// Frequency of the first channel from its upward swings through zero, with
// some hysteresis so that the codec's near-silent start does not count.
double dominantFrequency(const PcmBuffer& pcm)
{
    // Counts completed upward swings; first and last hold the frames where the first and the
    // latest of them ended.
    int crossings = 0;
    size_t first = 0;
    size_t last = 0;
    bool low = false;
    for (size_t i = 0; i < pcm.frames(); ++i) {
        float const s = pcm.samples[i * static_cast<size_t>(pcm.channels)];
        // A swing has to go below -0.05 before a rise above 0.05 counts, so ripple inside that
        // band adds no crossings.
        if (s < -0.05f) {
            low = true;
        } else if (low && s > 0.05f) {
            low = false;
            if (crossings++ == 0)
                first = i;
            last = i;
        }
    }
    // N crossings enclose N - 1 periods. At 22050 Hz, 111 crossings spread over 5512 frames give
    // 110 * 22050 / 5512, about 440 Hz. With fewer than two there is no period to measure and the
    // division would be by zero, so the result is 0.
    return crossings > 1 ? (crossings - 1) * static_cast<double>(pcm.rate) / static_cast<double>(last - first) : 0.0;
}

}

// The reference holds one stereo frame (left = right) for every second
// decoded sample of these 11 kHz mono sounds; it matches bit for bit.
TEST(AdpcmDecoder, MatchesTheReferenceAtEveryCodeSize)
{
    VELMORA_SKIP_WITHOUT_CORPUS();
    for (const char* name : { "adpcm-3-2", "adpcm-4-2", "adpcm-5-2" }) {
        SCOPED_TRACE(name);
        auto tag = test::firstDefineSound(kCorpus + "/swfdec/sound/" + name + ".swf");
        ASSERT_TRUE(tag);
        ASSERT_EQ(tag->format, 1);
        PcmBuffer pcm;
        decodeAdpcm(tag->data, tag->stereo ? 2 : 1, tag->sampleCount, pcm);
        ASSERT_EQ(pcm.frames(), tag->sampleCount);
        auto raw = readFile(kCorpus + "/swfdec/sound/" + name + ".swf.1.0.raw");
        // Half as many frames as decoded samples, at 4 bytes each, makes 2 bytes per decoded
        // sample.
        ASSERT_EQ(raw.size(), tag->sampleCount * 2u);
        size_t mismatches = 0;
        for (size_t k = 0; k < raw.size() / 4; ++k) {
            int16_t left;
            int16_t right;
            std::memcpy(&left, &raw[4 * k], 2);
            std::memcpy(&right, &raw[4 * k + 2], 2);
            // Reference frame k pairs with the odd sample 2k + 1, not with 2k. Rounding after the
            // scaling recovers the exact 16-bit integer.
            auto const ours = static_cast<int>(std::lround(pcm.samples[2 * k + 1] * 32768.0f));
            // Each comparison adds 0 or 1, so a broken decoder gives one failure with a total
            // rather than thousands of messages.
            mismatches += (ours != left) + (ours != right);
        }
        EXPECT_EQ(mismatches, 0u);
    }
}

TEST(AdpcmDecoder, StereoPacketsInterleaveTheChannels)
{
    // Code size 4; left starts at 1000, right at -1000, both at index 0,
    // then one code pair: left 0111 (up), right 1111 (the same, down).
    // Bits: 10 | 0000001111101000 000000 | 1111110000011000 000000 | 0111 1111
    const uint8_t data[] { 0x80, 0xFA, 0x00, 0xFC, 0x18, 0x01, 0xFC };
    PcmBuffer pcm;
    decodeAdpcm(data, 2, 100, pcm);
    // The starting values in the packet header are themselves frame 0, and the single code pair
    // makes frame 1. The two bits left over cannot hold another pair, so decoding ends there
    // although 100 frames were asked for.
    ASSERT_EQ(pcm.frames(), 2u);
    EXPECT_FLOAT_EQ(pcm.samples[0] * 32768.0f, 1000.0f);
    EXPECT_FLOAT_EQ(pcm.samples[1] * 32768.0f, -1000.0f);
    // step 7: diff = 7 + 3 + 1 + 0 = 11 (7>>3 = 0 added last)
    EXPECT_FLOAT_EQ(pcm.samples[2] * 32768.0f, 1011.0f);
    EXPECT_FLOAT_EQ(pcm.samples[3] * 32768.0f, -1011.0f);
}

TEST(SoundDecoder, PcmLayouts)
{
    // Read as little-endian 16-bit the bytes are -32768, 32767 and 128. Read as 8-bit they are
    // unsigned with 0x80 as zero, so 0xFF becomes 127/128 and 0x7F becomes -1/128.
    const uint8_t bytes[] { 0x00, 0x80, 0xFF, 0x7F, 0x80, 0x00 };
    struct Case {
        int format;
        bool is16Bit;
        bool stereo;
        std::vector<float> expected;
    };
    Case const cases[] {
        { 3, true, false, { -1.0f, 32767 / 32768.0f, 128 / 32768.0f } },
        { 0, true, true, { -1.0f, 32767 / 32768.0f, /* odd trailing pair dropped */ } },
        { 3, false, false, { -1.0f, 0.0f, 127 / 128.0f, -1 / 128.0f, 0.0f, -1.0f } },
        { 0, false, true, { -1.0f, 0.0f, 127 / 128.0f, -1 / 128.0f, 0.0f, -1.0f } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.format << (c.is16Bit ? " 16-bit" : " 8-bit") << (c.stereo ? " stereo" : " mono"));
        SoundCoding coding { c.format, 1, c.is16Bit, c.stereo };
        // A sample count of 0 sets no limit: the whole input is decoded.
        auto pcm = decodeSound(coding, bytes, 0);
        ASSERT_TRUE(pcm.ok());
        EXPECT_EQ(pcm.value().rate, 11025);
        EXPECT_EQ(pcm.value().samples, c.expected);
    }
}

TEST(SoundDecoder, CompressedFormatsDecodeToTheTone)
{
    struct Case {
        const char* file;
        SoundCoding coding;
        bool mp3;
        int rate;
    };
    // The Speex case has rate code 0 but must come out at 16000 Hz, so for that format the rate
    // does not follow from the code.
    Case const cases[] {
        { "tone22k.mp3", { 2, 2, true, false }, true, 22050 },
        { "tone22k.nelly", { 6, 2, true, false }, false, 22050 },
        { "tone16k.speex", { 11, 0, true, false }, false, 16000 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        auto data = readFile(kData + "/" + c.file);
        ASSERT_FALSE(data.empty());
        if (c.mp3)
            data.insert(data.begin(), { 0, 0 }); // SeekSamples 0
        auto pcm = decodeSound(c.coding, data, 0);
        ASSERT_TRUE(pcm.ok()) << pcm.error().message;
        EXPECT_EQ(pcm.value().rate, c.rate);
        EXPECT_EQ(pcm.value().channels, 1);
        double const seconds = static_cast<double>(pcm.value().frames()) / c.rate;
        // The codecs work in whole blocks, so the length is compared loosely.
        EXPECT_NEAR(seconds, 0.25, 0.1);
        EXPECT_NEAR(dominantFrequency(pcm.value()), 440.0, 25.0);
    }
}

TEST(SoundDecoder, Mp3SeekSamplesAndSampleCountTrim)
{
    auto data = readFile(kData + "/tone22k.mp3");
    data.insert(data.begin(), { 0, 0 });
    SoundCoding const coding { 2, 2, true, false };
    auto whole = decodeSound(coding, data, 0);
    ASSERT_TRUE(whole.ok());
    // This is the low byte of the little-endian seek word put in front of the MP3 data.
    data[0] = 100; // skip 100 samples of encoder latency
    auto skipped = decodeSound(coding, data, 0);
    ASSERT_TRUE(skipped.ok());
    ASSERT_EQ(skipped.value().frames() + 100, whole.value().frames());
    // The sound is mono, so sample index and frame index agree, and skipping must drop frames
    // without changing those that remain.
    EXPECT_EQ(skipped.value().samples[0], whole.value().samples[100]);
    // The seek word is still 100 here, so a full 2000 frames shows that the count applies to what
    // is left after the skip.
    auto trimmed = decodeSound(coding, data, 2000);
    ASSERT_TRUE(trimmed.ok());
    EXPECT_EQ(trimmed.value().frames(), 2000u);
}

// Broken data never crashes or hangs; it gives what can be decoded.
TEST(SoundDecoder, MalformedData)
{
    VELMORA_SKIP_WITHOUT_CORPUS();
    auto mp3 = readFile(kData + "/tone22k.mp3");
    mp3.insert(mp3.begin(), { 0, 0 });
    auto const adpcm = test::firstDefineSound(kCorpus + "/swfdec/sound/adpcm-4-2.swf");
    ASSERT_TRUE(adpcm);
    std::vector<uint8_t> garbage(5000);
    // A fixed formula gives the same bytes on every run, so a failure can be repeated.
    for (size_t i = 0; i < garbage.size(); ++i)
        garbage[i] = static_cast<uint8_t>((i * 7919u) >> 3);

    struct Case {
        const char* what;
        SoundCoding coding;
        std::vector<uint8_t> data;
        uint32_t sampleCount;
        // Whether decodeSound returns a value at all; the frame bounds below apply just when it
        // does.
        bool ok;
        size_t minFrames;
        size_t maxFrames;
    };
    std::vector<uint8_t> const mp3Half(mp3.begin(), mp3.begin() + static_cast<std::ptrdiff_t>(mp3.size() / 2 + 37));
    // At 4 bits a code, 301 bytes are 2408 bits. Taking off 2 bits of code size and 22 of starting
    // state leaves 596 codes, which with the starting sample make 597 frames, inside the 590 to
    // 600 allowed below.
    std::vector<uint8_t> const adpcmHalf(adpcm->data.begin(), adpcm->data.begin() + 301);
    // The counts of four billion must be limited by the data and not decide the output size. The
    // seek word 0xFF 0x7F asks to skip 32767 samples, far more than one byte of MP3 can give. Five
    // bytes of 16-bit stereo hold one whole frame of 4.
    Case const cases[] {
        { "MP3 cut mid-frame", { 2, 2, true, false }, mp3Half, 0, true, 1000, 5000 },
        { "MP3 count far too high", { 2, 2, true, false }, mp3, 4'000'000'000u, true, 4000, 9000 },
        { "MP3 seek beyond the data", { 2, 2, true, false }, { 0xFF, 0x7F, 0xFF }, 0, true, 0, 0 },
        { "MP3 only the seek word", { 2, 2, true, false }, { 0, 0 }, 0, true, 0, 0 },
        { "MP3 of garbage", { 2, 2, true, false }, garbage, 0, true, 0, 200000 },
        { "ADPCM cut", { 1, 1, true, false }, adpcmHalf, adpcm->sampleCount, true, 590, 600 },
        { "ADPCM count too high", { 1, 1, true, false }, adpcm->data, 4'000'000'000u, true, 3316, 3320 },
        { "ADPCM header only", { 1, 1, true, true }, { 0x40, 0x00 }, 10, true, 0, 0 },
        { "ADPCM empty", { 1, 1, true, false }, {}, 10, true, 0, 0 },
        { "PCM odd length", { 3, 3, true, true }, { 1, 2, 3, 4, 5 }, 100, true, 1, 1 },
        { "Nellymoser part block", { 6, 1, true, false }, { 1, 2, 3 }, 0, true, 0, 256 },
        { "Speex of garbage", { 11, 0, true, false }, garbage, 0, true, 0, 200000 },
        { "unknown format", { 9, 0, true, false }, { 1, 2, 3 }, 3, false, 0, 0 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto pcm = decodeSound(c.coding, c.data, c.sampleCount);
        ASSERT_EQ(pcm.ok(), c.ok);
        // A failed result has no samples to look at.
        if (!pcm.ok())
            continue;
        EXPECT_GE(pcm.value().frames(), c.minFrames);
        EXPECT_LE(pcm.value().frames(), c.maxFrames);
        for (float s : pcm.value().samples)
            ASSERT_TRUE(std::isfinite(s));
    }
}
