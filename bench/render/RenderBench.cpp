// Parse and render time per frame on corpus movies at their stage size.
// The corpus is found through VELMORA_CORPUS (default ../shared/corpus from
// the project root, as the tests use it).

#include <velmora/swf/Player.h>
#include <velmora/swf/render/Renderer.h>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

std::string corpusPath(const std::string& relative)
{
    const char* root = std::getenv("VELMORA_CORPUS");
    return std::string(root ? root : VELMORA_DEFAULT_CORPUS) + "/" + relative;
}

std::vector<std::uint8_t> readFile(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return { std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>() };
}

// Movies that exercise the main paths: vector shapes with strokes, masks,
// gradients, bitmaps, text, morphs, filters, blend modes and video.
const char* const kMovies[] = {
    "ruffle/visual/simple_shapes/masks/test.swf",
    "ruffle/visual/gradient_same_ratios/test.swf",
    "ruffle/visual/simple_shapes/strokes/scale/test.swf",
    "ruffle/from_gnash/misc-ming.all/morph_test1/test.swf",
    "ruffle/visual/blend_modes/multiply/test.swf",
    "ruffle/visual/filters/glow/test.swf",
    "ruffle/visual/video/vp6_dispsize/test.swf",
    "swfdec/image/blend-mode-normal-8.swf",
    "ruffle/visual/fonts/leading_define_font/test.swf",
};

void BM_Parse(benchmark::State& state, std::string path)
{
    std::vector<std::uint8_t> bytes = readFile(corpusPath(path));
    if (bytes.empty()) {
        state.SkipWithError("movie not found");
        return;
    }
    for (auto _ : state) {
        auto player = velmora::swf::Player::load(bytes);
        benchmark::DoNotOptimize(player.ok());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
}

// Each iteration advances one frame (looping) and draws it.
void BM_RenderFrame(benchmark::State& state, std::string path)
{
    auto loaded = velmora::swf::Player::load(readFile(corpusPath(path)));
    if (!loaded.ok()) {
        state.SkipWithError("movie does not load");
        return;
    }
    velmora::swf::Player& player = *loaded.value();
    velmora::swf::render::Renderer renderer;
    for (auto _ : state) {
        auto image = velmora::swf::render::renderToImage(renderer, player);
        benchmark::DoNotOptimize(image.get());
        player.advance();
    }
    velmora::swf::Rect stage = player.stageRect();
    state.SetLabel(std::to_string(stage.width() / 20) + "x" + std::to_string(stage.height() / 20));
}

int registerAll()
{
    for (const char* movie : kMovies) {
        benchmark::RegisterBenchmark(("Parse/" + std::string(movie)).c_str(), BM_Parse, std::string(movie));
        benchmark::RegisterBenchmark(("RenderFrame/" + std::string(movie)).c_str(), BM_RenderFrame, std::string(movie))
            ->Unit(benchmark::kMillisecond);
    }
    return 0;
}

const int registered = registerAll();

}

BENCHMARK_MAIN();
