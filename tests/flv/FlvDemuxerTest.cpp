/*
 * Runs FlvDemuxer over corpus files, generated media and hand-built byte streams. Most tests open
 * a demuxer, from memory through openBytes or from disk through openFile, and let readAllTags
 * drain it into a Summary whose counts and timestamps are compared. The others step through tags
 * with next() to look at single fields, or seek first and then check that the next tag is the one
 * promised. Damaged input appears in several forms: cut files, junk between tags, false sizes and
 * odd tags.
 */
#include <gtest/gtest.h>

#include "Corpus.h"
#include "FlvBuilder.h"
#include "MediaFixtures.h"

#include <velmora/flv/FlvDemuxer.h>

#include <cmath>
#include <map>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

using namespace velmora::flv;
using velmora::testing::FlvBuilder;

namespace {

// What one pass over a file found. The two codec fields stay at -1 when no tag of that kind was
// met, which matches the -1 in the corpus table.
struct Summary {
    int tags { 0 };
    int audioTags { 0 };
    int videoTags { 0 };
    int keyFrames { 0 };
    int firstVideoCodec { -1 };
    int firstSoundFormat { -1 };
    std::int64_t lastTimestampMs { 0 };
    std::vector<std::int64_t> timestamps;
};

// Reads from the demuxer's current position until next() returns something other than a tag. Other
// statuses end the loop alike, so callers that care about damage look at resyncCount() or
// truncated() afterwards.
Summary readAllTags(FlvDemuxer& demuxer)
{
    Summary summary;
    FlvTag tag;
    while (demuxer.next(tag) == ReadStatus::Tag) {
        ++summary.tags;
        summary.timestamps.push_back(tag.timestampMs);
        summary.lastTimestampMs = tag.timestampMs;
        if (tag.type == TagType::Audio) {
            ++summary.audioTags;
            // Only the first sound tag sets the format, since the field is no longer negative
            // after that.
            if (summary.firstSoundFormat < 0)
                summary.firstSoundFormat = static_cast<int>(tag.audio.soundFormat);
        } else if (tag.type == TagType::Video) {
            ++summary.videoTags;
            summary.keyFrames += tag.video.seekable() ? 1 : 0;
            if (summary.firstVideoCodec < 0)
                summary.firstVideoCodec = static_cast<int>(tag.video.codecId);
        }
    }
    return summary;
}

// Gives null when opening fails, so callers have to assert on the pointer before using it; the
// error text is lost here.
std::unique_ptr<FlvDemuxer> openBytes(const std::vector<std::uint8_t>& bytes)
{
    auto demuxer = FlvDemuxer::open(std::make_unique<MemorySource>(bytes));
    return demuxer.ok() ? demuxer.release_value() : nullptr;
}

}

