// The tag parser on well-formed, truncated and hostile tags.

#include "SwfBuilder.h"

#include <velmora/swf/Parser.h>
#include <velmora/swf/TagParsers.h>

#include <gtest/gtest.h>

using namespace velmora::swf;
using velmora::test::BitWriter;
using velmora::test::SwfBuilder;

namespace {

// For movies that must load as a whole. A failure is recorded but does not stop the test: the
// caller gets an empty Movie, so it has to assert on a character or frame before using it. Errors
// of single tags are not checked here and stay in movie.errors for the caller.
Movie parse(const std::vector<std::uint8_t>& file, const LoadLimits& limits = {})
{
    auto movie = parseMovie(file, limits);
    EXPECT_TRUE(movie.ok()) << (movie.ok() ? "" : movie.error().message);
    return movie.ok() ? movie.release_value() : Movie {};
}

}

TEST(Parser, ShapeEdgesAreAbsoluteAndFramesHoldTheirTags)
{
    SwfBuilder b(8);
    b.tag(9, { 0x10, 0x20, 0x30 }).defineShape(1).place(1, 1, false, 100).label("start").showFrame();
    // A character id of -1 leaves the id out, so this tag moves what already stands at depth 1.
    b.place(1, -1, true, 300).showFrame().remove(1).showFrame().end();
    Movie movie = parse(b.fws());
    EXPECT_TRUE(movie.errors.empty());
    EXPECT_FALSE(movie.truncated);
    EXPECT_EQ(movie.backgroundColor, (Rgba { 0x10, 0x20, 0x30, 255 }));
    auto* shape = movie.get<Shape>(1);
    ASSERT_TRUE(shape);
    ASSERT_EQ(shape->records.size(), 5u);
    auto& move = std::get<StyleChangeRecord>(shape->records[0]);
    EXPECT_EQ(move.fillStyle1, 1u);
    // The file stores steps: 200 right, 200 down, 200 left, 200 up. The parsed records hold end
    // points instead: (200,0), (200,200), (0,200) and (0,0), after the style change at index 0.
    EXPECT_EQ(std::get<StraightEdgeRecord>(shape->records[2]).to, (Point { 200, 200 }));
    EXPECT_EQ(std::get<StraightEdgeRecord>(shape->records[4]).to, (Point { 0, 0 }));
    EXPECT_EQ(shape->styles.fills.at(0).color, (Rgba { 255, 0, 0, 255 }));

    ASSERT_EQ(movie.root.frames.size(), 3u);
    EXPECT_EQ(movie.root.frames[0].labels, std::vector<std::string> { "start" });
    // Labels are found without regard to case.
    EXPECT_EQ(movie.root.findLabel("START"), 0u);
    auto& place = std::get<PlaceObject>(movie.root.frames[1].tags.at(0));
    EXPECT_TRUE(place.move);
    EXPECT_FALSE(place.characterId);
    EXPECT_EQ(place.matrix->translateX, 300);
    EXPECT_EQ(std::get<RemoveObject>(movie.root.frames[2].tags.at(0)).depth, 1);
}

