// ActionScript 3 movies in the player: the document class as the main
// timeline, drawing, frames, the mouse and keys, events along the display
// list, and shared objects kept across runs. The movies are compiled from
// the Haxe sources in as3/ (see as3/regenerate.sh).

#include <velmora/swf/Player.h>
#include <velmora/swf/render/Renderer.h>
#include <velmora/swf/text/EditField.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <numbers>

namespace velmora::swf {
namespace {

namespace fs = std::filesystem;

const std::string fixtures = VELMORA_AS3_FIXTURES;

// Keeps traces and script errors apart and in order of arrival, so a test can compare the whole
// transcript and separately require that no error was reported.
class TraceHost final : public PlayerHost {
public:
    void trace(const std::string& line) override
    {
        // Haxe puts the source position first ("Demo.hx:40: ").
        auto colon = line.find(": ");
        // Cuts after the first ": " only, so "Demo.hx:40: click 1" is kept as "click 1"; a line
        // without that separator is kept whole.
        lines.push_back(colon == std::string::npos ? line : line.substr(colon + 2));
    }
    void scriptError(const std::string& message) override { errors.push_back(message); }
    std::vector<std::string> lines;
    std::vector<std::string> errors;
};

// The player is given a pointer to host, so host is declared first and destroyed last. Sessions
// are handed around by unique_ptr, which keeps that address fixed.
struct Session {
    TraceHost host;
    std::unique_ptr<Player> player;
};

// A failed load is recorded as a test failure but still returns a session, with a null player;
// callers must assert on the player before using it.
std::unique_ptr<Session> open(const std::string& movie, const std::string& sharedObjects = {})
{
    auto s = std::make_unique<Session>();
    auto loaded = Player::loadFile(fixtures + "/" + movie, &s->host, Player::defaultMaxFileSize, FirstFrame::OnLoad, sharedObjects);
    EXPECT_TRUE(loaded.ok()) << (loaded.ok() ? "" : loaded.error().message);
    if (loaded.ok())
        s->player = std::move(loaded.value());
    return s;
}

// The document's one child (the Haxe main class's instance) and its list.
const DisplayList& content(const Player& p)
{
    // Returned by reference, so the empty fallback must outlive the call. A root without exactly
    // one sprite child yields it, and the callers' size checks then fail instead of reading a
    // wrong object.
    static const DisplayList none;
    const DisplayList& root = p.displayList();
    if (root.size() != 1 || !root.begin()->second.sprite)
        return none;
    return root.begin()->second.sprite->displayList();
}

// Gives positions to the list's objects, in its iteration order. The pointers refer into the list
// itself, so they are good only while those objects stay in it.
std::vector<const DisplayObject*> entries(const DisplayList& list)
{
    std::vector<const DisplayObject*> out;
    for (const auto& [depth, object] : list)
        out.push_back(&object);
    return out;
}

// A directory of its own for each instance, removed with its contents at the end of the scope. The
// process id separates test processes running at once, the counter separates instances within one
// process.
class TempDir {
public:
    TempDir()
    {
        path = fs::temp_directory_path() / ("velmora-as3-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
        fs::create_directories(path);
    }
    ~TempDir() { fs::remove_all(path); }
    fs::path path;
    static inline int counter = 0;
};

TEST(As3Player, DocumentDrawsAndAnimatesOnEnterFrame)
{
    auto s = open("demo.swf");
    ASSERT_TRUE(s->player);
    EXPECT_EQ(s->host.lines, (std::vector<std::string> { "started with 0 clicks", "on stage 550x400" }));
    auto children = entries(content(*s->player));
    ASSERT_EQ(children.size(), 4u);
    // The box: a drawing of its own, at (60, 60).
    ASSERT_TRUE(children[0]->sprite && children[0]->sprite->drawing());
    EXPECT_FALSE(children[0]->sprite->drawing()->empty());
    EXPECT_EQ(children[0]->matrix.translateX, 60 * 20);
    // The count, in a text field the script made.
    ASSERT_TRUE(children[3]->field);
    EXPECT_EQ(children[3]->field->text(), "clicks: 0");
    // The bar turns 5 degrees a frame.
    for (int i = 0; i < 4; ++i)
        s->player->advance();
    double angle = std::atan2(children[1]->matrix.rotateSkew0, children[1]->matrix.scaleX) * 180 / std::numbers::pi;
    EXPECT_NEAR(angle, 20, 1e-6);
    EXPECT_TRUE(s->host.errors.empty());
}

TEST(As3Player, ClicksAndKeysReachTheirListeners)
{
    auto s = open("demo.swf");
    ASSERT_TRUE(s->player);
    auto children = entries(content(*s->player));
    ASSERT_EQ(children.size(), 4u);
    std::uint64_t before = children[0]->sprite->drawing()->revision();
    // Off the box: nothing.
    s->player->mouseMove(300, 350);
    s->player->mouseDown(input::MouseButton::Left);
    s->player->mouseUp(input::MouseButton::Left);
    EXPECT_EQ(s->host.lines.size(), 2u);
    // On the box: a click, and the box is drawn again.
    s->player->mouseMove(100, 100);
    s->player->mouseDown(input::MouseButton::Left);
    s->player->mouseUp(input::MouseButton::Left);
    ASSERT_EQ(s->host.lines.size(), 3u);
    EXPECT_EQ(s->host.lines[2], "click 1");
    ASSERT_TRUE(children[3]->field);
    EXPECT_EQ(children[3]->field->text(), "clicks: 1");
    EXPECT_NE(children[0]->sprite->drawing()->revision(), before);
    // A press that ends elsewhere is no click.
    s->player->mouseDown(input::MouseButton::Left);
    s->player->mouseMove(400, 350);
    s->player->mouseUp(input::MouseButton::Left);
    EXPECT_EQ(s->host.lines.size(), 3u);

    input::KeyEvent right;
    right.code = input::KeyCode::Right;
    s->player->keyDown(right);
    s->player->keyUp(right);
    ASSERT_EQ(s->host.lines.size(), 4u);
    EXPECT_EQ(s->host.lines[3], "key 39");
    EXPECT_EQ(children[2]->matrix.translateX, 320 * 20);
}

TEST(As3Player, SharedObjectSurvivesARestart)
{
    TempDir dir;
    {
        auto s = open("demo.swf", dir.path.string());
        ASSERT_TRUE(s->player);
        s->player->mouseMove(100, 100);
        for (int i = 0; i < 2; ++i) {
            s->player->mouseDown(input::MouseButton::Left);
            s->player->mouseUp(input::MouseButton::Left);
        }
        // The scope closes this session before the directory is searched and a second session
        // opens on the same data.
        EXPECT_EQ(s->host.lines.back(), "click 2");
    }
    // One file, under the folder of this movie.
    std::vector<fs::path> files;
    for (const auto& e : fs::recursive_directory_iterator(dir.path))
        if (e.is_regular_file())
            files.push_back(e.path());
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0].filename(), "as3demo.sol");
    {
        auto s = open("demo.swf", dir.path.string());
        ASSERT_TRUE(s->player);
        ASSERT_GE(s->host.lines.size(), 2u);
        // With data found, this line comes ahead of the start line, which is first in a fresh run.
        // It covers text, whole, fractional and negative values.
        EXPECT_EQ(s->host.lines[0], "kept velmora 6 2.5 x -70000");
        EXPECT_EQ(s->host.lines[1], "started with 2 clicks");
    }
    // A damaged file gives empty data, and the movie plays on.
    for (std::size_t cut : { std::size_t(0), std::size_t(20), std::size_t(60) }) {
        std::ifstream in(files[0], std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), {});
        // Closed before the same path is truncated and rewritten below.
        in.close();
        // The temporary stream is flushed and closed at the end of this statement, so the movie
        // opens the shortened file. The min caps the cut at the file's size.
        std::ofstream(files[0], std::ios::binary | std::ios::trunc) << bytes.substr(0, std::min(cut, bytes.size()));
        auto s = open("demo.swf", dir.path.string());
        ASSERT_TRUE(s->player);
        EXPECT_EQ(s->host.lines.front(), "started with 0 clicks") << cut;
        // The next pass reads its bytes from this file again, so the full contents go back before
        // another cut is made.
        std::ofstream(files[0], std::ios::binary | std::ios::trunc) << bytes;
    }
}

