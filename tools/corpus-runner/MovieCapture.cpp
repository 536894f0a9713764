/*
 * Plays a movie once, up to the last requested frame, and renders the requested frames as they
 * come by. If an image cannot be created, playback still runs to its end but captures nothing
 * more, and the caller gets an error instead of a partial list.
 */
#include "MovieCapture.h"

#include <velmora/swf/Player.h>
#include <velmora/swf/render/Renderer.h>

namespace velmora::conformance {

Result<std::vector<swf::render::CairoSurface>> captureMovie(const std::string& moviePath, const std::vector<int>& frames,
    const CaptureSettings& settings)
{
    auto loaded = swf::Player::loadFile(moviePath, nullptr, swf::Player::defaultMaxFileSize, swf::FirstFrame::OnFirstShow);
    if (!loaded.ok())
        return Error::make("cannot load movie: " + loaded.error().message);
    swf::Player& player = *loaded.value();
    swf::render::Renderer renderer({ settings.quality, true });
    std::vector<swf::render::CairoSurface> images;
    InputReplay input(settings.input);
    std::size_t next = 0;
    int last = frames.empty() ? 0 : frames.back();
    bool failed = false;
    playWithInput(player, input, last, [&](int shown) {
        // Frames {1, 3, 3} give one image after frame 1 and two after frame 3. An entry smaller
        // than the one before it would never match and would block those after it.
        while (!failed && next < frames.size() && frames[next] == shown) {
            swf::render::CairoSurface image = swf::render::renderToImage(renderer, player, settings.width, settings.height);
            if (!image)
                failed = true;
            images.push_back(std::move(image));
            ++next;
        }
    });
    if (failed)
        return Error::make("cannot create the frame image");
    return images;
}

}
