// Writes the input movies into a folder: velmora-input-movies DIR
#include "InputMovies.h"

#include <cstdio>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    const std::pair<const char*, std::vector<std::uint8_t>> movies[] = {
        { "input-demo.swf", velmora::test::demoMovie() },
        { "moving.swf", velmora::test::movingMovie() },
        { "drag.swf", velmora::test::dragMovie() },
        { "typing.swf", velmora::test::typingMovie() },
    };
    for (const auto& [name, bytes] : movies) {
        std::string path = std::string(argv[1]) + "/" + name;
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        if (!out) {
            std::fprintf(stderr, "cannot write %s\n", path.c_str());
            return 1;
        }
        std::printf("%s\n", path.c_str());
    }
    return 0;
}