// Every FLV of the corpus: codecs of the first tags, the metadata duration and
// the timing of the tags, as another reader reports them.
TEST(FlvDemuxerCorpusTest, ReadsEveryFile)
{
    VELMORA_SKIP_WITHOUT_CORPUS();
    struct Case {
        const char* file;
        int videoCodec;   // -1: no video
        int soundFormat;  // -1: no sound
        double duration;  // onMetaData, 0 when the file has none
        int minTags;
    };
    const std::vector<Case> cases = {
        { "ruffle__audio__aac__tone_mono_22050hz.flv", -1, 10, 1.045, 20 },
        { "ruffle__audio__aac__tone_stereo_48000hz.flv", -1, 10, 1.02, 40 },
        { "ruffle__audio__g711__tone_alaw_mono.flv", -1, 7, 1.0, 5 },
        { "ruffle__audio__g711__tone_mulaw_mono.flv", -1, 8, 1.0, 5 },
        { "ruffle__avm1__netstream_play_flv__test_video.flv", 2, 2, 1.07, 20 },
        { "ruffle__avm1__netstream_play_flv_screen__rufflelogo.flv", 3, -1, 0, 1 },
        { "ruffle__avm1__netstream_seek_flv__test_video.flv", 2, -1, 6.6, 100 },
        { "ruffle__from_gnash__misc-ming.all__NetStream-SquareTest__square.flv", 2, 2, 2.299, 40 },
        { "ruffle__visual__video__h264__hsv.flv", 7, -1, 5.5, 10 },
        { "ruffle__visual__video__h264_multinalu__test.flv", 7, -1, 1.25, 10 },
        { "swfdec__trace__video.flv", 3, -1, 4.995, 10 },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.file);
        auto demuxer = FlvDemuxer::openFile(velmora::testing::corpusPath(std::string("flv/") + testCase.file));
        ASSERT_TRUE(demuxer.ok()) << demuxer.error().message;
        EXPECT_NEAR(demuxer.value()->metadata().duration, testCase.duration, 0.01);
        Summary summary = readAllTags(*demuxer.value());
        // The table gives a lower bound for the tags, not their exact number.
        EXPECT_GE(summary.tags, testCase.minTags);
        EXPECT_EQ(summary.firstVideoCodec, testCase.videoCodec);
        EXPECT_EQ(summary.firstSoundFormat, testCase.soundFormat);
        // A well-formed file must be read straight through, with no search for the next tag.
        EXPECT_EQ(demuxer.value()->resyncCount(), 0u);
        EXPECT_FALSE(demuxer.value()->truncated());
        if (testCase.videoCodec >= 0) {
            EXPECT_GE(summary.keyFrames, 1);
        }
        // The final back-pointer leads to the last tag.
        auto last = demuxer.value()->lastTimestampMs();
        ASSERT_TRUE(last.has_value());
        // The same time is reached in two ways: by reading all tags in order, and by asking the
        // demuxer for the last one.
        EXPECT_EQ(*last, summary.lastTimestampMs);
        if (testCase.duration > 0) {
            // The last tag starts before the end by up to one (long) frame.
            EXPECT_LE(static_cast<double>(*last) / 1000.0, testCase.duration + 0.05);
            // For a duration of 6.6 s the last tag must therefore lie between 5.0 and 6.65 s.
            // Files without a duration skip both checks.
            EXPECT_GE(static_cast<double>(*last) / 1000.0, testCase.duration - 1.6);
        }
    }
}

TEST(FlvDemuxerCorpusTest, BrokenTimestampsAreReadAsTheyAre)
{
    VELMORA_SKIP_WITHOUT_CORPUS();
    // Sound whose timestamps start near 4151 seconds.
    auto demuxer = FlvDemuxer::openFile(velmora::testing::corpusPath(
        "flv/ruffle__from_gnash__misc-ming.all__NetStream-SquareTest__audio_timewarp.flv"));
    ASSERT_TRUE(demuxer.ok());
    Summary summary = readAllTags(*demuxer.value());
    // This also guards the next line, as back() on an empty vector is undefined.
    ASSERT_GT(summary.audioTags, 0);
    // More than 4150 s in milliseconds: the demuxer must not shift the times to start at zero.
    EXPECT_GT(summary.timestamps.back(), 4150000);
}

TEST(FlvDemuxerTest, RefusesWhatIsNotFlv)
{
    struct Case {
        const char* what;
        std::vector<std::uint8_t> bytes;
    };
    // Each input differs in why it fails: nothing at all, another signature, plain text, or a
    // right signature with only five of the nine header bytes.
    std::vector<Case> cases = {
        { "empty", {} },
        { "a SWF file", { 'F', 'W', 'S', 10, 0x20, 0, 0, 0 } },
        { "text", { 'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd' } },
        { "header cut short", { 'F', 'L', 'V', 1, 5 } },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.what);
        auto demuxer = FlvDemuxer::open(std::make_unique<MemorySource>(testCase.bytes));
        ASSERT_FALSE(demuxer.ok());
        EXPECT_FALSE(demuxer.error().message.empty());
    }
    auto missing = FlvDemuxer::openFile("/nonexistent/velmora.flv");
    ASSERT_FALSE(missing.ok());
    EXPECT_NE(missing.error().message.find("cannot open"), std::string::npos);
}