TEST(Parser, PlaceObject3WithFiltersBlendModeAndBitmapCache)
{
    BitWriter w;
    // The first flag byte announces a character and a matrix, the second filters, blend mode and
    // bitmap cache. The flags only tell what is present; the parts must then follow in the fixed
    // order written here.
    w.u8(0x06).u8(0x01 | 0x02 | 0x04).u16(5).u16(1).translate(20, 40);
    w.u8(2); // two filters
    // Blur sizes are 16.16 fixed point, so 4 << 16 is 4.0. The passes sit in the upper five bits
    // of the last byte.
    w.u8(1).u32(4 << 16).u32(2 << 16).u8(3 << 3); // blur 4x2, 3 passes
    // The strength is 8.8 fixed point: 0x0180 / 256 = 1.5. In the last byte 0x80 means inner and
    // the low five bits are the passes.
    w.u8(2).raw({ 1, 2, 3, 4 }).u32(1 << 16).u32(1 << 16).u16(0x0180).u8(0x80 | 2); // inner glow, strength 1.5
    w.u8(3); // multiply
    w.u8(1); // cache as bitmap
    auto bytes = w.take();
    BitReader r(bytes);
    auto place = readPlaceObject(r, 3, 10);
    ASSERT_TRUE(place.ok()) << place.error().message;
    const auto& p = place.value();
    EXPECT_EQ(p.depth, 5);
    EXPECT_EQ(p.characterId, 1);
    EXPECT_EQ(p.blendMode, BlendMode::Multiply);
    EXPECT_EQ(p.cacheAsBitmap, true);
    ASSERT_EQ(p.filters->size(), 2u);
    auto& blur = std::get<BlurFilter>(p.filters->at(0));
    EXPECT_EQ(blur.blurX, 4);
    EXPECT_EQ(blur.passes, 3);
    auto& glow = std::get<GlowFilter>(p.filters->at(1));
    EXPECT_EQ(glow.color, (Rgba { 1, 2, 3, 4 }));
    EXPECT_DOUBLE_EQ(glow.strength, 1.5);
    EXPECT_TRUE(glow.inner);
    EXPECT_EQ(glow.passes, 2);
}

TEST(Parser, StaticTextRecordsCarryResolvedPositions)
{
    BitWriter w;
    // The two bytes at the end set the field widths for the whole text: 4 bits for a glyph index
    // and 8 for an advance.
    w.u16(7).rect(0, 100, 0, 100).translate(0, 0).u8(4).u8(8);
    // Record 1: font 3, colour, x 100, y 200, height 240, two glyphs.
    w.u8(0x80 | 0x08 | 0x04 | 0x02 | 0x01).u16(3).raw({ 9, 8, 7 }).u16(100).u16(200).u16(240).u8(2);
    w.ub(1, 4).sb(50, 8).ub(2, 4).sb(60, 8).align();
    // Record 2: only a new y; x goes on after record 1's advances.
    w.u8(0x80 | 0x02).u16(400).u8(1).ub(3, 4).sb(10, 8).align();
    // A zero flag byte ends the records.
    w.u8(0);
    SwfBuilder b(8);
    b.tag(11, w.take()).showFrame().end();
    Movie movie = parse(b.fws());
    auto* text = movie.get<StaticText>(7);
    ASSERT_TRUE(text);
    ASSERT_EQ(text->records.size(), 2u);
    EXPECT_EQ(text->records[0].x, 100);
    // Record 2 names no font, colour or height and keeps those of record 1. Its x is where the
    // glyphs of record 1 ended: 100 + 50 + 60 = 210.
    EXPECT_EQ(text->records[1].fontId, 3);
    EXPECT_EQ(text->records[1].color, (Rgba { 9, 8, 7, 255 }));
    EXPECT_EQ(text->records[1].x, 210);
    EXPECT_EQ(text->records[1].y, 400);
    EXPECT_EQ(text->records[1].height, 240);
}

