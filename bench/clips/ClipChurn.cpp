// Plays a movie that, every frame, removes the clips it made the frame
// before (each with an onUnload handler) and makes new ones with
// attachMovie, createEmptyMovieClip and duplicateMovieClip, drawing into
// them; every frame is rendered too. The resident memory and the
// interpreter's live objects are sampled as it plays: after a warm-up they
// must stay flat. The default length is ten minutes of frames at 24 fps.

#include "ScriptCode.h"
#include "SwfBuilder.h"

#include <velmora/swf/Player.h>
#include <velmora/swf/render/Renderer.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

using namespace velmora;
using velmora::test::ScriptCode;

namespace {

constexpr int clipsPerFrame = 20;

long residentKiB()
{
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return resident * 4;
}

std::vector<std::uint8_t> churnMovie()
{
    test::SwfBuilder item(8);
    item.place(1, 1).showFrame().end();
    test::SwfBuilder movie(8);
    movie.defineShape(1).defineSprite(2, item);
    movie.tag(56, test::BitWriter().u16(1).u16(2).string("Item").take());

    ScriptCode code;
    // function Item() {}, inheriting the clip methods, with an onUnload
    // that counts.
    code.function("Item", ScriptCode());
    code.setMember(test::path("Item", { "prototype" }), "__proto__", test::path("MovieClip", { "prototype" }));
    ScriptCode unload;
    unload.setMember(test::var("_root"), "unloads",
        [](ScriptCode& c) { c.var("_root").get("unloads").num(1).add(); });
    code.assembler().push("Item").op(0x1C).push("prototype").op(0x4E).push("onUnload");
    code.assembler().function("", {}, unload.assembler().take()).op(0x4F);
    code.run(test::var("Object"), "registerClass", { test::str("Item"), test::var("Item") });
    code.setMember(test::var("_root"), "unloads", test::num(0));

    ScriptCode frame;
    for (int i = 0; i < clipsPerFrame; ++i) {
        std::string n = std::to_string(i);
        auto self = test::var("this");
        frame.run(test::path("this", { "c" + n }), "removeMovieClip");
        frame.run(test::path("this", { "d" + n }), "removeMovieClip");
        frame.run(self, "attachMovie",
            { test::str("Item"), test::str("c" + n), test::num(i),
                [i](ScriptCode& c) { c.object({ { "_x", 20.0 * i }, { "_y", 10 } }); } });
        frame.run(test::path("this", { "c" + n }), "duplicateMovieClip", { test::str("d" + n), test::num(100 + i) });
        frame.run(self, "createEmptyMovieClip", { test::str("e" + n), test::num(200 + i) });
        auto e = test::path("this", { "e" + n });
        frame.run(e, "beginFill", { test::num(0x3366CC), test::num(50) });
        frame.run(e, "moveTo", { test::num(20.0 * i), test::num(100) });
        frame.run(e, "lineTo", { test::num(20.0 * i + 15), test::num(100) });
        frame.run(e, "curveTo", { test::num(20.0 * i + 20), test::num(130), test::num(20.0 * i), test::num(140) });
        frame.run(e, "endFill");
        // A string and an object per clip, left for the collector.
        frame.setMember(e, "note", [n](ScriptCode& c) { c.str("clip ").str(n).add(); });
        frame.setMember(e, "data", [](ScriptCode& c) { c.object({ { "a", 1 }, { "b", 2 } }); });
    }
    code.assembler().push("_root").op(0x1C).push("onEnterFrame");
    code.assembler().function("", {}, frame.assembler().take()).op(0x4F);
    movie.tag(12, code.bytes()).showFrame().end();
    return movie.fws();
}

}

int main(int argc, char** argv)
{
    long frames = argc > 1 ? std::atol(argv[1]) : 24 * 600;
    if (frames < 100)
        frames = 100;
    auto loaded = swf::Player::load(churnMovie());
    if (!loaded.ok()) {
        std::fprintf(stderr, "cannot load the movie\n");
        return 2;
    }
    auto player = loaded.release_value();
    swf::render::Renderer renderer;
    auto started = std::chrono::steady_clock::now();
    long warm = frames / 5;
    long warmResident = 0;
    long peakAfterWarm = 0;
    std::size_t warmObjects = 0, peakObjects = 0;
    std::printf("%8s %10s %12s\n", "frame", "rss KiB", "live objects");
    for (long f = 1; f <= frames; ++f) {
        player->advance();
        auto image = swf::render::renderToImage(renderer, *player);
        if (!image) {
            std::fprintf(stderr, "cannot render frame %ld\n", f);
            return 2;
        }
        std::size_t objects = player->scriptObjects();
        if (f == warm) {
            warmResident = residentKiB();
            warmObjects = objects;
        }
        if (f > warm) {
            peakAfterWarm = std::max(peakAfterWarm, residentKiB());
            peakObjects = std::max(peakObjects, objects);
        }
        if (f % (frames / 10) == 0)
            std::printf("%8ld %10ld %12zu\n", f, residentKiB(), objects);
    }
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    std::printf("%ld frames in %.1f s (%.2f ms a frame, %d clips made and removed a frame)\n", frames, seconds,
        seconds * 1000 / frames, clipsPerFrame * 3);
    // Allow the allocator some slack; a leak of even one small object per
    // clip would pass this many times over.
    long growth = peakAfterWarm - warmResident;
    bool flat = growth < 4096 && peakObjects < warmObjects * 2 + 20000;
    std::printf("after warm-up: rss %+ld KiB, live objects %zu -> peak %zu: %s\n", growth, warmObjects, peakObjects,
        flat ? "flat" : "GROWING");
    return flat ? 0 : 1;
}