TEST(FlvDemuxerTest, OnlyRegularFilesAreOpenedAndNothingWaits)
{
    // A FIFO with no writer would hold open() forever; a device never ends.
    std::string folder = ::testing::TempDir() + "velmora-fifo-XXXXXX";
    // mkdtemp replaces the X characters inside the string itself, so folder holds the real name
    // from here on and the paths built from it are right.
    ASSERT_NE(::mkdtemp(folder.data()), nullptr);
    std::string fifo = folder + "/video.flv";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // A pipe, a directory and a device. All three must give the same message, and the pipe must do
    // so without blocking the test.
    for (const std::string& path : { fifo, folder, std::string("/dev/zero") }) {
        SCOPED_TRACE(path);
        auto opened = FlvDemuxer::openFile(path);
        ASSERT_FALSE(opened.ok());
        EXPECT_NE(opened.error().message.find("not a regular file"), std::string::npos);
    }
    ::unlink(fifo.c_str());
    ::rmdir(folder.c_str());
}

TEST(FlvDemuxerTest, TagFieldsAndTimestampExtension)
{
    // AVC NALU with a negative composition offset; the timestamp uses the
    // extension byte (0x01 above 24 bits).
    std::vector<std::uint8_t> avc = { 0x17, 1, 0xFF, 0xFF, 0xF6, 0xAA, 0xBB };
    // 0xAF carries sound format 10, AAC, in its high half, and the 0 after it marks a sequence
    // header. The last two bytes are the payload.
    std::vector<std::uint8_t> aacConfig = { 0xAF, 0, 0x12, 0x10 };
    auto bytes = FlvBuilder()
                     .tag(18, 0, velmora::testing::metadataBody(3.5))
                     .tag(8, 0, aacConfig)
                     .tag(9, 0x01000010, avc)
                     .bytes();
    auto demuxer = openBytes(bytes);
    ASSERT_NE(demuxer, nullptr);
    EXPECT_TRUE(demuxer->header().hasAudio);
    EXPECT_TRUE(demuxer->header().hasVideo);
    // The duration is known before the first next(), yet the script tag it came from is still
    // delivered as the first tag below.
    EXPECT_DOUBLE_EQ(demuxer->metadata().duration, 3.5);
    FlvTag tag;
    ASSERT_EQ(demuxer->next(tag), ReadStatus::Tag);
    EXPECT_EQ(tag.type, TagType::Script);
    ASSERT_EQ(demuxer->next(tag), ReadStatus::Tag);
    EXPECT_EQ(tag.type, TagType::Audio);
    EXPECT_EQ(tag.audio.soundFormat, 10u);
    EXPECT_TRUE(tag.audio.aacSequenceHeader);
    // The flag byte and the AAC packet type are stripped from the payload.
    EXPECT_EQ(tag.payload, (std::vector<std::uint8_t> { 0x12, 0x10 }));
    ASSERT_EQ(demuxer->next(tag), ReadStatus::Tag);
    EXPECT_EQ(tag.type, TagType::Video);
    // 16777232 ms. Without the extension byte the result would be 16.
    EXPECT_EQ(tag.timestampMs, 0x01000010);
    EXPECT_EQ(tag.video.codecId, 7u);
    EXPECT_EQ(tag.video.avcPacketType, AvcPacketType::Nalu);
    // The three bytes FF FF F6 are a signed 24-bit number: 16777206 less 16777216 is -10. Read as
    // unsigned, the frame would be shown hours late.
    EXPECT_EQ(tag.video.compositionTimeMs, -10);
    EXPECT_TRUE(tag.video.seekable());
    // Five bytes are stripped from an AVC body: the frame and codec byte, the packet type and the
    // three offset bytes.
    EXPECT_EQ(tag.payload, (std::vector<std::uint8_t> { 0xAA, 0xBB }));
    EXPECT_EQ(demuxer->next(tag), ReadStatus::End);
    // Asking again after the end must give the same answer.
    EXPECT_EQ(demuxer->next(tag), ReadStatus::End);
}

