/*
 * Times two costs of the SWF player: jumping between frames of a long movie, and loading a folder
 * of movies. The first benchmark builds its movie in memory, tag by tag, loads it once and then
 * only jumps. The second reads its files into memory before the timed loop, so disk access stays
 * out of the figures.
 */
#include <velmora/swf/Player.h>

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <iterator>

using namespace velmora::swf;

namespace {

// A file that cannot be opened gives an empty vector, not an error.
std::vector<std::uint8_t> readAll(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return { std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>() };
}

void put16(std::vector<std::uint8_t>& out, unsigned v)
{
    out.push_back(std::uint8_t(v));
    out.push_back(std::uint8_t(v >> 8));
}

// A movie of `frames` frames, each moving 50 objects and replacing one, so
// a jump back has real work to replay.
std::vector<std::uint8_t> longMovie(unsigned frames)
{
    std::vector<std::uint8_t> tags;
    auto tag = [&](unsigned code, const std::vector<std::uint8_t>& body) {
        // The low six bits at 0x3f select the long tag header, where a 32-bit little-endian length
        // follows. PlaceObject2, code 26, gives 26 << 6 | 0x3f = 0x6BF, stored as BF 06.
        put16(tags, code << 6 | 0x3f);
        std::uint32_t n = static_cast<std::uint32_t>(body.size());
        for (int i = 0; i < 4; ++i)
            tags.push_back(std::uint8_t(n >> (8 * i)));
        tags.insert(tags.end(), body.begin(), body.end());
    };
    // DefineShape ids 1 and 2: empty bounds, no styles, no records.
    tag(2, { 1, 0, 0, 0, 0, 0x00, 0x00 });
    tag(2, { 2, 0, 0, 0, 0, 0x00, 0x00 });
    for (unsigned f = 0; f < frames; ++f) {
        for (unsigned d = 1; d <= 50; ++d) {
            // PlaceObject2: move (or place in frame 0) with a translate-only matrix.
            std::vector<std::uint8_t> body { std::uint8_t(f == 0 ? 0x06 : 0x05) };
            put16(body, d);
            if (f == 0)
                put16(body, 1);
            // MATRIX: no scale, no rotate, 16-bit translate fields:
            // 0 0 10000 x(16) y(16), padded to 40 bits.
            std::uint64_t bits = (std::uint64_t(0x10) << 32) | (std::uint64_t(f & 0xffff) << 16) | (d * 20);
            // The fields take 2 + 5 + 16 + 16 = 39 bits, so one shift left aligns them to five
            // whole bytes, written high byte first. Object d sits at y = d * 20 twips, so d = 50
            // gives 1000, or 50 px.
            bits <<= 1;
            for (int i = 4; i >= 0; --i)
                body.push_back(std::uint8_t(bits >> (8 * i)));
            if (f > 0 && d == 1) {
                // Swap the character at depth 1 every frame.
                body[0] |= 0x02;
                // The character id belongs after the flag byte and the 16-bit depth, hence offset
                // 3, ahead of the matrix. Frame 1 swaps in id 2, frame 2 id 1, and so on.
                body.insert(body.begin() + 3, { std::uint8_t(1 + f % 2), 0 });
            }
            tag(26, body);
        }
        tag(1, {});
    }
    tag(0, {});
    std::vector<std::uint8_t> file { 'F', 'W', 'S', 10, 0, 0, 0, 0 };
    file.insert(file.end(), { 0x78, 0x00, 0x05, 0x5f, 0x00, 0x00, 0x0f, 0xa0, 0x00 }); // 550 x 400 px
    // The rate is 8.8 fixed point, so 24 << 8 means 24 frames a second. The frame count after it
    // has 16 bits, which limits `frames` to 65535.
    put16(file, 24 << 8);
    put16(file, frames);
    file.insert(file.end(), tags.begin(), tags.end());
    // The length counts the header too, so it can be filled in only once the file is complete.
    std::uint32_t length = static_cast<std::uint32_t>(file.size());
    for (int i = 0; i < 4; ++i)
        file[4 + i] = std::uint8_t(length >> (8 * i));
    return file;
}

void GotoBackwards(benchmark::State& state)
{
    auto player = Player::load(longMovie(static_cast<unsigned>(state.range(0)))).release_value();
    std::size_t last = player->frameCount() - 1;
    for (auto _ : state) {
        // Both jumps are timed. With 100 frames each iteration goes to frame 99 and back to 49.
        player->gotoFrame(last);
        player->gotoFrame(last / 2);
        benchmark::DoNotOptimize(player->displayList().size());
    }
    state.SetLabel(std::to_string(player->frameCount()) + " frames x 50 objects");
}
BENCHMARK(GotoBackwards)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

void LoadCorpus(benchmark::State& state)
{
    std::vector<std::vector<std::uint8_t>> files;
    std::size_t bytes = 0;
    std::filesystem::path root = VELMORA_CORPUS_DIR;
    if (!std::filesystem::exists(root)) {
        state.SkipWithError("no corpus");
        return;
    }
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root))
        if (entry.path().extension() == ".swf" && files.size() < 500) {
            files.push_back(readAll(entry.path()));
            bytes += files.back().size();
        }
    for (auto _ : state)
        for (const auto& file : files)
            benchmark::DoNotOptimize(Player::load(file).ok());
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
    state.SetLabel(std::to_string(files.size()) + " movies");
}
BENCHMARK(LoadCorpus)->Unit(benchmark::kMillisecond);

}

BENCHMARK_MAIN();
