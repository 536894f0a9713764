// One input: load it as a movie, play it for a while, jump around. Nothing
// here may crash, hang or allocate without bound, whatever the bytes are.

#include <velmora/swf/MorphShape.h>
#include <velmora/swf/Player.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace {

// Walks the display lists, as a renderer would, including sprite timelines.
std::size_t visit(const velmora::swf::DisplayList& list)
{
    std::size_t count = 0;
    for (const auto& [depth, object] : list) {
        ++count;
        if (object.sprite)
            count += visit(object.sprite->displayList());
    }
    return count;
}

}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace velmora::swf;
    LoadLimits limits;
    limits.maxUncompressedSize = 32u << 20;
    limits.maxModelBytes = 256u << 20;
    // The movie's scripts run with smaller budgets than the player's, so
    // that one input (up to 64 ticks) stays quick; the limits are the same code.
    script::ScriptLimits scriptLimits;
    scriptLimits.maxActionsPerRun = 200'000;
    scriptLimits.maxActionsPerStep = 400'000;
    scriptLimits.maxHeapBytes = 64u << 20;
    auto loaded = Player::load(std::vector<std::uint8_t>(data, data + size), nullptr, limits, scriptLimits);
    if (!loaded)
        return 0;
    Player& player = *loaded.value();
    for (const auto& [id, character] : player.movie().characters)
        if (auto* morph = std::get_if<MorphShape>(&character))
            (void)interpolate(*morph, 32768);
    std::size_t ticks = std::min<std::size_t>(player.frameCount() + 2, 64);
    for (std::size_t i = 0; i < ticks; ++i) {
        player.advance();
        visit(player.displayList());
    }
    player.gotoFrame(player.frameCount() / 2);
    player.gotoFrame(0);
    player.gotoFrame(player.frameCount());
    player.setLooping(Looping::StopAtEnd);
    player.advance();
    visit(player.displayList());
    return 0;
}
