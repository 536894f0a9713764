// swfrender: plays a movie headless and writes one frame as a PNG.
//
//   swfrender MOVIE.swf --frames N --out FRAME.png [--size WxH] [--quality low|high]
//   swfrender MOVIE.swf --frames N --wav SOUND.wav
//   swfrender MOVIE.swf --frames N --bench [--size WxH]
//
// --wav writes what the movie sounds like over those frames: 44.1 kHz,
// 16-bit stereo, mixed offline so the result does not depend on a device.
//
// --frames N shows N frames: the first as loaded, then N - 1 frame ticks.
// --bench steps and draws every one of them into one reused image, as the
// player's window does, and prints the cost of each frame (the tick and the
// drawing) as one line: `frames N, draw ms per frame: median M, max X`. The
// cost is the process's CPU time, so that other work on a shared machine
// does not inflate it.
// Options are a table below, so that more can be added beside them.

#include <velmora/swf/Player.h>
#include <velmora/swf/render/Renderer.h>
#include <velmora/sound/MovieSound.h>
#include <velmora/sound/OfflineMixdown.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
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
    bool bench { false };
    int width { 0 };
    int height { 0 };
    swf::render::Quality quality { swf::render::Quality::High };
};

struct OptionSpec {
    const char* name;
    const char* help;
    // Parses the option's value; false when it is malformed.
    std::function<bool(const std::string& value, Options&)> parse;
    enum class Takes { Value, Nothing } takes { Takes::Value };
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
        { "--bench", "         time stepping and drawing every frame; prints one line",
            [](const std::string&, Options& o) {
                o.bench = true;
                return true;
            },
            OptionSpec::Takes::Nothing },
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
    std::fprintf(stderr, "usage: swfrender MOVIE.swf (--out FRAME.png | --wav SOUND.wav | --bench) [options]\n");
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
        if (match && match->takes == OptionSpec::Takes::Nothing) {
            match->parse({}, options);
        } else if (match) {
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
    return !options.movie.empty() && (!options.out.empty() || !options.wav.empty() || options.bench);
}

// Steps and draws every frame into one image that is kept between frames.
int runBench(swf::Player& player, const Options& options)
{
    auto cpuMs = [] {
        timespec now {};
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
        return double(now.tv_sec) * 1000.0 + double(now.tv_nsec) / 1e6;
    };
    swf::Rect stage = player.stageRect();
    int width = options.width > 0 ? options.width : std::max(1, stage.width() / 20);
    int height = options.height > 0 ? options.height : std::max(1, stage.height() / 20);
    width = std::min(width, swf::render::kMaxImageDimension);
    height = std::min(height, swf::render::kMaxImageDimension);
    swf::render::CairoSurface image = swf::render::createImageSurface(CAIRO_FORMAT_ARGB32, width, height);
    if (!image) {
        std::fprintf(stderr, "swfrender: cannot create a %dx%d image\n", width, height);
        return 1;
    }
    swf::render::CairoContext cr(cairo_create(image.get()));
    swf::render::Renderer renderer({ options.quality, true });
    swf::Matrix toDevice = swf::render::fitStage(stage, width, height);
    std::vector<double> costs;
    costs.reserve(std::size_t(options.frames));
    for (int frame = 1; frame <= options.frames; ++frame) {
        double start = cpuMs();
        if (frame > 1)
            player.advance();
        renderer.render(player, cr.get(), toDevice);
        cairo_surface_flush(image.get());
        costs.push_back(cpuMs() - start);
    }
    std::vector<double> sorted = costs;
    std::sort(sorted.begin(), sorted.end());
    std::size_t n = sorted.size();
    double median = n % 2 ? sorted[n / 2] : (sorted[n / 2 - 1] + sorted[n / 2]) / 2;
    std::printf("frames %d, draw ms per frame: median %.3f, max %.3f\n", options.frames, median, sorted.back());
    if (!options.out.empty() && cairo_surface_write_to_png(image.get(), options.out.c_str()) != CAIRO_STATUS_SUCCESS) {
        std::fprintf(stderr, "swfrender: cannot write %s\n", options.out.c_str());
        return 1;
    }
    return 0;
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
        if (options.out.empty() && !options.bench)
            return 0;
    }
    auto loaded = swf::Player::loadFile(options.movie);
    if (!loaded.ok()) {
        std::fprintf(stderr, "swfrender: %s: %s\n", options.movie.c_str(), loaded.error().message.c_str());
        return 1;
    }
    swf::Player& player = *loaded.value();
    if (options.bench)
        return runBench(player, options);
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
