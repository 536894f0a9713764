// swfdump [--actions] MOVIE.swf: prints the header and one line per tag
// (code, name, length, a short summary), descending into sprites. With
// --actions, every tag holding ActionScript 1/2 actions (DoAction,
// DoInitAction, button condition actions, clip event actions) is followed by
// a disassembly: offset, action name and decoded operands, one per line.

#include "Actions.h"
#include "Summary.h"

#include <velmora/swf/BitReader.h>
#include <velmora/swf/Header.h>
#include <velmora/swf/TagStream.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

using namespace velmora;
using namespace velmora::swf;

namespace {

// Gives the three-letter signature that such a file starts with; the final "?" covers a value
// outside the enumeration.
const char* compressionName(Compression c)
{
    switch (c) {
    case Compression::None:
        return "FWS";
    case Compression::Zlib:
        return "CWS";
    case Compression::Lzma:
        return "ZWS";
    }
    return "?";
}

enum class Actions { Hide, Show };

void dumpTags(std::span<const std::uint8_t> data, std::uint8_t version, int indent, Actions actions)
{
    TagStream stream(data);
    while (auto tag = stream.next()) {
        std::string summary = swfdump::summarize(*tag, version);
        std::printf("%*s%3u %-22s %8u%s%s%s\n", indent, "", tag->code, tagName(tag->code), tag->declaredLength,
            tag->truncated() ? " (truncated)" : "", summary.empty() ? "" : "  ", summary.c_str());
        if (actions == Actions::Show) {
            std::string listing = swfdump::disassembleTag(*tag, version, indent + 8);
            std::fputs(listing.c_str(), stdout);
        }
        if (tag->code == 39 && tag->body.size() > 4)
            dumpTags(tag->body.subspan(4), version, indent + 4, actions);
        if (tag->code == 0 && indent == 0)
            break;
    }
}

}

int main(int argc, char** argv)
{
    Actions actions = Actions::Hide;
    if (argc == 3 && std::strcmp(argv[1], "--actions") == 0) {
        actions = Actions::Show;
        ++argv;
        --argc;
    }
    if (argc != 2) {
        std::fprintf(stderr, "usage: swfdump [--actions] MOVIE.swf\n");
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "swfdump: cannot open %s\n", argv[1]);
        return 1;
    }
    std::vector<std::uint8_t> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto movie = decodeMovie(file);
    if (!movie) {
        std::fprintf(stderr, "swfdump: %s: %s\n", argv[1], movie.error().message.c_str());
        return 1;
    }
    const Header& h = movie.value().header;
    std::printf("%s version %u, file length %u%s\n", compressionName(h.compression), h.version, h.fileLength,
        movie.value().truncated ? " (truncated)" : "");
    std::printf("stage %g x %g px (%d,%d)-(%d,%d) twips, %g fps, %u frames\n", h.frameSize.width() / 20.0,
        h.frameSize.height() / 20.0, h.frameSize.xMin, h.frameSize.yMin, h.frameSize.xMax, h.frameSize.yMax,
        h.frameRate, h.frameCount);
    auto tags = std::span<const std::uint8_t>(movie.value().bytes).subspan(movie.value().firstTagOffset);
    dumpTags(tags, h.version, 0, actions);
    return 0;
}
