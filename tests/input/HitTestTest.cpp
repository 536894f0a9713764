// Hit testing follows what is drawn: fills by their rule, strokes, masks,
// visibility; scripts ask the same through hitTest.

#include "InputMovies.h"

#include <velmora/swf/Player.h>

#include <gtest/gtest.h>

namespace velmora::test {
namespace {

using swf::input::HitArea;
using swf::input::HitPoint;

// Hit tests take twips, 20 to a pixel: px(110, 150) gives 2200 and 3000.
HitPoint px(double x, double y) { return { x * 20, y * 20 }; }

// Keeps the traced lines in order so that tests can compare them whole. The tests declare it
// before the player, so it is destroyed after it.
class TraceHost final : public swf::PlayerHost {
public:
    void trace(const std::string& line) override { lines.push_back(line); }
    std::vector<std::string> lines;
};

// A failed load is recorded as a test failure and gives null. The scripts of the first frame have
// run by the time this returns, which is why tests can read traced lines without advancing.
std::unique_ptr<swf::Player> load(const SwfBuilder& b, TraceHost* host = nullptr)
{
    auto player = swf::Player::load(b.fws(), host);
    EXPECT_TRUE(player.ok());
    return player.ok() ? player.release_value() : nullptr;
}

// PlaceObject2 with a clip depth (a mask).
std::vector<std::uint8_t> placeMask(std::uint16_t depth, std::uint16_t id, std::uint16_t clipDepth)
{
    BitWriter w;
    // 0x02 says a character id follows and 0x40 a clip depth. There is no matrix, so the mask sits
    // at the origin. It clips the depths above its own up to and including `clipDepth`.
    w.u8(0x02 | 0x40).u16(depth).u16(id).u16(clipDepth);
    return w.take();
}

TEST(HitTest, FillsFollowTheirRuleAndBoundsIgnoreIt)
{
    SwfBuilder m(6);
    // With a border of 20 the hole runs from 120 to 180: x 110 lies on the frame, 150 in the hole
    // and 99 just outside the left edge.
    m.tag(2, frameShape(1, 100, 100, 200, 200, 20, { 0, 0, 0 }));
    m.tag(26, placeAt(1, 1, 0, 0, "")).showFrame().end();
    auto player = load(m);
    auto& hit = player->input().hitTester();
    const auto& list = player->displayList();
    EXPECT_TRUE(hit.hitsList(list, px(110, 150)));
    EXPECT_FALSE(hit.hitsList(list, px(150, 150))) << "the hole";
    EXPECT_TRUE(hit.hitsList(list, px(150, 150), HitArea::Bounds));
    EXPECT_FALSE(hit.hitsList(list, px(99, 150)));
    EXPECT_FALSE(hit.hitsList(list, px(250, 150), HitArea::Bounds));
}

TEST(HitTest, MasksLimitAndInvisibleObjectsAreNeverHit)
{
    SwfBuilder m(6);
    m.tag(2, rectShape(1, 0, 0, 100, 100, { 0, 0, 0 })); // the mask: left part
    m.tag(2, rectShape(2, 0, 0, 300, 100, { 0, 0, 0 })); // masked
    m.tag(2, rectShape(3, 0, 200, 300, 300, { 0, 0, 0 })); // hidden by a script
    SwfBuilder inner(6);
    inner.tag(26, placeAt(1, 3, 0, 0, "")).showFrame().end();
    m.defineSprite(4, inner);
    // The mask at depth 1 reaches only to depth 2. The sprite at depth 3 is not masked, so its
    // miss below can only come from being invisible.
    m.tag(26, placeMask(1, 1, 2));
    m.tag(26, placeAt(2, 2, 0, 0, ""));
    m.tag(26, placeAt(3, 4, 0, 0, "hidden"));
    m.tag(12, code([](ActionAssembler& a) { setVisible(a, "hidden", false); }));
    m.showFrame().end();
    auto player = load(m);
    auto& hit = player->input().hitTester();
    const auto& list = player->displayList();
    EXPECT_TRUE(hit.hitsList(list, px(50, 50)));
    EXPECT_FALSE(hit.hitsList(list, px(200, 50))) << "outside the mask";
    EXPECT_FALSE(hit.hitsList(list, px(50, 250))) << "invisible";
}

TEST(HitTest, ScriptsAskByShapeOrByBounds)
{
    SwfBuilder m(6);
    m.tag(2, frameShape(1, 0, 0, 100, 100, 20, { 0, 0, 0 }));
    SwfBuilder inner(6);
    inner.tag(26, placeAt(1, 1, 0, 0, "")).showFrame().end();
    m.defineSprite(2, inner);
    // Placed at 100, 100, so the hole covers 120 to 180 on the stage, and x 105 is on the left
    // border.
    m.tag(26, placeAt(1, 2, 100, 100, "box"));
    // box.hitTest(x, y, flag) for a point in the hole and one on the frame.
    auto ask = [](ActionAssembler& a, double x, double y, bool shape) {
        // Arguments go on the stack last first, then their count. 0x1C turns the name into the
        // object, and 0x52 calls the method and leaves its result for trace.
        a.pushBool(shape).push(y).push(x).push(3.0).push("box").op(0x1C).push("hitTest").op(0x52).trace();
    };
    m.tag(12, code([&](ActionAssembler& a) {
        ask(a, 150, 150, true);
        ask(a, 150, 150, false);
        ask(a, 105, 150, true);
        ask(a, 250, 150, false);
    }));
    m.showFrame().end();
    TraceHost host;
    auto player = load(m, &host);
    EXPECT_EQ(host.lines, (std::vector<std::string> { "false", "true", "true", "false" }));
}

TEST(HitTest, WhatScriptsDrawIsHitAndMakesAClipClickable)
{
    SwfBuilder m(6);
    auto call = [](ActionAssembler& a, const std::string& target, const std::string& method, std::vector<double> args) {
        // Pushed in reverse so that the first argument ends up on top, where the call takes it
        // from.
        for (auto it = args.rbegin(); it != args.rend(); ++it)
            a.push(*it);
        // 0x17 drops the return value, which would otherwise pile up on the stack with each
        // drawing call.
        a.push(static_cast<double>(args.size())).push(target).op(0x1C).push(method).op(0x52).op(0x17);
    };
    m.tag(12, code([&](ActionAssembler& a) {
        // _root.createEmptyMovieClip("drawn", 1), then a square from 100 to
        // 200 drawn into it, and an onPress handler.
        a.push(1.0).push("drawn").push(2.0).push("_root").op(0x1C).push("createEmptyMovieClip").op(0x52).op(0x17);
        call(a, "drawn", "beginFill", { 0xff0000 });
        call(a, "drawn", "moveTo", { 100, 100 });
        call(a, "drawn", "lineTo", { 200, 100 });
        call(a, "drawn", "lineTo", { 200, 200 });
        call(a, "drawn", "lineTo", { 100, 200 });
        call(a, "drawn", "endFill", {});
        ActionAssembler body;
        body.trace("pressed").end();
        // Object, name and value go on the stack in that order for 0x4F, which sets the member.
        // With a press handler, the clip starts to take mouse clicks.
        a.push("drawn").op(0x1C).push("onPress").function("", {}, body.take()).op(0x4F);
        a.pushBool(true).push(150.0).push(150.0).push(3.0).push("drawn").op(0x1C).push("hitTest").op(0x52).trace();
        a.pushBool(true).push(250.0).push(150.0).push(3.0).push("drawn").op(0x1C).push("hitTest").op(0x52).trace();
        a.op(0x07);
    }));
    m.showFrame().end();
    TraceHost host;
    auto player = load(m, &host);
    ASSERT_TRUE(player);
    player->advance();
    EXPECT_EQ(host.lines, (std::vector<std::string> { "true", "false" }));
    host.lines.clear();
    // Two full clicks, one inside the square and one beside it, given in pixels rather than twips.
    // Just one "pressed" shows that the drawn outline decides what is clicked.
    for (auto [x, y] : { std::pair { 150.0, 150.0 }, std::pair { 250.0, 150.0 } }) {
        player->mouseMove(x, y);
        player->mouseDown(swf::input::MouseButton::Left);
        player->mouseUp(swf::input::MouseButton::Left);
    }
    EXPECT_EQ(host.lines, std::vector<std::string> { "pressed" });
}

}
}
