// Frame actions run inside the player at the right moment: after the frame's
// display list is built, init actions first, a new clip's first frame after
// its parent's frame, a playing clip's later frames before its parent's,
// gotos running the target frame's actions.

#include "ActionAssembler.h"
#include "SwfBuilder.h"

#include <velmora/swf/Player.h>

#include <gtest/gtest.h>

namespace velmora::test {
namespace {

// Plays movies assembled action by action and checks the order in which their blocks run and the
// state the player is left in. actions() turns a lambda into the bytes of one block, which go into
// DoAction (12) or, with a sprite id in front, DoInitAction (59) tags. Loading runs the first
// frame's step and advance() runs one more, so expected lists read as the load followed by the
// advances. currentFrame() counts from 0, while gotoAndStop and _currentframe count from 1. The
// host notes traces and outgoing requests in call order and must outlive the player.
class TraceHost final : public swf::PlayerHost {
public:
    void trace(const std::string& line) override { lines.push_back(line); }
    void fsCommand(const std::string& command, const std::string& args) override
    {
        urls.push_back("FSCommand:" + command + "|" + args);
    }
    void openUrl(const std::string& url, const std::string& target) override { urls.push_back(url + "|" + target); }
    std::vector<std::string> lines;
    std::vector<std::string> urls;
};

std::vector<std::uint8_t> actions(std::function<void(ActionAssembler&)> build)
{
    ActionAssembler a;
    build(a);
    a.end();
    return a.take();
}

// A DoInitAction body begins with the id of the sprite it belongs to, low byte first: sprite 2
// gives 2, 0 and then the actions.
std::vector<std::uint8_t> initAction(std::uint16_t spriteId, std::vector<std::uint8_t> code)
{
    code.insert(code.begin(), { std::uint8_t(spriteId), std::uint8_t(spriteId >> 8) });
    return code;
}

std::unique_ptr<swf::Player> load(const SwfBuilder& b, TraceHost& host)
{
    auto player = swf::Player::load(b.fws(), &host);
    EXPECT_TRUE(player.ok());
    return player.ok() ? player.release_value() : nullptr;
}

TEST(PlayerScripts, FrameOrderChildrenAdvanceFirstInitActionsOnce)
{
    SwfBuilder sprite(6);
    sprite.tag(12, actions([](ActionAssembler& a) { a.trace("clip 1"); })).showFrame();
    sprite.tag(12, actions([](ActionAssembler& a) { a.trace("clip 2"); })).showFrame().end();

    SwfBuilder movie(6);
    movie.defineSprite(2, sprite);
    movie.place(1, 2, false, -1, "clip");
    movie.tag(12, actions([](ActionAssembler& a) { a.trace("root 1"); }));
    movie.tag(59, initAction(2, actions([](ActionAssembler& a) { a.trace("init"); })));
    movie.showFrame();
    movie.tag(12, actions([](ActionAssembler& a) { a.trace("root 2").op(0x07); })).showFrame();
    movie.tag(12, actions([](ActionAssembler& a) { a.trace("root 3"); })).showFrame().end();

    TraceHost host;
    auto player = load(movie, host);
    ASSERT_TRUE(player);
    for (int i = 0; i < 3; ++i)
        player->advance();
    EXPECT_EQ(host.lines,
        (std::vector<std::string> { "init", "root 1", "clip 1", "clip 2", "root 2", "clip 1", "clip 2" }));
    EXPECT_EQ(player->currentFrame(), 1u);
    EXPECT_FALSE(player->isPlaying());
}

TEST(PlayerScripts, GotoRunsTheTargetFramesActionsAfterTheCurrentOnes)
{
    SwfBuilder movie(5);
    // gotoFrame counts from 0, so 2 is the third frame. The goto doesn't cut the block short:
    // "jumped" is traced before the target's actions run. The second frame is skipped, and the
    // goto leaves the movie stopped.
    movie.tag(12, actions([](ActionAssembler& a) { a.gotoFrame(2).trace("jumped"); })).showFrame();
    movie.tag(12, actions([](ActionAssembler& a) { a.trace("two"); })).showFrame();
    movie.tag(12, actions([](ActionAssembler& a) { a.trace("three").getURL("FSCommand:fullscreen", "true"); }));
    movie.showFrame().end();

    TraceHost host;
    auto player = load(movie, host);
    ASSERT_TRUE(player);
    EXPECT_EQ(host.lines, (std::vector<std::string> { "jumped", "three" }));
    EXPECT_EQ(host.urls, (std::vector<std::string> { "FSCommand:fullscreen|true" }));
    EXPECT_EQ(player->currentFrame(), 2u);
    EXPECT_FALSE(player->isPlaying());
}

TEST(PlayerScripts, ScriptsMoveAndHideClips)
{
    SwfBuilder sprite(6);
    sprite.showFrame().end();
    SwfBuilder movie(6);
    movie.defineSprite(2, sprite);
    movie.place(1, 2, false, 200, "box");
    movie.tag(12, actions([](ActionAssembler& a) {
        a.push("box").pushInt(0).op(0x22).trace(); // _x from the placement: 10 px
        a.push("box").pushInt(0).push(25.0).op(0x23);
        // Property 7 is _visible. The display list keeps positions in twips, 20 to a pixel, so the
        // 25 written above is found below as 500.
        a.push("box").pushInt(7).pushBool(false).op(0x23);
    }));
    movie.showFrame().end();

    TraceHost host;
    auto player = load(movie, host);
    ASSERT_TRUE(player);
    EXPECT_EQ(host.lines, (std::vector<std::string> { "10" }));
    const auto& box = player->displayList().at(1);
    EXPECT_EQ(box.matrix.translateX, 500);
    EXPECT_FALSE(box.visible);
}

TEST(PlayerScripts, AHostileFrameIsAbandonedAndTheMoviePlaysOn)
{
    SwfBuilder movie(6);
    // The trace stands before the label, so the endless loop leaves just one "spin". No limits are
    // passed here; the player's default ones have to end the block, or load() would not return.
    movie.tag(12, actions([](ActionAssembler& a) { a.trace("spin").label("top").jump("top"); })).showFrame();
    movie.tag(12, actions([](ActionAssembler& a) { a.trace("next"); })).showFrame().end();

    TraceHost host;
    auto player = load(movie, host);
    ASSERT_TRUE(player);
    player->advance();
    EXPECT_EQ(host.lines, (std::vector<std::string> { "spin", "next" }));
    EXPECT_EQ(player->currentFrame(), 1u);
}

// Gotos in frame actions queue the target frame's blocks in the same step.
// Frames of three blocks that each jump to the other frame grow the queue
// threefold per round; blocks that spin use up the step's shared actions.
// Either way the step ends and the movie plays on.
TEST(PlayerScripts, AStepHasABudgetOfRunsAndActions)
{
    // gotoAndStop(3 - _currentframe): frame 1 and frame 2 jump to each other.
    auto toggle = actions([](ActionAssembler& a) {
        a.trace("block").pushInt(3).push("").pushInt(4).op(0x22).op(0x0B).record(0x9F, { 0 });
    });
    SwfBuilder jumping(6);
    for (int frame = 0; frame < 2; ++frame) {
        for (int block = 0; block < 3; ++block)
            jumping.tag(12, toggle);
        jumping.showFrame();
    }
    jumping.end();
    swf::script::ScriptLimits limits;
    limits.maxRunsPerStep = 500;
    TraceHost host;
    auto player = swf::Player::load(jumping.fws(), &host, {}, limits);
    ASSERT_TRUE(player.ok());
    EXPECT_EQ(host.lines.size(), 500u);

    SwfBuilder spinning(6);
    for (int block = 0; block < 10; ++block)
        spinning.tag(12, actions([](ActionAssembler& a) { a.trace("spin").label("top").jump("top"); }));
    spinning.showFrame();
    spinning.tag(12, actions([](ActionAssembler& a) { a.trace("next"); })).showFrame().end();
    limits = {};
    limits.maxActionsPerRun = 1000;
    limits.maxActionsPerStep = 2500;
    // A player goes before its host.
    TraceHost spun;
    auto spinner = swf::Player::load(spinning.fws(), &spun, {}, limits);
    ASSERT_TRUE(spinner.ok());
    spinner.value()->advance();
    EXPECT_EQ(spun.lines, (std::vector<std::string> { "spin", "spin", "spin", "next" }));
}

TEST(PlayerScripts, ASpriteThatRemovesItselfStopsSafely)
{
    // The sprite's action sends the root back to frame 0, where the sprite
    // does not exist yet; its remaining actions and timeline are gone.
    SwfBuilder sprite(6);
    sprite.tag(12, actions([](ActionAssembler& a) {
        a.push("_root").op(0x1C).push(1.0).op(0x4C).op(0x17).op(0x17);
        // The argument 1, the argument count 1, the object and the method name, as CallMethod
        // (0x52) takes them. Frame 1 here is currentFrame() 0, the empty frame before the sprite
        // is placed.
        a.pushInt(1).pushInt(1).push("_root").op(0x1C).push("gotoAndStop").op(0x52).op(0x17);
        a.trace("after").op(0x07).push("_x").push(5.0).op(0x1D);
    }));
    sprite.showFrame().end();
    SwfBuilder movie(6);
    movie.defineSprite(2, sprite);
    movie.showFrame();
    movie.place(1, 2, false, -1, "self");
    movie.showFrame().end();

    TraceHost host;
    auto player = load(movie, host);
    ASSERT_TRUE(player);
    player->advance();
    EXPECT_EQ(player->currentFrame(), 0u);
    EXPECT_TRUE(player->displayList().empty());
    // The root was stopped by gotoAndStop, so these steps must neither bring the sprite back nor
    // touch what is left of it.
    player->advance();
    player->advance();
}

TEST(PlayerScripts, ClipEventsAndOnEnterFrame)
{
    SwfBuilder sprite(6);
    sprite.showFrame().end();

    // PlaceObject2 with a character, a name and clip actions.
    std::vector<std::uint8_t> place { 0x80 | 0x20 | 0x02, 1, 0, 2, 0, 'c', 0 };
    auto u32 = [&](std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            place.push_back(std::uint8_t(v >> (8 * i)));
    };
    place.push_back(0);
    place.push_back(0);
    // The union of the events handled below, load (0x01) and enterFrame (0x02). It follows two
    // reserved bytes and is 32 bits wide from SWF 6 on.
    u32(0x03);
    for (auto [events, line] : { std::pair { 0x01u, "load" }, std::pair { 0x02u, "enter" } }) {
        auto code = actions([&](ActionAssembler& a) { a.trace(line); });
        u32(events);
        u32(static_cast<std::uint32_t>(code.size()));
        place.insert(place.end(), code.begin(), code.end());
    }
    // An event mask of zero ends the list of handlers.
    u32(0);

    SwfBuilder movie(6);
    movie.defineSprite(2, sprite);
    movie.tag(26, place);
    movie.tag(12, actions([](ActionAssembler& a) {
        a.trace("root");
        a.push("_root").op(0x1C).push("onEnterFrame");
        a.function("", {}, ActionAssembler().trace("tick").take());
        a.op(0x4F);
    }));
    movie.showFrame().end();

    TraceHost host;
    auto player = load(movie, host);
    ASSERT_TRUE(player);
    EXPECT_EQ(host.lines, (std::vector<std::string> { "root", "load" }));
    player->advance();
    player->advance();
    // The load step fires no enterFrame, neither for the clip nor for the handler the root has
    // just set. In later steps the root's "tick" precedes the clip's "enter", and the single
    // frame's "root" isn't repeated.
    EXPECT_EQ(host.lines, (std::vector<std::string> { "root", "load", "tick", "enter", "tick", "enter" }));
}

}
}