TEST(FlvDemuxerTest, EveryTruncationPlaysWhatIsThere)
{
    FlvBuilder builder;
    builder.tag(18, 0, velmora::testing::metadataBody(1));
    // Ten video and ten audio tags follow the script tag, which makes the 21 expected from the
    // full length.
    for (std::uint32_t t = 0; t < 10; ++t)
        builder.video(t * 40, t % 5 == 0).audio(t * 40);
    const auto& full = builder.bytes();
    int previousTags = 0;
    // 13 bytes are the header and the first back-pointer, so the shortest prefix is an FLV without
    // tags and must still open.
    for (std::size_t length = 13; length <= full.size(); ++length) {
        auto demuxer = openBytes({ full.begin(), full.begin() + static_cast<std::ptrdiff_t>(length) });
        ASSERT_NE(demuxer, nullptr);
        Summary summary = readAllTags(*demuxer);
        // Never fewer tags from a longer prefix, never garbage.
        EXPECT_GE(summary.tags, previousTags);
        // A cut at the end is not damage in the middle, so it must not start a search for another
        // tag.
        EXPECT_EQ(demuxer->resyncCount(), 0u) << length;
        previousTags = summary.tags;
    }
    EXPECT_EQ(previousTags, 21);
}

TEST(FlvDemuxerTest, GarbageBetweenTagsIsSkipped)
{
    std::vector<std::uint8_t> junk(3000);
    // The formula gives uneven bytes that are the same on each run, such as 221 for i = 1, so a
    // failure can be repeated.
    for (std::size_t i = 0; i < junk.size(); ++i)
        junk[i] = static_cast<std::uint8_t>((i * 7919) >> 3);
    auto bytes = FlvBuilder().video(0, true).video(40, false).raw(junk).video(80, true).video(120, false).bytes();
    auto demuxer = openBytes(bytes);
    ASSERT_NE(demuxer, nullptr);
    Summary summary = readAllTags(*demuxer);
    // The exact list shows both that no real tag next to the junk was lost and that nothing inside
    // the junk was taken for one.
    EXPECT_EQ(summary.timestamps, (std::vector<std::int64_t> { 0, 40, 80, 120 }));
    // The count is left open because the search may stop at a false match and start again.
    EXPECT_GE(demuxer->resyncCount(), 1u);
}

TEST(FlvDemuxerTest, LyingSizesAndOddTagsDoNotStopReading)
{
    struct Case {
        const char* what;
        std::vector<std::uint8_t> bytes;
        std::vector<std::int64_t> expected;
    };
    // A tag whose size runs past the end of the file: it and all after it are
    // cut off, as in a file truncated there.
    auto huge = FlvBuilder().video(0, true).raw({ 9, 0xFF, 0xFF, 0xFF, 0, 0, 40, 0, 0, 0, 0, 0x12 }).bytes();
    // An encrypted tag (filter bit), empty tags and an unknown frame type are
    // passed over; a header offset that points past the file is ignored.
    auto odd = FlvBuilder()
                   .video(0, true)
                   .tag(0x29, 20, { 0x12, 1, 2 })
                   .tag(9, 30, {})
                   .tag(8, 35, {})
                   .tag(9, 38, { 0xF2, 0 })
                   .video(40, false)
                   .bytes();
    // Byte 8 is the low byte of the header size. 0xF0 turns 9 into 240, while the whole file has
    // 37 bytes.
    auto badOffset = FlvBuilder().video(0, true).bytes();
    badOffset[8] = 0xF0;
    // The huge tag claims 16777215 bytes and has one, so its time of 40 must not appear. Among the
    // odd tags, 0x29 is video type 9 with the filter bit 0x20, and 0xF2 is frame type 15; their
    // times 20 to 38 must be missing, while the good tag at 40 is still found after them.
    std::vector<Case> cases = {
        { "size past the end", huge, { 0 } },
        { "odd tags", odd, { 0, 40 } },
        { "header offset past the end", badOffset, { 0 } },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.what);
        auto demuxer = openBytes(testCase.bytes);
        ASSERT_NE(demuxer, nullptr);
        EXPECT_EQ(readAllTags(*demuxer).timestamps, testCase.expected);
    }
}

