// Parses arbitrary bytes as a movie, plays ten frames and draws each. Any
// crash, hang or runaway allocation here is a bug: a hostile file must only
// ever produce an error or a picture.

#include <velmora/swf/Player.h>
#include <velmora/swf/render/Renderer.h>

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::vector<std::uint8_t> bytes(data, data + size);
    auto loaded = velmora::swf::Player::load(std::move(bytes));
    if (!loaded.ok())
        return 0;
    velmora::swf::Player& player = *loaded.value();
    velmora::swf::render::Renderer renderer;
    // A small fixed image: the stage may claim any size.
    for (int frame = 0; frame < 10; ++frame) {
        velmora::swf::render::renderToImage(renderer, player, 160, 120);
        player.advance();
    }
    return 0;
}
