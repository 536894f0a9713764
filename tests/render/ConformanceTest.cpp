// The corpus runner's parts: test.toml reading, the known-failures list,
// the image comparison and the trace cases.

#include "ImageCompare.h"
#include "KnownFailures.h"
#include "SwfBuilder.h"
#include "Toml.h"
#include "TraceCases.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

using namespace velmora::conformance;

TEST(Toml, ReadsTheShapesOfTestFiles)
{
    // The list value has a bracket inside a string and a nested array, so a reader that stops at
    // the first closing bracket fails here.
    auto doc = TomlDocument::parse(R"(num_frames = 30 # comment
known_failure.ruffle_check = false

[image_comparisons.output]
tolerance = 34
max_outliers = 1_070

[image_comparisons."output.02"]
trigger = 2

[[image_comparisons.shot.checks]]
tolerance = 0
[[image_comparisons.shot.checks]]
tolerance = 16

[player_options]
with_renderer = { optional = false, quality = "low" }
viewport_dimensions = { width = 200, height = 100, scale_factor = 1 }
list = [1, "a]", [2]]
name = "a \"quoted\" # text"
)");
    ASSERT_TRUE(doc.ok()) << doc.error().message;
    const TomlDocument& t = doc.value();
    EXPECT_EQ(t.getInt({ "num_frames" }), 30);
    EXPECT_EQ(t.getBool({ "known_failure", "ruffle_check" }), false);
    EXPECT_EQ(t.getInt({ "image_comparisons", "output", "max_outliers" }), 1070);
    // The quoted key is one path segment; splitting it at its dot would look for a table "02"
    // under "output".
    EXPECT_EQ(t.getInt({ "image_comparisons", "output.02", "trigger" }), 2);
    EXPECT_EQ(t.children({ "image_comparisons" }), (std::vector<std::string> { "output", "output.02", "shot" }));
    // Entries of an array of tables are addressed by position, written as text, so the second
    // tolerance is found under "1".
    EXPECT_EQ(t.children({ "image_comparisons", "shot", "checks" }), (std::vector<std::string> { "0", "1" }));
    EXPECT_EQ(t.getInt({ "image_comparisons", "shot", "checks", "1", "tolerance" }), 16);
    EXPECT_EQ(t.get({ "player_options", "with_renderer", "quality" }), "low");
    EXPECT_EQ(t.getInt({ "player_options", "viewport_dimensions", "height" }), 100);
    EXPECT_EQ(t.get({ "player_options", "name" }), "a \"quoted\" # text");
    EXPECT_FALSE(t.get({ "missing" }));

    EXPECT_FALSE(TomlDocument::parse("key = \"unterminated\n").ok());
    EXPECT_FALSE(TomlDocument::parse("[table\nkey 5\n").ok());
}

TEST(KnownFailures, KeepsHeaderAndIgnoresBlankLines)
{
    // The id is indented and ends in spaces and a carriage return, and a comment follows the first
    // id: trimming and header detection are both exercised.
    KnownFailures list = KnownFailures::parse("# header\n\nswfdec/image/a.swf\n  ruffle/b  \r\n# later comment\n");
    EXPECT_EQ(list.ids, (std::set<std::string> { "ruffle/b", "swfdec/image/a.swf" }));
    // Ids come out in the set's sorted order, not the order read, and only the comment ahead of
    // the first id survives.
    EXPECT_EQ(list.serialize(), "# header\nruffle/b\nswfdec/image/a.swf\n");
}

TEST(ImageCompare, CountsPixelsBeyondTolerance)
{
    using velmora::swf::render::createImageSurface;
    // The formats differ on purpose: RGB24 has no alpha, so its pixels must count as opaque
    // although their top byte is 0 below.
    auto a = createImageSurface(CAIRO_FORMAT_ARGB32, 4, 1);
    auto b = createImageSurface(CAIRO_FORMAT_RGB24, 4, 1);
    auto* pa = reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(a.get()));
    auto* pb = reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(b.get()));
    // Same, off by 3, off by 4, and a premultiplied half-transparent pixel
    // against its opaque straight colour (differs in alpha only).
    uint32_t left[4] = { 0xff102030, 0xff102033, 0xff102034, 0x80400000 };
    uint32_t right[4] = { 0x102030, 0x102030, 0x102030, 0x800000 };
    for (int i = 0; i < 4; ++i) {
        pa[i] = left[i];
        pb[i] = right[i];
    }
    // Cairo has to be told about pixels written straight into its memory before the surface is
    // used again.
    cairo_surface_mark_dirty(a.get());
    cairo_surface_mark_dirty(b.get());
    // With tolerance 3 the differences 0 and 3 pass, while 4 and the alpha gap 255 - 128 = 127 are
    // outliers. The last pixel's red agrees once unpremultiplied: 0x40 * 255 / 128 rounds to 0x80.
    Comparison c = compareImages(a.get(), b.get(), 3);
    EXPECT_EQ(c.outliers, 2);
    EXPECT_EQ(c.maxDifference, 127);
    EXPECT_TRUE(c.passes({ 3, 2 }));
    EXPECT_FALSE(c.passes({ 3, 1 }));

    // Both surfaces hold four pixels, so only a comparison of width and height tells them apart,
    // and even tolerance 255 must not hide that.
    auto other = createImageSurface(CAIRO_FORMAT_ARGB32, 2, 2);
    EXPECT_FALSE(compareImages(a.get(), other.get(), 255).sizeMatches);
}