// Each hostile tag becomes an error for that tag only; the frames around it
// and the tags after it survive.
TEST(Parser, HostileTagsAreErrorsAndTheMovieKeepsTheRest)
{
    struct Case {
        const char* name;
        std::uint16_t code;
        std::vector<std::uint8_t> body;
    };
    // The bodies start out well formed and then claim something they cannot hold: 200 fills with
    // one byte left, glyph indexes 40 bits wide, 5000 glyph offsets with no table, an alpha offset
    // of 1000 before three bytes, or a 255 x 255 matrix with no values. Reading must stop at the
    // end of the tag's body and must not trust the count.
    std::vector<Case> cases {
        { "shape fill count past the end", 2, BitWriter().u16(2).rect(0, 1, 0, 1).u8(200).u8(0).take() },
        { "shape records cut short", 2, BitWriter().u16(2).rect(0, 1, 0, 1).u8(0).u8(0).u8(0x10).u8(0xff).take() },
        { "place object without depth", 26, { 0x02 } },
        { "unknown filter", 70, BitWriter().u8(0).u8(0x01).u16(1).u8(1).u8(99).take() },
        { "font offset table past the end", 48, BitWriter().u16(2).u8(0).u8(0).u8(0).u16(5000).take() },
        { "font code table offset inside the offsets", 48,
            BitWriter().u16(2).u8(0).u8(0).u8(0).u16(1).u16(4).u16(1).take() },
        { "text glyph bits too wide", 11, BitWriter().u16(2).rect(0, 1, 0, 1).translate(0, 0).u8(40).u8(8).u8(0x80).take() },
        { "JPEG alpha offset past the end", 35, BitWriter().u16(2).u32(1000).raw({ 1, 2, 3 }).take() },
        { "lossless format unknown", 20, BitWriter().u16(2).u8(9).u16(1).u16(1).take() },
        { "font info for a missing font", 13, BitWriter().u16(77).u8(0).u8(0).take() },
        { "video frame for a missing stream", 61, BitWriter().u16(77).u16(0).take() },
        { "convolution matrix past the end", 70,
            BitWriter().u8(0).u8(0x01).u16(1).u8(1).u8(5).u8(255).u8(255).take() },
        { "edit text without variable name terminator", 37, BitWriter().u16(2).rect(0, 1, 0, 1).u8(0).u8(0).raw({ 'a' }).take() },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SwfBuilder b(10);
        b.defineShape(1).place(1, 1).showFrame();
        b.tag(c.code, c.body).showFrame();
        b.place(2, 1).showFrame().end();
        Movie movie = parse(b.fws());
        // Exactly one error, with the code of the bad tag: it must neither go unnoticed nor upset
        // the tags after it.
        ASSERT_EQ(movie.errors.size(), 1u);
        EXPECT_EQ(movie.errors[0].code, c.code);
        EXPECT_EQ(movie.root.frames.size(), 3u);
        EXPECT_TRUE(movie.get<Shape>(1));
        // The placement behind the bad tag was read, so parsing went on at the next header as
        // given by the tag's length, not where the failed read stopped.
        EXPECT_EQ(movie.root.frames[2].tags.size(), 1u);
    }
}

TEST(Parser, TruncatedFileGivesTheCompleteFrames)
{
    SwfBuilder b(10);
    b.defineShape(1).place(1, 1).showFrame().place(2, 1).showFrame().place(3, 1).showFrame().end();
    auto file = b.fws();
    // Cut inside the third frame's PlaceObject2.
    std::size_t cut = file.size() - 2 /*End*/ - 2 /*ShowFrame*/ - 3;
    // The cut PlaceObject2 has a 5-byte body of flags, depth and character id; 2 of these bytes
    // remain behind a whole header.
    file.resize(cut);
    {
        Movie movie = parse(file);
        EXPECT_TRUE(movie.truncated);
        // A frame is only complete at its ShowFrame, so the third one does not count.
        EXPECT_EQ(movie.root.frames.size(), 2u);
        EXPECT_TRUE(movie.errors.empty()) << "a cut tag is dropped, not reported as malformed";
    }
}

TEST(Parser, SpritesHoldTheirOwnFramesAndIgnoreDefinitions)
{
    // This builder only lends its tags and its frame count; its version is not used.
    SwfBuilder inner(10);
    inner.place(1, 1).showFrame().defineShape(9).place(1, -1, true, 40).showFrame().end();
    SwfBuilder b(10);
    b.defineShape(1).defineSprite(2, inner).place(1, 2).showFrame().end();
    Movie movie = parse(b.fws());
    auto* sprite = movie.get<Sprite>(2);
    ASSERT_TRUE(sprite);
    EXPECT_EQ(sprite->timeline.declaredFrameCount, 2);
    EXPECT_EQ(sprite->timeline.frames.size(), 2u);
    EXPECT_FALSE(movie.get<Shape>(9)) << "definitions inside a sprite are not characters";
    // The DefineShape refused inside the sprite is noted here under its code, 2, and not as an
    // error.
    ASSERT_EQ(movie.unknownTags.size(), 1u);
    EXPECT_EQ(movie.unknownTags[0].code, 2);
}

