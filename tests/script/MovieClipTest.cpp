// Movie clips that scripts make, copy, move, remove and draw into: what
// happens when, and what the display list and the picture hold afterwards.

#include "ScriptCode.h"
#include "SwfBuilder.h"

#include <velmora/swf/Player.h>
#include <velmora/swf/render/Renderer.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

namespace velmora::test {
namespace {

// Builds small SWF movies in memory, plays them and compares what the scripts traced, and for
// drawings the rendered pixels, with fixed expectations. A test writes its script through
// ScriptCode, stores the bytes as a DoAction tag (12) and passes the finished movie to load(),
// which already runs the first frame; advance() steps on from there. The host collects traced
// lines in the order they ran, so one list comparison checks both values and timing. The player
// reports to the host by pointer, so the host is declared first and outlives it.
class TraceHost final : public swf::PlayerHost {
public:
    void trace(const std::string& line) override { lines.push_back(line); }
    std::vector<std::string> lines;
};

// ExportAssets naming one character.
std::vector<std::uint8_t> exportTag(std::uint16_t id, const std::string& name)
{
    return BitWriter().u16(1).u16(id).string(name).take();
}

// A sprite (id 2) holding the red square (id 1), exported as "Item", whose
// first frame traces "frame NAME".
void addItem(SwfBuilder& movie)
{
    SwfBuilder sprite(movie.version());
    sprite.place(1, 1);
    ScriptCode frame;
    // `this` is the instance being played, so copies of the one sprite can be told apart: "frame
    // a" from an instance named a, "frame b" from one named b.
    frame.trace([](ScriptCode& c) { c.str("frame ").var("this").get("_name").add(); });
    sprite.tag(12, frame.bytes()).showFrame().end();
    movie.defineShape(1).defineSprite(2, sprite).tag(56, exportTag(2, "Item"));
}

// A failed load is recorded as a test failure and returned as null; the caller's ASSERT_TRUE then
// ends the test before the player is used.
std::unique_ptr<swf::Player> load(const SwfBuilder& b, TraceHost& host)
{
    auto player = swf::Player::load(b.fws(), &host);
    EXPECT_TRUE(player.ok());
    return player.ok() ? player.release_value() : nullptr;
}

TEST(MovieClips, AttachMovieConstructsNowAndRunsTheFirstFrameLater)
{
    SwfBuilder movie(7);
    addItem(movie);
    ScriptCode code;
    ScriptCode body;
    // Reads both _name and v, so "construct a 7" shows that the clip's name and the init object's
    // members are in place before the constructor runs.
    body.trace([](ScriptCode& c) { c.str("construct ").var("this").get("_name").add().str(" ").add().var("this").get("v").add(); });
    code.function("Item", std::move(body));
    // Without MovieClip.prototype on its chain a registered class has no
    // clip methods.
    code.setMember(path("Item", { "prototype" }), "__proto__", path("MovieClip", { "prototype" }));
    // Has to run before attachMovie, which picks the class by the export name when it makes the
    // clip.
    code.run(var("Object"), "registerClass", { str("Item"), var("Item") });
    code.setVar("mc", [](ScriptCode& c) {
        c.call(var("_root"), "attachMovie",
            { str("Item"), str("a"), num(5), [](ScriptCode& o) { o.object({ { "v", 7 } }); } });
    });
    code.trace([](ScriptCode& c) { c.call(var("mc"), "getDepth"); });
    code.trace([](ScriptCode& c) { c.call(var("_root"), "getNextHighestDepth"); });
    code.trace([](ScriptCode& c) { c.call(var("_root"), "getInstanceAtDepth", { num(5) }).get("_name"); });
    code.run(var("mc"), "swapDepths", { num(9) });
    code.trace([](ScriptCode& c) { c.call(var("mc"), "getDepth"); });
    code.trace([](ScriptCode& c) { c.call(var("_root"), "getInstanceAtDepth", { num(5) }); });
    // A name nobody exported makes nothing.
    code.trace([](ScriptCode& c) { c.call(var("_root"), "attachMovie", { str("Nothing"), str("n"), num(1) }); });
    code.trace(str("done"));
    movie.tag(12, code.bytes()).showFrame().end();

    TraceHost host;
    auto player = load(movie, host);
    ASSERT_TRUE(player);
    // "frame a" follows "done": the constructor ran inside attachMovie, while the clip's own first
    // frame waited until the root's block had finished.
    EXPECT_EQ(host.lines,
        (std::vector<std::string> { "construct a 7", "5", "6", "a", "9", "undefined", "undefined", "done", "frame a" }));
}

TEST(MovieClips, DuplicatesCopyPlacementAndRemovalWaitsForOnUnload)
{
    SwfBuilder movie(7);
    addItem(movie);
    ScriptCode code;
    code.run(var("_root"), "attachMovie", { str("Item"), str("a"), num(1) });
    // Set before duplicating: b reads _x 10 because the copy takes the source's current position,
    // not that of a fresh "Item".
    code.setMember(path("_root", { "a" }), "_x", num(10));
    code.run(path("_root", { "a" }), "duplicateMovieClip", { str("b"), num(2) });
    code.trace(path("_root", { "b", "_x" }));
    ScriptCode unload;
    unload.trace([](ScriptCode& c) { c.str("unload ").call(var("this"), "getDepth").add(); });
    // SetMember (0x4F) needs the object, the member name and the value on the stack in that order,
    // here _root.b, "onUnload" and the function.
    code.assembler().push("_root").op(0x1C).push("b").op(0x4E).push("onUnload");
    code.assembler().function("", {}, unload.assembler().take()).op(0x4F);
    code.run(path("_root", { "b" }), "removeMovieClip");
    code.trace(str("removed"));
    movie.tag(12, code.bytes()).showFrame();
    ScriptCode later;
    later.trace(path("_root", { "b" }));
    later.trace([](ScriptCode& c) { c.call(var("_root"), "getNextHighestDepth"); });
    movie.tag(12, later.bytes()).showFrame().end();

    TraceHost host;
    auto player = load(movie, host);
    ASSERT_TRUE(player);
    player->advance();
    // The removed clip lingers because it has an onUnload handler: "removed" and even "frame b"
    // come before "unload". By then it has left depth 2, hence -32771. In the second frame only a,
    // at depth 1, counts, so the next free depth is 2.
    EXPECT_EQ(host.lines,
        (std::vector<std::string> { "10", "removed", "frame a", "frame b", "unload -32771", "undefined", "2" }));
}

// PlaceObject2 of CHARACTER, named NAME, with onClipEvent(unload) and
// onClipEvent(initialize) handlers that trace "unload NAME" and "init NAME"
// (event flags are 16 bits up to version 5, 32 after).
std::vector<std::uint8_t> placeWithHandlers(int version, std::uint16_t depth, std::uint16_t character,
    const std::string& name)
{
    BitWriter w;
    w.u8(0x80 | 0x20 | 0x02).u16(depth).u16(character).string(name).u16(0);
    auto flags = [&](std::uint32_t v) { version >= 6 ? w.u32(v) : w.u16(static_cast<std::uint16_t>(v)); };
    flags(0x204);
    for (auto [event, label] : { std::pair { 0x04u, "unload " }, std::pair { 0x200u, "init " } }) {
        ScriptCode handler;
        handler.trace([label = label](ScriptCode& c) { c.str(label).var("this").get("_name").add(); });
        std::vector<std::uint8_t> code = handler.bytes();
        flags(event);
        w.u32(static_cast<std::uint32_t>(code.size())).raw(code);
    }
    flags(0);
    return w.take();
}

TEST(MovieClips, TimelineRemovalRunsUnloadHandlersExceptSwf5Replacement)
{
    struct Case {
        int version;
        enum { Remove, RemoveThenMove, RemoveThenPlace, PlaceOver, RemoveButton } second;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        { 5, Case::Remove, { "init a", "frame", "unload a" } },
        { 7, Case::Remove, { "init a", "frame", "unload a" } },
        // A move onto the emptied depth finds nothing to move, and places
        // nothing even though it names a character.
        { 7, Case::RemoveThenMove, { "init a", "frame", "unload a" } },
        // A clip placed where one was just removed is constructed before
        // the removed one's unload handlers run.
        { 7, Case::RemoveThenPlace, { "init a", "frame", "init b", "unload a", "frame" } },
        // Version 5 replaces a clip placed over without the move flag, and
        // the replaced one goes without its unload handlers.
        { 5, Case::PlaceOver, { "init a", "frame", "init b", "frame" } },
        // Clip events are for movie clips: a button ignores them.
        { 7, Case::RemoveButton, {} },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.version);
        SwfBuilder movie(c.version);
        SwfBuilder sprite(c.version);
        ScriptCode frame;
        frame.trace(str("frame"));
        sprite.tag(12, frame.bytes()).showFrame().end();
        // An empty button (id 3): no flags, no actions, no records.
        movie.defineSprite(2, sprite).tag(34, BitWriter().u16(3).u8(0).u16(0).u8(0).take());
        std::uint16_t first = c.second == Case::RemoveButton ? 3 : 2;
        movie.tag(26, placeWithHandlers(c.version, 1, first, "a")).showFrame();
        if (c.second != Case::PlaceOver)
            movie.remove(1);
        if (c.second == Case::RemoveThenMove)
            movie.place(1, 2, true);
        if (c.second == Case::RemoveThenPlace || c.second == Case::PlaceOver)
            movie.tag(26, placeWithHandlers(c.version, 1, 2, "b"));
        movie.showFrame().showFrame().end();
        TraceHost host;
        auto player = load(movie, host);
        ASSERT_TRUE(player);
        player->advance();
        player->advance();
        EXPECT_EQ(host.lines, c.lines);
    }
}

TEST(MovieClips, RootKeepsWhatScriptsSetOnItsPlacement)
{
    SwfBuilder movie(6);
    ScriptCode code;
    for (const char* property : { "_x", "_y", "_xscale", "_alpha", "_visible", "_rotation" })
        code.trace(path("_root", { property }));
    const std::pair<const char*, double> sets[] = { { "_x", 42 }, { "_y", -3.5 }, { "_xscale", 50 }, { "_alpha", 30 },
        { "_visible", 0 }, { "_rotation", 90 } };
    for (const auto& [property, value] : sets) {
        code.setMember(var("_root"), property, num(value));
        code.trace(path("_root", { property }));
    }
    movie.tag(12, code.bytes()).showFrame().end();
    TraceHost host;
    auto player = load(movie, host);
    ASSERT_TRUE(player);
    EXPECT_EQ(host.lines,
        (std::vector<std::string> { "0", "0", "100", "100", "true", "0", "42", "-3.5", "50", "30", "false", "90" }));
}

TEST(MovieClips, TimelineJumpsKeepWhatScriptsMade)
{
    SwfBuilder movie(6);
    ScriptCode first;
    first.trace(path("_root", { "m", "_name" }));
    movie.tag(12, first.bytes()).showFrame();
    ScriptCode second;
    second.run(var("_root"), "createEmptyMovieClip", { str("m"), num(3) });
    movie.tag(12, second.bytes()).showFrame().end();

    TraceHost host;
    auto player = load(movie, host);
    ASSERT_TRUE(player);
    // The first advance enters the second frame and makes m; the next one wraps round to the first
    // frame, whose script now finds it. No tag placed m, so rebuilding the display list for an
    // earlier frame must leave it alone.
    player->advance();
    player->advance();
    EXPECT_EQ(host.lines, (std::vector<std::string> { "undefined", "m" }));
}

// Draws a 50 x 30 pixel red rectangle at (10, 20) in a new clip at x = 100.
void drawRectangle(ScriptCode& code)
{
    code.run(var("_root"), "createEmptyMovieClip", { str("d"), num(1) });
    auto d = path("_root", { "d" });
    code.run(d, "beginFill", { num(0xFF0000), num(100) });
    code.run(d, "moveTo", { num(10), num(20) });
    code.run(d, "lineTo", { num(60), num(20) });
    code.run(d, "lineTo", { num(60), num(50) });
    code.run(d, "lineTo", { num(10), num(50) });
    // The left side, from (10, 50) back to (10, 20), is never drawn; the fill closes it.
    code.run(d, "endFill");
    code.setMember(d, "_x", num(100));
}

TEST(MovieClips, DrawingsHaveSizeBoundsAndPixels)
{
    SwfBuilder movie(6);
    ScriptCode code;
    drawRectangle(code);
    auto d = path("_root", { "d" });
    code.trace(path("_root", { "d", "_width" }));
    code.trace(path("_root", { "d", "_height" }));
    // The bounds are wanted in _root's space, so the clip's _x is added: xMin is 10 + 100 = 110,
    // while yMax stays 50.
    code.setVar("b", [d](ScriptCode& c) { c.call(d, "getBounds", { var("_root") }); });
    code.trace(path("b", { "xMin" }));
    code.trace(path("b", { "yMax" }));
    code.setVar("p", [](ScriptCode& c) { c.object({ { "x", 1 }, { "y", 2 } }); });
    code.run(d, "localToGlobal", { var("p") });
    code.trace(path("p", { "x" }));
    code.run(d, "globalToLocal", { var("p") });
    code.trace(path("p", { "x" }));
    // Setting _width works through the scale: 100 / 50 makes _xscale 200, and _x stays 100.
    code.setMember(d, "_width", num(100));
    code.trace(path("_root", { "d", "_xscale" }));
    movie.tag(12, code.bytes()).showFrame().end();

    TraceHost host;
    auto player = load(movie, host);
    ASSERT_TRUE(player);
    EXPECT_EQ(host.lines, (std::vector<std::string> { "50", "30", "110", "50", "101", "1", "200" }));

    swf::render::Renderer renderer;
    auto image = swf::render::renderToImage(renderer, *player);
    ASSERT_TRUE(image);
    auto pixel = [&](int x, int y) {
        // Rows are stepped by the stride in bytes, which may be more than four times the width.
        // The mask drops the top byte and leaves 0xRRGGBB.
        auto* row = cairo_image_surface_get_data(image.get()) + y * cairo_image_surface_get_stride(image.get());
        return reinterpret_cast<const std::uint32_t*>(row)[x] & 0xFFFFFF;
    };
    // _width 100 doubled the rectangle: 120..220 across, 20..50 down.
    EXPECT_EQ(pixel(150, 35), 0xFF0000u);
    // Unscaled, the rectangle would span 110..160 and cover this point; it is white because
    // scaling moves the left edge to 10 * 2 + 100 = 120.
    EXPECT_EQ(pixel(115, 35), 0xFFFFFFu);
    EXPECT_EQ(pixel(150, 60), 0xFFFFFFu);
}

// Filter objects clamp what they are given, clone, and reach the clip's
// display object through MovieClip.filters, which reads them back.
TEST(MovieClips, FiltersClampCloneAndReachTheClip)
{
    SwfBuilder movie(8);
    ScriptCode code;
    auto newBlur = [](std::vector<double> args) {
        return [args](ScriptCode& c) {
            for (auto it = args.rbegin(); it != args.rend(); ++it)
                c.num(*it);
            c.assembler().pushInt(static_cast<std::int32_t>(args.size()));
            c.var("flash").get("filters").str("BlurFilter");
            c.assembler().op(0x53);
        };
    };
    code.setVar("f", newBlur({ 300, -2, 20 }));
    code.trace(path("f", { "blurX" }));
    code.trace(path("f", { "blurY" }));
    code.trace(path("f", { "quality" }));
    code.setMember(var("f"), "quality", num(2.7));
    code.setVar("g", [](ScriptCode& c) { c.call(var("f"), "clone"); });
    code.setMember(var("f"), "blurX", num(8));
    code.trace(path("g", { "blurX" }));
    code.trace(path("g", { "quality" }));
    drawRectangle(code);
    code.setMember(path("_root", { "d" }), "filters", [](ScriptCode& c) {
        c.var("f").num(7);
        c.assembler().pushInt(2).op(0x42);
    });
    code.trace(path("_root", { "d", "filters", "length" }));
    code.trace(path("_root", { "d", "filters", "0", "blurX" }));
    code.trace(path("_root", { "d", "filters", "0", "quality" }));
    movie.tag(12, code.bytes()).showFrame().end();

    TraceHost host;
    auto player = load(movie, host);
    ASSERT_TRUE(player);
    // Only the filter object of the array makes it to the clip.
    EXPECT_EQ(host.lines, (std::vector<std::string> { "255", "0", "15", "255", "2", "1", "8", "2" }));
}

// The scene for the player: five attached tiles in a row and a drawing
// with a gradient fill, curves and wide lines. Set VELMORA_WRITE_MOVIE to
// a path to keep the movie there.
TEST(MovieClips, SceneFromAttachMovieAndDrawing)
{
    SwfBuilder movie(8);
    addItem(movie);
    ScriptCode code;
    for (int i = 0; i < 5; ++i) {
        std::string name = "t" + std::to_string(i);
        code.run(var("_root"), "attachMovie",
            { str("Item"), str(name), num(i),
                [i](ScriptCode& c) { c.object({ { "_x", 40.0 + i * 100 }, { "_y", 40 }, { "_xscale", 500 }, { "_yscale", 500 } }); } });
    }
    code.run(var("_root"), "createEmptyMovieClip", { str("art"), num(10) });
    auto art = path("_root", { "art" });
    code.run(art, "beginGradientFill",
        { str("linear"), [](ScriptCode& c) { c.array({ 0x0000FF, 0x00FF00 }); },
            [](ScriptCode& c) { c.array({ 100, 100 }); }, [](ScriptCode& c) { c.array({ 0, 255 }); },
            [](ScriptCode& c) {
                // ScriptCode::object() takes numbers only and matrixType is a string, so the pairs
                // are pushed by hand; the 6 below must match the number of pairs.
                c.str("matrixType").str("box").str("x").num(50).str("y").num(150).str("w").num(450).str("h").num(200);
                c.str("r").num(0);
                c.assembler().pushInt(6).op(0x43);
            } });
    code.run(art, "moveTo", { num(50), num(150) });
    code.run(art, "lineTo", { num(500), num(150) });
    code.run(art, "curveTo", { num(550), num(250), num(500), num(350) });
    code.run(art, "lineTo", { num(50), num(350) });
    code.run(art, "endFill");
    // Set after endFill, so the filled shape gets no outline. At 8 wide, the line along y = 380
    // covers 376..384.
    code.run(art, "lineStyle", { num(8), num(0x000000), num(100), [](ScriptCode& c) { c.assembler().pushBool(false); },
                                   str("normal"), str("square"), str("miter"), num(3) });
    code.run(art, "moveTo", { num(60), num(380) });
    code.run(art, "lineTo", { num(490), num(380) });
    movie.tag(12, code.bytes()).showFrame().end();

    // Written before the movie is played, so the copy is there even when a later expectation
    // fails.
    if (const char* out = std::getenv("VELMORA_WRITE_MOVIE")) {
        auto bytes = movie.fws();
        std::ofstream(out, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    TraceHost host;
    auto player = load(movie, host);
    ASSERT_TRUE(player);
    swf::render::Renderer renderer;
    auto image = swf::render::renderToImage(renderer, *player);
    ASSERT_TRUE(image);
    auto pixel = [&](int x, int y) {
        auto* row = cairo_image_surface_get_data(image.get()) + y * cairo_image_surface_get_stride(image.get());
        return reinterpret_cast<const std::uint32_t*>(row)[x] & 0xFFFFFF;
    };
    // Tiles start at x = 40 + 100 * i and y = 40 and are scaled fivefold, so each probe lies 25
    // pixels inside its tile, 5 in the square's own units.
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(pixel(65 + i * 100, 65), 0xFF0000u) << "tile " << i;
    EXPECT_EQ(pixel(20, 65), 0xFFFFFFu);
    // Blue on the left of the gradient, green on the right.
    std::uint32_t left = pixel(60, 250), right = pixel(490, 250);
    EXPECT_GT(left & 0xFF, 0xC0u);
    EXPECT_GT((right >> 8) & 0xFF, 0xC0u);
    // The curve bulges to x = 525 at mid height.
    EXPECT_NE(pixel(515, 250), 0xFFFFFFu);
    // Lies between the curve and its control point at x = 550, so it would be filled if the curve
    // were drawn as lines through that point.
    EXPECT_EQ(pixel(540, 250), 0xFFFFFFu);
    EXPECT_EQ(pixel(200, 380), 0x000000u);
}

}
}
