// A script's hitTest(x, y, shapeFlag) against clips drawn inside with
// blocks: hidden clips are found (the mouse skips them), a script's mask
// is not hit against the pixels, and the clip it masks only where it is.
#include "InputMovies.h"

#include <velmora/swf/Player.h>

#include <gtest/gtest.h>

namespace velmora::test {
namespace {

class TraceHost final : public swf::PlayerHost {
public:
    void trace(const std::string& line) override { lines.push_back(line); }
    std::vector<std::string> lines;
};

// name(args...) as CallFunction: inside a with block, the method of the
// with object.
void callFunction(ActionAssembler& a, const std::string& name, const std::vector<double>& args)
{
    for (auto it = args.rbegin(); it != args.rend(); ++it)
        a.push(*it);
    a.push(static_cast<double>(args.size())).push(name).op(0x3D).op(0x17);
}

// with (clip) { beginFill(...); a square from (x, y) }
void drawSquareWith(ActionAssembler& a, const std::string& clip, double x, double y, double size)
{
    ActionAssembler body;
    callFunction(body, "beginFill", { 0xFF, 100 });
    callFunction(body, "moveTo", { x, y });
    callFunction(body, "lineTo", { x + size, y });
    callFunction(body, "lineTo", { x + size, y + size });
    callFunction(body, "lineTo", { x, y + size });
    callFunction(body, "endFill", {});
    auto block = body.take();
    a.push(clip).op(0x1C);
    a.record(0x94, { static_cast<std::uint8_t>(block.size()), static_cast<std::uint8_t>(block.size() >> 8) });
    for (std::uint8_t byte : block)
        a.op(byte);
}

void traceHitTest(ActionAssembler& a, const std::string& clip, double x, double y, bool shape)
{
    a.pushBool(shape).push(y).push(x).push(3.0).push(clip).op(0x1C).push("hitTest").op(0x52).trace();
}

TEST(ScriptHitTest, HiddenClipsAndScriptMasks)
{
    SwfBuilder movie(6);
    movie.tag(12, code([](ActionAssembler& a) {
        for (auto [name, depth] : { std::pair { "d", 12.0 }, std::pair { "m", 13.0 } }) {
            a.push(depth).push(name).push(2.0).push("createEmptyMovieClip").op(0x3D).op(0x17);
        }
        drawSquareWith(a, "d", 0, 300, 60);
        a.push("d").op(0x1C).push("_width").op(0x4E).trace();
        traceHitTest(a, "d", 10, 310, true);
        a.push("d").op(0x1C).push("_visible").pushBool(false).op(0x4F);
        traceHitTest(a, "d", 10, 310, true);
        drawSquareWith(a, "m", 0, 300, 30);
        a.push("m").op(0x1C).push(1.0).push("d").op(0x1C).push("setMask").op(0x52).op(0x17);
        traceHitTest(a, "d", 10, 310, true);
        traceHitTest(a, "d", 50, 350, true);
        traceHitTest(a, "d", 50, 350, false);
        traceHitTest(a, "m", 10, 310, true);
        traceHitTest(a, "m", 10, 310, false);
    }));
    movie.showFrame().end();
    TraceHost host;
    auto player = swf::Player::load(movie.fws(), &host, {}, {}, swf::FirstFrame::OnLoad);
    ASSERT_TRUE(player.ok());
    EXPECT_EQ(host.lines,
        (std::vector<std::string> { "60", "true", "true", "true", "false", "true", "false", "true" }));
}

}
}
