// swftrace FILE [FRAMES]: loads FILE, shows its first frame, then advances
// until FRAMES frames have played (10 by default), printing trace() output.

#include <velmora/swf/Player.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

class TraceHost final : public velmora::swf::PlayerHost {
public:
    void trace(const std::string& line) override { std::printf("%s\n", line.c_str()); }
    void scriptError(const std::string& message) override
    {
        std::fflush(stdout);
        std::fprintf(stderr, "swftrace: script stopped: %s\n", message.c_str());
    }
};

}

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: swftrace FILE [FRAMES]\n");
        return 2;
    }
    long frames = argc > 2 ? std::strtol(argv[2], nullptr, 10) : 10;
    TraceHost host;
    auto player = velmora::swf::Player::loadFile(argv[1], &host);
    if (!player) {
        std::fprintf(stderr, "swftrace: %s\n", player.error().message.c_str());
        return 1;
    }
    for (long i = 1; i < frames; ++i)
        player.value()->advance();
    return 0;
}
