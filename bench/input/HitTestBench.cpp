// Mouse moves per second over stages with many shapes: each move hit-tests
// the interactive objects under the mouse, changes button states and runs
// the handlers. The "per frame" counter says how many moves fit into one
// frame of a 24 fps movie (41.7 ms); a desktop sends at most a few per frame.

#include "InputMovies.h"

#include <velmora/swf/Player.h>

#include <benchmark/benchmark.h>

#include <cmath>

namespace {

using namespace velmora::test;

// A grid of `count` items over the 550 x 400 stage: buttons whose hit area
// is a square frame (tested by its fill rule), or plain sprites holding such
// a frame with one button underneath them all.
std::vector<std::uint8_t> gridMovie(int count, bool buttons)
{
    SwfBuilder m(6);
    int columns = static_cast<int>(std::ceil(std::sqrt(count * 550.0 / 400.0)));
    int rows = (count + columns - 1) / columns;
    int w = std::max(4, 550 / columns), h = std::max(4, 400 / rows);
    m.tag(2, frameShape(1, 0, 0, w - 1, h - 1, std::max(1, w / 4), { 30, 30, 200 }));
    m.tag(2, frameShape(2, 0, 0, w - 1, h - 1, std::max(1, w / 4), { 250, 200, 0 }));
    m.tag(34, button2(3, { { 1 | 8, 1, 1 }, { 2 | 4, 2, 1 } }, {}));
    SwfBuilder inner(6);
    inner.tag(26, placeAt(1, 1, 0, 0, "")).showFrame().end();
    m.defineSprite(4, inner);
    m.tag(2, rectShape(5, 0, 0, 550, 400, { 200, 200, 200 }));
    m.tag(34, button2(6, { { 1 | 8, 5, 1 } }, {}));
    if (!buttons)
        m.tag(26, placeAt(1, 6, 0, 0, ""));
    for (int i = 0; i < count; ++i)
        m.tag(26, placeAt(static_cast<std::uint16_t>(2 + i), buttons ? 3 : 4, (i % columns) * w, (i / columns) * h, ""));
    m.showFrame().end();
    return m.fws();
}

void run(benchmark::State& state, bool buttons)
{
    auto loaded = velmora::swf::Player::load(gridMovie(static_cast<int>(state.range(0)), buttons));
    if (!loaded.ok()) {
        state.SkipWithError("movie does not load");
        return;
    }
    auto& player = *loaded.value();
    double t = 0;
    for (auto _ : state) {
        // A diagonal sweep back and forth across the stage.
        t += 0.37;
        double x = std::fmod(t * 7, 550), y = std::fmod(t * 5, 400);
        player.mouseMove(x, y);
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["per frame"] = benchmark::Counter(static_cast<double>(state.iterations()) / 24,
        benchmark::Counter::kIsRate);
}

void BM_MouseMoveOverButtons(benchmark::State& state) { run(state, true); }
void BM_MouseMoveOverSprites(benchmark::State& state) { run(state, false); }

BENCHMARK(BM_MouseMoveOverButtons)->Arg(100)->Arg(1000)->Arg(2000)->Arg(5000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MouseMoveOverSprites)->Arg(100)->Arg(1000)->Arg(2000)->Arg(5000)->Unit(benchmark::kMicrosecond);

}

BENCHMARK_MAIN();