TEST(As3Player, EventsTravelTheDisplayListAndChildrenKeepTheirOrder)
{
    auto s = open("events.swf");
    ASSERT_TRUE(s->player);
    std::vector<std::string> expected {
        "has true false",
        "outer-capture 1 inner outer",
        "inner-high 2 inner inner",
        "inner-low 2 inner inner",
        "outer-bubble 3 inner outer",
        "no bubbles",
        "outer-capture 1 inner outer",
        "inner-high 2 inner inner",
        "inner-low 2 inner inner",
        "stop at inner",
        "a,d,b,c",
        "a,b,c,d",
        "b,c,d 3 2",
        "true",
        "true false true",
        "d,c,b",
        "c,b,d",
        "c,b removed d",
        "error 2024",
        "error 2006",
        "20 80 2 90",
    };
    EXPECT_EQ(s->host.lines, expected);
    EXPECT_TRUE(s->host.errors.empty());
}

// Geometry, transforms between objects, bitmap pixels (kept premultiplied,
// rectangles snapped to whole pixels), sound transforms in hundredths, a
// text field's box, and a timer that fires on the frame clock: 100 ms at
// 30 frames a second is every third frame, however fast frames are made.
TEST(As3Player, PlayerApiBeyondEvents)
{
    auto s = open("api.swf");
    ASSERT_TRUE(s->player);
    for (int i = 0; i < 12; ++i)
        s->player->advance();
    std::vector<std::string> expected {
        "(x=20, y=10, w=10, h=5) (x=0, y=0, w=30, h=30)",
        "(x=7, y=10) (a=2, b=0, c=0, d=3, tx=5, ty=7)",
        "(x=1, y=1)",
        "(x=102, y=11) (x=100, y=10, w=20, h=5)",
        "NaN (a=3, b=0, c=0, d=1, tx=0, ty=10)",
        "88FDBABD FF00FF00 88FDBABD 64",
        "0.4999999999999999 0.99",
        "150 1",
        "tick 1",
        "tick 2",
        "done",
    };
    EXPECT_EQ(s->host.lines, expected);
    EXPECT_TRUE(s->host.errors.empty());
}

