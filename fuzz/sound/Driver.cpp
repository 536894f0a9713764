// Runs the fuzz entry point without libFuzzer: over the files given, or over
// generated inputs (`--generated N`): each format byte with random data and
// with corpus-like headers cut short.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

int main(int argc, char** argv)
{
    if (argc == 3 && std::strcmp(argv[1], "--generated") == 0) {
        long const runs = std::strtol(argv[2], nullptr, 10);
        uint32_t seed = 12345;
        auto next = [&seed] {
            seed = seed * 1664525u + 1013904223u;
            return static_cast<uint8_t>(seed >> 24);
        };
        for (long run = 0; run < runs; ++run) {
            std::vector<uint8_t> input(static_cast<size_t>(3 + next() % 64 * (1 + next() % 32)));
            for (auto& b : input)
                b = next();
            input[0] = static_cast<uint8_t>(run % 256); // every format byte
            if (run % 3 == 0 && input.size() > 5) {
                input[3] = 0xFF; // an MPEG frame sync to follow
                input[4] = 0xF3;
            }
            LLVMFuzzerTestOneInput(input.data(), input.size());
        }
        std::printf("%ld generated inputs\n", runs);
        return 0;
    }
    // Files, or folders of them; options (libFuzzer's, such as -runs=0)
    // are passed over.
    auto runFile = [](const std::filesystem::path& path) {
        std::ifstream in(path, std::ios::binary);
        std::vector<uint8_t> bytes { std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>() };
        LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
    };
    for (int i = 1; i < argc; ++i) {
        if (argv[i][0] == '-')
            continue;
        std::filesystem::path path(argv[i]);
        if (std::filesystem::is_directory(path)) {
            for (const auto& entry : std::filesystem::recursive_directory_iterator(path))
                if (entry.is_regular_file())
                    runFile(entry.path());
        } else {
            runFile(path);
        }
    }
    return 0;
}
