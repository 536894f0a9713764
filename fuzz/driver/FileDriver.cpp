// Runs the fuzz entry point over files and folders (recursively) when the
// build has no libFuzzer, and replays a crash. Arguments that start with '-'
// are libFuzzer options and are ignored. A file or folder that is not there
// (the shared corpus in a clone without it) skips the run: exit status 77.

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

void runFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
}

}

int main(int argc, char** argv)
{
    std::size_t count = 0;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg.starts_with("-"))
            continue;
        std::filesystem::path path(arg);
        if (!std::filesystem::exists(path)) {
            std::printf("skipped: %s is not there\n", arg.c_str());
            return 77;
        }
        if (std::filesystem::is_directory(path)) {
            for (const auto& entry : std::filesystem::recursive_directory_iterator(path)) {
                if (entry.is_regular_file()) {
                    runFile(entry.path());
                    ++count;
                }
            }
        } else {
            runFile(path);
            ++count;
        }
    }
    std::printf("ran %zu inputs\n", count);
    return 0;
}
