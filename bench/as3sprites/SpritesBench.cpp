// The frame cost of an ActionScript 3 movie that moves a thousand sprites
// every frame (sprites.swf, from Sprites.hx): the script's frame (its
// enterFrame handler setting x, y and rotation of each sprite) and drawing
// the frame, against the movie's frame budget (1000 / 30 ms).
//
//   build/bin/velmora_as3_sprites_bench [--benchmark_filter=...]

#include <velmora/swf/Player.h>
#include <velmora/swf/render/Renderer.h>

#include <benchmark/benchmark.h>

namespace {

using namespace velmora::swf;

std::unique_ptr<Player> load()
{
    auto loaded = Player::loadFile(VELMORA_SPRITES_MOVIE);
    if (!loaded.ok())
        return nullptr;
    return std::move(loaded.value());
}

void budget(benchmark::State& state, const Player& player)
{
    state.counters["budget_ms"] = 1000.0 / player.frameRate();
    state.counters["sprites"] = double(player.displayList().empty() || !player.displayList().begin()->second.sprite
            ? 0
            : player.displayList().begin()->second.sprite->displayList().size());
}

void ScriptFrame(benchmark::State& state)
{
    auto player = load();
    if (!player) {
        state.SkipWithError("sprites.swf did not load");
        return;
    }
    for (auto _ : state)
        player->advance();
    budget(state, *player);
}
BENCHMARK(ScriptFrame)->Unit(benchmark::kMillisecond);

void ScriptAndDrawFrame(benchmark::State& state)
{
    auto player = load();
    if (!player) {
        state.SkipWithError("sprites.swf did not load");
        return;
    }
    render::Renderer renderer;
    for (auto _ : state) {
        player->advance();
        auto image = render::renderToImage(renderer, *player, 550, 400);
        benchmark::DoNotOptimize(image);
    }
    budget(state, *player);
}
BENCHMARK(ScriptAndDrawFrame)->Unit(benchmark::kMillisecond);

}

BENCHMARK_MAIN();
