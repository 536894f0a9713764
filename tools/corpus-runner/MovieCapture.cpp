#include "MovieCapture.h"

#include <velmora/swf/Player.h>
#include <velmora/swf/render/Renderer.h>

namespace velmora::conformance {

Result<std::vector<swf::render::CairoSurface>> captureMovie(const std::string& moviePath, const std::vector<int>& frames,
    const CaptureSettings& settings)
{
    auto loaded = swf::Player::loadFile(moviePath);
    if (!loaded.ok())
        return Error::make("cannot load movie: " + loaded.error().message);
    swf::Player& player = *loaded.value();
    swf::render::Renderer renderer({ settings.quality, true });
    std::vector<swf::render::CairoSurface> images;
    int shown = 1;
    for (int frame : frames) {
        while (shown < frame) {
            player.advance();
            ++shown;
        }
        swf::render::CairoSurface image = swf::render::renderToImage(renderer, player, settings.width, settings.height);
        if (!image)
            return Error::make("cannot create the frame image");
        images.push_back(std::move(image));
    }
    return images;
}

}
