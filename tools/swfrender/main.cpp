// swfrender: plays a movie headless and writes one frame as a PNG.
//
//   swfrender MOVIE.swf --frames N --out FRAME.png [--size WxH] [--quality low|high]
//   swfrender MOVIE.swf --frames N --wav SOUND.wav
//
// --wav writes what the movie sounds like over those frames: 44.1 kHz,
// 16-bit stereo, mixed offline so the result does not depend on a device.
//
// --frames N shows N frames: the first as loaded, then N - 1 frame ticks.
// Options are a table below, so that more can be added beside them.

#include <velmora/swf/Player.h>
#include <velmora/swf/render/Renderer.h>
#include <velmora/sound/MovieSound.h>
#include <velmora/sound/OfflineMixdown.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

using namespace velmora;

namespace {

struct Options {
    std::string movie;
    int frames { 1 };
    std::string out;
    std::string wav;
    int width { 0 };
    int height { 0 };
    swf::render::Quality quality { swf::render::Quality::High };
};

struct OptionSpec {
    const char* name;
    const char* help;
    // Parses the option's value; false when it is malformed.
    std::function<bool(const std::string& value, Options&)> parse;
};

bool parsePositive(const std::string& text, int& out)
{
    char* end = nullptr;
    long value = std::strtol(text.c_str(), &end, 10);
    if (end == text.c_str() || *end != '\0' || value < 1 || value > 1000000)
        return false;
    out = int(value);
    return true;
}

const std::vector<OptionSpec>& optionSpecs()
{
    static const std::vector<OptionSpec> specs {
        { "--frames", "N       frames to play (default 1)",
            [](const std::string& v, Options& o) { return parsePositive(v, o.frames); } },
        { "--out", "FILE      PNG file to write",
            [](const std::string& v, Options& o) {
                o.out = v;
                return !v.empty();
            } },
        { "--wav", "FILE      WAV file to write with the movie's sound over those frames",
            [](const std::string& v, Options& o) {
                o.wav = v;
                return !v.empty();
            } },
        { "--size", "WxH      image size (default: the stage size)",
            [](const std::string& v, Options& o) {
                std::size_t x = v.find('x');
                return x != std::string::npos && parsePositive(v.substr(0, x), o.width)
                    && parsePositive(v.substr(x + 1), o.height);
            } },
        { "--quality", "low|high  anti-aliasing and bitmap smoothing (default high)",
            [](const std::string& v, Options& o) {
                if (v != "low" && v != "high")
                    return false;
                o.quality = v == "low" ? swf::render::Quality::Low : swf::render::Quality::High;
                return true;
            } },
    };
    return specs;
}

void usage()
{
    std::fprintf(stderr, "usage: swfrender MOVIE.swf (--out FRAME.png | --wav SOUND.wav) [options]\n");
    for (const OptionSpec& spec : optionSpecs())
        std::fprintf(stderr, "  %s %s\n", spec.name, spec.help);
}

bool parseArguments(int argc, char** argv, Options& options)
{
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        const OptionSpec* match = nullptr;
        for (const OptionSpec& spec : optionSpecs()) {
            if (arg == spec.name)
                match = &spec;
        }
        if (match) {
            if (i + 1 >= argc || !match->parse(argv[++i], options)) {
                std::fprintf(stderr, "swfrender: bad value for %s\n", arg.c_str());
                return false;
            }
        } else if (!arg.empty() && arg[0] != '-' && options.movie.empty()) {
            options.movie = arg;
        } else {
            std::fprintf(stderr, "swfrender: unknown argument %s\n", arg.c_str());
            return false;
        }
    }
    return !options.movie.empty() && (!options.out.empty() || !options.wav.empty());
}

}

int main(int argc, char** argv)
{
    Options options;
    if (!parseArguments(argc, argv, options)) {
        usage();
        return 2;
    }
    if (!options.wav.empty()) {
        auto recording = sound::recordMovieSound(options.movie, options.frames, sound::SoundTail::CutAtLastFrame);
        if (!recording.ok()) {
            std::fprintf(stderr, "swfrender: %s: %s\n", options.movie.c_str(), recording.error().message.c_str());
            return 1;
        }
        auto written = sound::writeWav(options.wav, recording.value().mix, 44100, 2);
        if (!written.ok()) {
            std::fprintf(stderr, "swfrender: cannot write %s: %s\n", options.wav.c_str(), written.error().message.c_str());
            return 1;
        }
        if (options.out.empty())
            return 0;
    }
    auto loaded = swf::Player::loadFile(options.movie);
    if (!loaded.ok()) {
        std::fprintf(stderr, "swfrender: %s: %s\n", options.movie.c_str(), loaded.error().message.c_str());
        return 1;
    }
    swf::Player& player = *loaded.value();
    for (int shown = 1; shown < options.frames; ++shown)
        player.advance();
    swf::render::Renderer renderer({ options.quality, true });
    swf::render::CairoSurface image = swf::render::renderToImage(renderer, player, options.width, options.height);
    if (!image) {
        std::fprintf(stderr, "swfrender: cannot create a %dx%d image\n", options.width, options.height);
        return 1;
    }
    cairo_status_t status = cairo_surface_write_to_png(image.get(), options.out.c_str());
    if (status != CAIRO_STATUS_SUCCESS) {
        std::fprintf(stderr, "swfrender: cannot write %s: %s\n", options.out.c_str(), cairo_status_to_string(status));
        return 1;
    }
    return 0;
}
