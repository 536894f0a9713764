// One input: a movie whose scripts run for a few frames, or one raw action
// block run twice on a small clip tree. Nothing may crash, hang or allocate
// without bound, whatever the bytes are. The same bytes also go through
// swfdump's action disassembler, which must print what it can and stop.

#include <Actions.h>

#include <velmora/swf/Header.h>
#include <velmora/swf/Player.h>
#include <velmora/swf/TagStream.h>
#include <velmora/swf/script/Interpreter.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

namespace {

using namespace velmora::swf::script;

// Three clips: the root, "a" inside it and "b" inside "a".
class StubHost final : public ScriptHost {
public:
    Clip* rootClip() override { return handle(0); }
    // The clips form a chain in index order, so the parent of "b" (2) is "a" (1), and the root has
    // none.
    Clip* parentOf(Clip* c) override { return index(c) == 0 ? nullptr : handle(index(c) - 1); }
    Clip* childByName(Clip* c, std::string_view name, bool) override
    {
        std::size_t i = index(c);
        // Each clip has at most one child, the next index. The search flag is ignored, so names
        // must match exactly.
        if (i < 2 && name == (i == 0 ? "a" : "b"))
            return handle(i + 1);
        return nullptr;
    }
    void play(Clip*) override { }
    void stop(Clip*) override { }
    // Clamped to 9, the last of the ten frames that totalFrames reports; a request for frame 500
    // stores 9.
    void gotoFrame(Clip* c, std::size_t frame, GotoPlay) override { m_frames[index(c)] = std::min<std::size_t>(frame, 9); }
    bool gotoLabel(Clip*, const std::string&, GotoPlay) override { return false; }
    std::size_t currentFrame(Clip* c) override { return m_frames[index(c)]; }
    std::size_t totalFrames(Clip*) override { return 10; }
    double getProperty(Clip* c, ClipProperty p) override { return m_properties[index(c)][static_cast<std::size_t>(p)]; }
    void setProperty(Clip* c, ClipProperty p, double v) override { m_properties[index(c)][static_cast<std::size_t>(p)] = v; }
    std::string name(Clip* c) override { return index(c) == 0 ? "" : index(c) == 1 ? "a" : "b"; }
    void setName(Clip*, const std::string&) override { }
    void trace(const std::string&) override { }
    void getURL(const std::string&, const std::string&, const std::string&) override { }

private:
    // A handle is just the address of the clip's slot in m_frames, cast to Clip*. It serves as an
    // identity and must not be dereferenced as a Clip.
    Clip* handle(std::size_t i) { return reinterpret_cast<Clip*>(&m_frames[i]); }
    std::size_t index(Clip* c)
    {
        auto* p = reinterpret_cast<std::size_t*>(c);
        // Pointers outside the array, null included, count as the root, which keeps the array
        // accesses above within three clips.
        return p >= m_frames && p < m_frames + 3 ? static_cast<std::size_t>(p - m_frames) : 0;
    }
    std::size_t m_frames[3] {};
    double m_properties[3][clipPropertyCount] {};
};

// Smaller than the player's limits, so that one input stays quick; the
// limits themselves are the same code.
ScriptLimits fuzzLimits()
{
    ScriptLimits limits;
    limits.maxActionsPerRun = 200'000;
    limits.maxActionsPerStep = 800'000;
    limits.maxObjects = 50'000;
    limits.maxStringLength = 1u << 20;
    limits.maxArrayLength = 1u << 16;
    limits.maxHeapBytes = 64u << 20;
    return limits;
}

// Disassembles the action tags of a movie, sprites included.
void disassembleTags(std::span<const std::uint8_t> tags, std::uint8_t version, int depth)
{
    velmora::swf::TagStream stream(tags);
    while (auto tag = stream.next()) {
        (void)velmora::swfdump::disassembleTag(*tag, version, 0);
        if (tag->code == 39 && tag->body.size() > 4 && depth < 4)
            disassembleTags(tag->body.subspan(4), version, depth + 1);
    }
}

void runMovie(const std::uint8_t* data, std::size_t size)
{
    using namespace velmora::swf;
    {
        LoadLimits decodeLimits;
        decodeLimits.maxUncompressedSize = 32u << 20;
        if (auto movie = decodeMovie(std::span<const std::uint8_t>(data, size), decodeLimits))
            disassembleTags(std::span<const std::uint8_t>(movie.value().bytes).subspan(movie.value().firstTagOffset),
                movie.value().header.version, 0);
    }
    LoadLimits limits;
    limits.maxUncompressedSize = 32u << 20;
    limits.maxModelBytes = 256u << 20;
    auto loaded = Player::load(std::vector<std::uint8_t>(data, data + size), nullptr, limits, fuzzLimits());
    if (!loaded)
        return;
    Player& player = *loaded.value();
    for (int i = 0; i < 10; ++i)
        player.advance();
    player.gotoFrame(0);
}

void runActions(const std::uint8_t* data, std::size_t size)
{
    (void)velmora::swfdump::disassembleActions(std::span<const std::uint8_t>(data + 1, size - 1), 0);
    StubHost host;
    Interpreter interpreter(host, static_cast<std::uint8_t>(3 + data[0] % 8), fuzzLimits());
    auto code = std::make_shared<const std::vector<std::uint8_t>>(data + 1, data + size);
    auto* root = host.rootClip();
    interpreter.run(code, root);
    interpreter.collectGarbage();
    interpreter.run(code, host.childByName(host.childByName(root, "a", true), "b", true));
}

}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // The size test comes first so that memcmp never reads past a short input. Empty input runs
    // nothing.
    if (size >= 3 && (std::memcmp(data, "FWS", 3) == 0 || std::memcmp(data, "CWS", 3) == 0 || std::memcmp(data, "ZWS", 3) == 0))
        runMovie(data, size);
    else if (size >= 1)
        runActions(data, size);
    return 0;
}
