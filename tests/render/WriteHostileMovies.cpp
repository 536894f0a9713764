// write-hostile-movies FOLDER: writes the hostile test movies there as .swf
// files, for trying them in the tools and the player.

#include "HostileMovies.h"

#include <cstdio>
#include <fstream>
#include <string>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: write-hostile-movies FOLDER\n");
        return 2;
    }
    for (const auto& movie : velmora::test::hostileMovies()) {
        std::string path = std::string(argv[1]) + "/" + movie.name + ".swf";
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(movie.bytes.data()), std::streamsize(movie.bytes.size()));
        if (!out) {
            std::fprintf(stderr, "write-hostile-movies: cannot write %s\n", path.c_str());
            return 1;
        }
        std::printf("%s (%zu bytes)\n", path.c_str(), movie.bytes.size());
    }
    return 0;
}