namespace {

// ActionPush of one string, then ActionTrace.
std::vector<uint8_t> traceAction(const std::string& text)
{
    // The length counts the type byte and the closing zero besides the text: "one" gives 5. Its
    // high byte is fixed at 0, so the text may have at most 253 characters.
    std::vector<uint8_t> a;
    for (uint8_t b : { 0x96, int(text.size() + 2), 0, 0 })
        a.push_back(b);
    for (char c : text)
        a.push_back(uint8_t(c));
    a.push_back(0);
    a.push_back(0x26);
    a.push_back(0);
    return a;
}

void writeFile(const std::filesystem::path& path, const std::string& text)
{
    std::filesystem::create_directories(path.parent_path());
    // The temporary stream closes at the end of the statement, so the text is on disk before the
    // next step. An existing file is replaced.
    std::ofstream(path, std::ios::binary) << text;
}

}

// Ruffle folders with output.txt: named apart from the folder's image case,
// played for num_frames frames, compared line by line; recorded input is
// replayed between the frames, and an unreadable input.json fails the case.
TEST(TraceCases, RuffleFoldersRunForTheirFramesAndCompareExactly)
{
    namespace fs = std::filesystem;
    // The process id keeps test runs going on at the same time out of each other's folders.
    fs::path corpus = fs::temp_directory_path() / ("velmora-trace-cases-" + std::to_string(getpid()));
    velmora::test::SwfBuilder movie(10, 10);
    movie.doAction(traceAction("one"));
    movie.showFrame();
    movie.doAction(traceAction("two"));
    movie.showFrame();
    std::vector<uint8_t> bytes = movie.finish();
    for (const char* name : { "loops", "differs", "input", "broken" }) {
        fs::path dir = corpus / "ruffle" / "avm1" / name;
        writeFile(dir / "test.swf", std::string(bytes.begin(), bytes.end()));
        writeFile(dir / "test.toml", "num_frames = 3\n");
        // The movie has two frames and runs for three, so it loops and traces "one" again.
        writeFile(dir / "output.txt", "one\ntwo\none\n");
    }
    // Only the middle line is changed, which pins the line number and both texts in the message
    // checked below.
    writeFile(corpus / "ruffle/avm1/differs/output.txt", "one\nthree\none\n");
    // The movie has no input handlers, so its trace stays the same; the case passes only if these
    // events are read and replayed without trouble.
    writeFile(corpus / "ruffle/avm1/input/input.json",
        R"([{ "type": "MouseMove", "pos": [5, 5] }, { "type": "Wait" }, { "type": "KeyDown", "key": "Tab" },
            { "type": "KeyDown", "key": { "Char": "a" } }, { "type": "Wait" }, { "type": "TextControl", "code": "Paste" }])");
    // The expected output here still matches the movie, so the failure can come only from the
    // cut-off JSON.
    writeFile(corpus / "ruffle/avm1/broken/input.json", "[{ \"type\": ");

    CaseList cases = collectRuffleTraceCases(corpus.string());
    ASSERT_EQ(cases.size(), 4u);
    // Cases are listed by id, not in the order the folders were created; the indexes used below
    // rely on this.
    EXPECT_EQ(cases[0]->id(), "ruffle/avm1/broken/output.txt");
    EXPECT_EQ(cases[1]->id(), "ruffle/avm1/differs/output.txt");
    EXPECT_EQ(cases[2]->id(), "ruffle/avm1/input/output.txt");
    EXPECT_EQ(cases[3]->id(), "ruffle/avm1/loops/output.txt");
    RunSettings settings { corpus.string(), {} };
    Outcome broken = cases[0]->run(settings);
    EXPECT_EQ(broken.verdict, Verdict::Fail);
    EXPECT_NE(broken.detail.find("input.json"), std::string::npos) << broken.detail;
    Outcome differs = cases[1]->run(settings);
    EXPECT_EQ(differs.verdict, Verdict::Fail);
    EXPECT_EQ(differs.detail, "line 2: got \"two\", expected \"three\"");
    for (std::size_t i : { 2u, 3u }) {
        EXPECT_FALSE(cases[i]->skipReason());
        Outcome outcome = cases[i]->run(settings);
        EXPECT_EQ(outcome.verdict, Verdict::Pass) << cases[i]->id() << ": " << outcome.detail;
    }
    fs::remove_all(corpus);
}
