// Parses arbitrary bytes as a movie, plays ten frames and draws each. Any
// crash, hang or runaway allocation here is a bug: a hostile file must only
// ever produce an error or a picture. Inputs of odd length are drawn as the
// window draws them: large bitmaps are left to the caller, decoded between
// frames and handed back.

#include <velmora/swf/Player.h>
#include <velmora/swf/render/BitmapLibrary.h>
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
    using velmora::swf::render::BitmapDecoding;
    velmora::swf::render::Renderer renderer({ .bitmapDecoding = size % 2 ? BitmapDecoding::LargeByOwner : BitmapDecoding::InFrame });
    // A small fixed image: the stage may claim any size.
    for (int frame = 0; frame < 10; ++frame) {
        velmora::swf::render::renderToImage(renderer, player, 160, 120);
        for (velmora::swf::CharacterId id : renderer.pendingBitmaps()) {
            if (const auto* character = player.movie().character(id))
                renderer.adoptBitmap(player.movie(), id, velmora::swf::render::decodeBitmapCharacter(player.movie(), *character));
        }
        player.advance();
    }
    return 0;
}