TEST(FlvDemuxerTest, SeekFindsTheKeyframeAtOrBeforeTheTarget)
{
    // Key frames every 400 ms, no index in the metadata: the demuxer scans.
    FlvBuilder builder;
    // 100 frames 40 ms apart, with each tenth a key frame, so the last key frame is at 3600 ms and
    // the last frame at 3960 ms.
    for (std::uint32_t t = 0; t < 100; ++t)
        builder.video(t * 40, t % 10 == 0).audio(t * 40);
    auto demuxer = openBytes(builder.bytes());
    ASSERT_NE(demuxer, nullptr);
    struct Case {
        std::int64_t target;
        std::int64_t keyframe;
    };
    // A target of 2345 falls between key frames 2000 and 2400 and takes the earlier one. One past
    // the end gives the last key frame, and a negative one the first. All targets use the same
    // demuxer, so seeks go backwards as well as forwards.
    for (auto [target, keyframe] : std::vector<Case> {
             { 0, 0 }, { 399, 0 }, { 400, 400 }, { 2345, 2000 }, { 1000, 800 }, { 99999, 3600 }, { -5, 0 } }) {
        EXPECT_EQ(demuxer->seekToKeyframe(target), keyframe) << target;
        FlvTag tag;
        // The tag read after a seek must be the key frame itself, not the sound tag with the same
        // time that follows it.
        ASSERT_EQ(demuxer->next(tag), ReadStatus::Tag);
        EXPECT_EQ(tag.timestampMs, keyframe);
        EXPECT_EQ(tag.type, TagType::Video);
        EXPECT_TRUE(tag.video.seekable());
    }
}

TEST(FlvDemuxerTest, SoundOnlyFilesSeekToAudioTags)
{
    // 0x04 announces sound without video, so there are no key frames to look for.
    FlvBuilder builder(0x04);
    for (std::uint32_t t = 0; t < 200; ++t)
        builder.audio(t * 23);
    auto demuxer = openBytes(builder.bytes());
    ASSERT_NE(demuxer, nullptr);
    std::int64_t found = demuxer->seekToKeyframe(3000);
    // Sound tags are 23 ms apart, so the nearest one before 3000 is at 2990. The bounds accept an
    // earlier tag, down to just above 1900, but never one after the target.
    EXPECT_LE(found, 3000);
    EXPECT_GT(found, 1900);
    FlvTag tag;
    ASSERT_EQ(demuxer->next(tag), ReadStatus::Tag);
    // The returned time has to be that of the tag really read next, wherever within the bounds the
    // seek landed.
    EXPECT_EQ(tag.timestampMs, found);
}

TEST(FlvDemuxerTest, MetadataKeyframeIndexIsUsedWhenItChecksOut)
{
    // ffmpeg writes a keyframes object with add_keyframe_index.
    std::string path = velmora::testing::makeMedia("indexed.flv",
        velmora::testing::testPicture(64, 48, 25, 4) + " -c:v flv -g 25 -flvflags add_keyframe_index");
    // An empty path means that no media file was made, and nothing below could be tested.
    ASSERT_FALSE(path.empty());
    auto demuxer = FlvDemuxer::openFile(path);
    ASSERT_TRUE(demuxer.ok());
    ASSERT_GE(demuxer.value()->metadata().keyframes.size(), 4u);
    // With -g 25 at 25 frames a second there is a key frame at least once a second, so 3100 leads
    // back to 3000. A scan from the start would pass those at 0, 1000 and 2000 first, which is why
    // a small index afterwards shows that the metadata was used.
    EXPECT_EQ(demuxer.value()->seekToKeyframe(3100), 3000);
    // Found without scanning: the file position jumped straight there.
    EXPECT_LT(demuxer.value()->index().size(), 3u);
    FlvTag tag;
    // Reading the tag proves that the position listed in the metadata really leads to this key
    // frame.
    ASSERT_EQ(demuxer.value()->next(tag), ReadStatus::Tag);
    EXPECT_EQ(tag.timestampMs, 3000);
    EXPECT_TRUE(tag.video.seekable());
}
