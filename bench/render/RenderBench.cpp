// Parse and render time per frame on corpus movies at their stage size.
// The corpus is found through VELMORA_CORPUS (default ../shared/corpus from
// the project root, as the tests use it).

#include <velmora/swf/Player.h>
#include <velmora/swf/render/Renderer.h>

#include <benchmark/benchmark.h>

#include <algorithm>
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
    // The filter movies that cost the most per frame.
    "ruffle/visual/filters/bevel_inner/test.swf",
    "ruffle/visual/filters/bevel_full/test.swf",
    "ruffle/visual/filters/bevel_outer/test.swf",
    "ruffle/visual/filters/bevel/test.swf",
    "ruffle/visual/filters/glow_with_alpha_strength/test.swf",
    "ruffle/visual/filters/drop_shadow_angles/test.swf",
    "ruffle/visual/filters/drop_shadow/test.swf",
    "ruffle/visual/filters/blur_size_grows/test.swf",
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

// Each iteration advances one frame (looping) and draws it at `scale` times
// the stage size.
void BM_RenderFrame(benchmark::State& state, std::string path, int scale)
{
    auto loaded = velmora::swf::Player::load(readFile(corpusPath(path)));
    if (!loaded.ok()) {
        state.SkipWithError("movie does not load");
        return;
    }
    velmora::swf::Player& player = *loaded.value();
    velmora::swf::render::Renderer renderer;
    velmora::swf::Rect stage = player.stageRect();
    int width = std::max(1, stage.width() / 20) * scale;
    int height = std::max(1, stage.height() / 20) * scale;
    for (auto _ : state) {
        auto image = velmora::swf::render::renderToImage(renderer, player, width, height);
        benchmark::DoNotOptimize(image.get());
        player.advance();
    }
    state.SetLabel(std::to_string(width) + "x" + std::to_string(height));
}

int registerAll()
{
    for (const char* movie : kMovies) {
        benchmark::RegisterBenchmark(("Parse/" + std::string(movie)).c_str(), BM_Parse, std::string(movie));
        benchmark::RegisterBenchmark(("RenderFrame/" + std::string(movie)).c_str(), BM_RenderFrame, std::string(movie), 1)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("RenderFrame2x/" + std::string(movie)).c_str(), BM_RenderFrame, std::string(movie), 2)
            ->Unit(benchmark::kMillisecond);
    }
    return 0;
}

const int registered = registerAll();

}

BENCHMARK_MAIN();