// BitmapData's pixel operations (threshold and its bad operation,
// copyPixels through an alpha bitmap and with mergeAlpha, noise from a
// seed, copyPixelsToByteArray, draw with a matrix, colour transform, clip
// and blend modes, pixelDissolve), each traced as the pixels it leaves.
TEST(As3Player, BitmapDataPixelOperations)
{
    auto s = open("bitmapops.swf");
    ASSERT_TRUE(s->player);
    std::vector<std::string> expected {
        "2 FF0000FF FFF00000",
        "error 2005",
        "FF80007F FF0000FF 80FF0000",
        "true true",
        "9 9",
        "FFFFFFFF FF000000 FFFF0000",
        "00000000 FF7F0080",
        "dissolved 3",
    };
    std::vector<std::string> lines;
    for (const auto& line : s->host.lines)
        lines.push_back(line.substr(line.find(": ") == std::string::npos ? 0 : line.find(": ") + 2));
    EXPECT_EQ(lines, expected);
    EXPECT_TRUE(s->host.errors.empty());
}

// The image beside the movie loads; the same file one folder up, a network
// address and bytes of no known type each fail with their event, and leave
// the Loader empty.
TEST(As3Player, LoaderReadsOnlyTheMoviesFolder)
{
    TempDir dir;
    fs::create_directories(dir.path / "movie");
    fs::copy_file(fixtures + "/loading.swf", dir.path / "movie" / "loading.swf");
    fs::copy_file(fixtures + "/pic.png", dir.path / "movie" / "pic.png");
    fs::copy_file(fixtures + "/pic.png", dir.path / "outside.png");
    TraceHost host;
    auto loaded = Player::loadFile((dir.path / "movie" / "loading.swf").string(), &host, Player::defaultMaxFileSize,
        FirstFrame::OnLoad, {});
    ASSERT_TRUE(loaded.ok()) << loaded.error().message;
    auto& player = *loaded.value();
    for (int i = 0; i < 4; ++i)
        player.advance();
    std::vector<std::string> lines = host.lines;
    std::sort(lines.begin(), lines.end());
    const std::vector<std::string> expected {
        "../outside.png ioError Error #2035 true",
        "http://127.0.0.1:9/pic.png securityError Error #2048",
        "junk ioError Error #2124 true",
        "pic.png complete image/png 3x2 4294901760 1 true",
    };
    EXPECT_EQ(lines, expected);
    EXPECT_TRUE(host.errors.empty());
}

// Bitmaps draw their BitmapData where the display list puts them (moved,
// scaled, faded); pixels edited after they showed show on the next frame,
// also through the picture that cacheAsBitmap keeps; a BitmapData class
// linked to a library image holds that image.
TEST(As3Player, BitmapsShowTheirPixels)
{
    auto s = open("bitmaps.swf");
    ASSERT_TRUE(s->player);
    EXPECT_EQ(s->host.lines, (std::vector<std::string> { "4x4 FF00C000", "20 20" }));
    render::Renderer renderer;
    auto pixelAt = [&](int x, int y) {
        auto image = render::renderToImage(renderer, *s->player);
        EXPECT_TRUE(image);
        if (!image)
            return 0u;
        auto* row = cairo_image_surface_get_data(image.get()) + y * cairo_image_surface_get_stride(image.get());
        return reinterpret_cast<const std::uint32_t*>(row)[x] & 0xFFFFFFu;
    };
    // The red one, twice as wide: 10..50 across, 10..30 down.
    EXPECT_EQ(pixelAt(45, 20), 0xFF0000u);
    EXPECT_EQ(pixelAt(55, 20), 0xFFFFFFu);
    EXPECT_EQ(pixelAt(45, 35), 0xFFFFFFu);
    // Blue at half alpha over white.
    std::uint32_t faded = pixelAt(110, 20);
    EXPECT_NEAR(int(faded & 0xFF), 255, 1);
    EXPECT_NEAR(int(faded >> 16), 128, 2);
    // The library image, five times its size: 100..120.
    EXPECT_EQ(pixelAt(118, 68), 0x00C000u);
    EXPECT_EQ(pixelAt(122, 68), 0xFFFFFFu);
    // Black until the first enterFrame fills it yellow.
    EXPECT_EQ(pixelAt(20, 60), 0x000000u);
    s->player->advance();
    EXPECT_EQ(pixelAt(20, 60), 0xFFFF00u);
    // A click beside the red one misses, one on it reaches the sprite.
    for (double x : { 55.0, 45.0 }) {
        s->player->mouseMove(x, 20);
        s->player->mouseDown(input::MouseButton::Left);
        s->player->mouseUp(input::MouseButton::Left);
    }
    EXPECT_EQ(s->host.lines, (std::vector<std::string> { "4x4 FF00C000", "20 20", "click 45,20" }));
    EXPECT_TRUE(s->host.errors.empty());
}

}
}