TEST(Parser, ScriptsAndUnknownTagsAreKeptOpaque)
{
    SwfBuilder b(6);
    // Code 12 is nothing but actions. Code 59 begins with a two-byte sprite id, here 4, which is
    // split off from the actions behind it.
    b.tag(12, { 0x07, 0x00 }).tag(200, { 1, 2, 3 }).tag(59, { 4, 0, 0x06, 0x00 }).showFrame().end();
    Movie movie = parse(b.fws());
    ASSERT_EQ(movie.root.frames.size(), 1u);
    auto& tags = movie.root.frames[0].tags;
    // The unknown tag is kept apart in unknownTags, so the frame holds just the two scripts in
    // file order.
    ASSERT_EQ(tags.size(), 2u);
    EXPECT_EQ(std::get<ActionBlock>(tags[0]).actions, (std::vector<std::uint8_t> { 0x07, 0x00 }));
    EXPECT_EQ(std::get<ActionBlock>(tags[1]).spriteId, 4);
    ASSERT_EQ(movie.unknownTags.size(), 1u);
    EXPECT_EQ(movie.unknownTags[0].code, 200);
}

TEST(Parser, ModelBudgetStopsAMovieOfTinyRecords)
{
    SwfBuilder b(10);
    b.defineShape(1);
    // One round adds 9 bytes, 7 for the placement and 2 for ShowFrame. The 45,000 bytes of tags
    // would fit into the 64 KiB budget, so what has to exceed it is the size of the parsed
    // objects.
    for (int i = 0; i < 5000; ++i)
        b.place(1, 1).showFrame();
    b.end();
    LoadLimits limits;
    limits.maxModelBytes = 64 * 1024;
    Movie movie = parse(b.cws(), limits);
    EXPECT_TRUE(movie.truncated);
    // Unlike a file that was cut short, a spent budget also leaves an error behind; the frames
    // built before it are kept.
    ASSERT_FALSE(movie.errors.empty());
    EXPECT_LT(movie.root.frames.size(), 5000u);
    EXPECT_GT(movie.root.frames.size(), 10u);
}

