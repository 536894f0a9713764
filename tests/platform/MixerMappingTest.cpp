#include <velmora/platform/Mixer.h>

#include <gtest/gtest.h>

using namespace velmora::platform;

TEST(MixerMapping, RawScaleSpansTheElementRange)
{
    struct Case {
        std::uint32_t raw;
        long min, max, element;
    };
    const Case cases[] = {
        { 0, 0, 65536, 0 },
        { 65535, 0, 65536, 65536 },
        { 43690, 0, 65536, 43691 },
        { 4369, 0, 65536, 4369 },
        { 0, 0, 100, 0 },
        { 65535, 0, 100, 100 },
        { 32768, 0, 100, 50 },
        { 0, -50, 50, -50 },
        { 65535, -50, 50, 50 },
        { 70000, 0, 100, 100 }, // above the scale: the maximum
        { 1000, 7, 7, 7 }, // an element without a range
    };
    for (const auto& c : cases)
        EXPECT_EQ(MixerRawToElement(c.raw, c.min, c.max), c.element) << c.raw << " on " << c.min << ".." << c.max;

    EXPECT_EQ(MixerElementToRaw(7, 7, 7), 0u);
    EXPECT_EQ(MixerElementToRaw(-100, -50, 50), 0u);
    EXPECT_EQ(MixerElementToRaw(100, -50, 50), 65535u);
}

TEST(MixerMapping, EveryRawValueReadsBackUnchanged)
{
    // On a range at least as fine as the raw scale, a written value reads back as
    // itself; on a coarser one every element value survives the round trip.
    for (std::uint32_t raw = 0; raw <= 65535; ++raw)
        ASSERT_EQ(MixerElementToRaw(MixerRawToElement(raw, 0, 65536), 0, 65536), raw);
    for (long element = 0; element <= 127; ++element)
        ASSERT_EQ(MixerRawToElement(MixerElementToRaw(element, 0, 127), 0, 127), element);
}

TEST(MixerMapping, CallsOnNoMixerFailWithoutTouchingOutputs)
{
    std::uint32_t id = 77;
    EXPECT_EQ(MixerOpen(nullptr, 0), MMSYSERR_INVALPARAM);
    EXPECT_EQ(MixerGetLineInfo(nullptr, MIXERLINE_COMPONENTTYPE_DST_SPEAKERS, &id), MMSYSERR_INVALHANDLE);
    EXPECT_EQ(MixerGetLineControl(nullptr, 0, MIXERCONTROL_CONTROLTYPE_VOLUME, &id), MMSYSERR_INVALHANDLE);
    EXPECT_EQ(MixerGetControlDetails(nullptr, 1, &id), MMSYSERR_INVALHANDLE);
    EXPECT_EQ(MixerSetControlDetails(nullptr, 1, 0), MMSYSERR_INVALHANDLE);
    EXPECT_EQ(MixerClose(nullptr), MMSYSERR_INVALHANDLE);
    EXPECT_EQ(id, 77u);
}