TEST(Parser, SoundTags)
{
    SwfBuilder b(9);
    // DefineSound: id 3, MP3 22 kHz 16-bit stereo, 1152 samples.
    b.tag(14, BitWriter().u16(3).u8(0x20 | 0x08 | 0x02 | 0x01).u32(1152).raw({ 0, 0, 0xff, 0xfb }).take());
    // SoundStreamHead2: playback 44k 16 stereo; stream ADPCM 11k mono 8-bit, 400 per block.
    b.tag(45, BitWriter().u8(0x0f).u8(0x14).u16(400).take());
    // StartSound: stop flag, in point 10, 2 loops, one envelope point.
    b.tag(15, BitWriter().u16(3).u8(0x20 | 0x08 | 0x04 | 0x01).u32(10).u16(2).u8(1).u32(0).u16(32768).u16(0).take());
    b.tag(19, { 9, 9, 9 }).showFrame().end();
    Movie movie = parse(b.fws());
    auto* sound = movie.get<Sound>(3);
    ASSERT_TRUE(sound);
    // The format byte 0x2b splits into format 2, rate 2, 16-bit and stereo. In the stream head,
    // 0x14 is format 1 and rate 1 with both low bits clear, so 8-bit mono. Rate 1 is 11025 Hz and
    // each step doubles it.
    EXPECT_EQ(sound->params.format, SoundFormat::Mp3);
    EXPECT_EQ(sound->params.sampleRate(), 22050u);
    EXPECT_TRUE(sound->params.is16Bit);
    EXPECT_TRUE(sound->params.stereo);
    EXPECT_EQ(sound->sampleCount, 1152u);
    // All four bytes behind the sample count are kept, including the two zeros in front of 0xff
    // 0xfb.
    EXPECT_EQ(sound->data.size(), 4u);
    ASSERT_TRUE(movie.root.soundStreamHead);
    EXPECT_EQ(movie.root.soundStreamHead->stream.format, SoundFormat::Adpcm);
    EXPECT_EQ(movie.root.soundStreamHead->stream.sampleRate(), 11025u);
    EXPECT_FALSE(movie.root.soundStreamHead->stream.stereo);
    EXPECT_EQ(movie.root.soundStreamHead->sampleCountPerBlock, 400);
    auto& start = std::get<StartSound>(movie.root.frames[0].tags.at(0));
    EXPECT_TRUE(start.info.syncStop);
    EXPECT_EQ(start.info.inPoint, 10u);
    // The flag for an out point, 0x02, is not set, so the value is absent rather than 0.
    EXPECT_FALSE(start.info.outPoint);
    EXPECT_EQ(start.info.loopCount, 2);
    ASSERT_EQ(start.info.envelope.size(), 1u);
    EXPECT_EQ(start.info.envelope[0].leftLevel, 32768);
    // The stream head is stored on the timeline and not among the frame's tags, which puts the
    // block at index 1, right after StartSound.
    EXPECT_EQ(std::get<SoundStreamBlock>(movie.root.frames[0].tags.at(1)).data.size(), 3u);
}

// Deltas and advances add up; hostile values saturate instead of overflowing.
TEST(Parser, HugeDeltasSaturate)
{
    BitWriter text;
    text.u16(7).rect(0, 1, 0, 1).translate(0, 0).u8(1).u8(32);
    text.u8(0x80 | 0x01).u16(0x7fff).u8(3);
    // The record starts at 0x7fff and each advance adds INT32_MAX, so the sum passes the 32-bit
    // range at the first glyph.
    for (int i = 0; i < 3; ++i)
        text.ub(0, 1).sb(0x7fffffff, 32);
    // An empty second record, with no changes and no glyphs, makes the x reached by the first one
    // visible.
    text.align().u8(0x80).u8(0).u8(0);
    BitWriter shape;
    shape.u16(8).rect(0, 1, 0, 1).u8(0).u8(0).ub(0, 4).ub(0, 4);
    // An edge stores its width less two, so 15 stands for 17 bits, the widest possible, and 65535
    // is the largest signed value that fits.
    for (int i = 0; i < 3; ++i) // general lines of +65535 each way, 17-bit fields
        shape.ub(1, 1).ub(1, 1).ub(15, 4).ub(1, 1).sb(65535, 17).sb(65535, 17);
    shape.ub(0, 6);
    SwfBuilder b(8);
    b.tag(11, text.take()).tag(2, shape.take()).showFrame().end();
    // Enough edges to pass 2^31 would take long to build; the records at
    // least add up correctly below that.
    auto movie = parseMovie(b.fws());
    ASSERT_TRUE(movie.ok());
    EXPECT_TRUE(movie.value().errors.empty());
    auto* t = movie.value().get<StaticText>(7);
    ASSERT_TRUE(t);
    ASSERT_EQ(t->records.size(), 2u);
    EXPECT_EQ(t->records[1].x, INT32_MAX);
    auto* s = movie.value().get<Shape>(8);
    ASSERT_TRUE(s);
    EXPECT_EQ(std::get<StraightEdgeRecord>(s->records.back()).to, (Point { 3 * 65535, 3 * 65535 }));
}
