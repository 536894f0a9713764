// The focus rectangle: a yellow band inside the focused object's bounds,
// drawn over the whole stage, shown after Tab as each object's own
// `_focusrect` (or else the movie's) allows, and hidden by the mouse as the
// movie's version says.
#include "InputMovies.h"

#include <velmora/swf/Player.h>
#include <velmora/swf/render/Renderer.h>

#include <gtest/gtest.h>

#include <cairo.h>

namespace velmora::test {
namespace {

using swf::input::KeyEvent;
using swf::input::MouseButton;
namespace KeyCode = swf::input::KeyCode;

class TraceHost final : public swf::PlayerHost {
public:
    void trace(const std::string& line) override { lines.push_back(line); }
    std::vector<std::string> lines;
};

void setMember(ActionAssembler& a, const std::string& clip, const std::string& name, const std::function<void()>& value)
{
    a.push(clip).op(0x1C).push(name);
    value();
    a.op(0x4F);
}

// Two magenta squares on black, clip1 at (10, 10) and clip2 at (20, 20)
// above it, both 20 pixels wide and in the Tab order (clip1 first); then
// `script`.
std::vector<std::uint8_t> twoClips(std::uint8_t version, const std::function<void(ActionAssembler&)>& script)
{
    SwfBuilder m(version);
    m.tag(9, { 0, 0, 0 });
    m.tag(2, rectShape(1, 0, 0, 20, 20, { 255, 0, 255 }));
    SwfBuilder inner(version);
    inner.tag(26, placeAt(1, 1, 0, 0, "")).showFrame().end();
    m.defineSprite(2, inner);
    m.tag(26, placeAt(1, 2, 10, 10, "clip1"));
    m.tag(26, placeAt(2, 2, 20, 20, "clip2"));
    m.tag(12, code([&](ActionAssembler& a) {
        int index = 1;
        for (const char* clip : { "clip1", "clip2" }) {
            setMember(a, clip, "tabEnabled", [&] { a.pushBool(true); });
            setMember(a, clip, "tabIndex", [&] { a.pushInt(index++); });
        }
        script(a);
    }));
    m.showFrame().end();
    return m.fws();
}

std::unique_ptr<swf::Player> load(std::vector<std::uint8_t> bytes, TraceHost& host)
{
    auto player = swf::Player::load(std::move(bytes), &host, {}, {}, swf::FirstFrame::OnLoad);
    EXPECT_TRUE(player.ok());
    return player.ok() ? player.release_value() : nullptr;
}

std::uint32_t pixel(cairo_surface_t* image, int x, int y)
{
    cairo_surface_flush(image);
    const unsigned char* row = cairo_image_surface_get_data(image) + y * cairo_image_surface_get_stride(image);
    return reinterpret_cast<const std::uint32_t*>(row)[x] & 0xFFFFFF;
}

constexpr std::uint32_t yellow = 0xFFFF00, magenta = 0xFF00FF;

TEST(FocusRectangle, ABandInsideTheBoundsOverEverything)
{
    TraceHost host;
    auto player = load(twoClips(6, [](ActionAssembler&) { }), host);
    ASSERT_TRUE(player);
    player->keyDown(KeyEvent { KeyCode::Tab, 9, 0 });
    swf::render::Renderer renderer;
    auto image = swf::render::renderToImage(renderer, *player);
    ASSERT_TRUE(image);
    // Three pixels wide, inside clip1's square (10..30).
    EXPECT_EQ(pixel(image.get(), 10, 15), yellow);
    EXPECT_EQ(pixel(image.get(), 12, 15), yellow);
    EXPECT_EQ(pixel(image.get(), 13, 15), magenta);
    EXPECT_EQ(pixel(image.get(), 29, 15), yellow);
    EXPECT_EQ(pixel(image.get(), 30, 15), 0u);
    // Over clip2, which lies above clip1.
    EXPECT_EQ(pixel(image.get(), 28, 25), yellow);
    EXPECT_EQ(pixel(image.get(), 25, 28), yellow);
    EXPECT_EQ(pixel(image.get(), 25, 25), magenta);
}

// The movie's _focusrect against a clip's own, which from version 6 wins
// unless it is null; in version 5 a clip's _focusrect is the movie's.
TEST(FocusRectangle, EachClipsFocusrectOrElseTheMovies)
{
    struct Case {
        const char* name;
        std::uint8_t version;
        bool global;
        int own; // -1: null, 0: false, 1: true, 2: not set
        bool firstShown, secondShown;
    };
    const Case cases[] = {
        { "both follow the movie", 6, true, 2, true, true },
        { "the movie's off", 6, false, 2, false, false },
        { "clip1's own off", 6, true, 0, false, true },
        { "clip1's own on", 6, false, 1, true, false },
        { "null follows the movie", 6, false, -1, false, false },
        { "version 5: the clip sets the movie's", 5, true, 0, false, false },
        { "version 5: and on again", 5, false, 1, true, true },
        { "version 5: null leaves it", 5, true, -1, true, true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TraceHost host;
        auto player = load(twoClips(c.version, [&](ActionAssembler& a) {
            a.push("_focusrect").pushBool(c.global).op(0x1D);
            if (c.own != 2)
                setMember(a, "clip1", "_focusrect", [&] { c.own < 0 ? a.pushNull() : a.pushBool(c.own == 1); });
            a.push("clip1").op(0x1C).push("_focusrect").op(0x4E).trace();
        }), host);
        ASSERT_TRUE(player);
        player->keyDown(KeyEvent { KeyCode::Tab, 9, 0 });
        EXPECT_EQ(player->focusRectangle().has_value(), c.firstShown);
        player->keyDown(KeyEvent { KeyCode::Tab, 9, 0 });
        EXPECT_EQ(player->focusRectangle().has_value(), c.secondShown);
        if (c.version >= 6 && c.own != 2) {
            EXPECT_EQ(host.lines, std::vector<std::string> { c.own < 0 ? "null" : c.own ? "true" : "false" });
        }
    }
}

// Selection.setFocus takes a clip that is no button only while its
// focusEnabled is true (Tab reaches it through tabEnabled alone).
TEST(FocusRectangle, SetFocusTakesAPlainClipOnlyWhenFocusEnabled)
{
    TraceHost host;
    auto player = load(twoClips(6, [](ActionAssembler& a) {
        auto setFocus = [&] {
            a.push("clip1").op(0x1C).push(1.0).push("Selection").op(0x1C).push("setFocus").op(0x52).trace();
        };
        setFocus();
        setMember(a, "clip1", "focusEnabled", [&] { a.pushBool(true); });
        setFocus();
    }), host);
    ASSERT_TRUE(player);
    EXPECT_EQ(host.lines, (std::vector<std::string> { "false", "true" }));
}

// Using the mouse ends keyboard navigation: in version 8 and before any
// move, press or release of the left or right button; later only a press
// of the left one. The middle button never does.
TEST(FocusRectangle, TheMouseHidesItAsTheVersionSays)
{
    enum class Use { Move, LeftDown, RightDown, MiddleDown };
    struct Case {
        std::uint8_t version;
        Use use;
        bool shown;
    };
    const Case cases[] = {
        { 8, Use::Move, false }, { 8, Use::LeftDown, false }, { 8, Use::RightDown, false }, { 8, Use::MiddleDown, true },
        { 9, Use::Move, true }, { 9, Use::LeftDown, false }, { 9, Use::RightDown, true }, { 9, Use::MiddleDown, true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.version) + " " + std::to_string(static_cast<int>(c.use)));
        TraceHost host;
        auto player = load(twoClips(c.version, [](ActionAssembler&) { }), host);
        ASSERT_TRUE(player);
        player->keyDown(KeyEvent { KeyCode::Tab, 9, 0 });
        switch (c.use) {
        case Use::Move: player->mouseMove(5, 5); break;
        case Use::LeftDown: player->mouseDown(MouseButton::Left); break;
        case Use::RightDown: player->mouseDown(MouseButton::Right); break;
        case Use::MiddleDown: player->mouseDown(MouseButton::Middle); break;
        }
        EXPECT_EQ(player->focusRectangle().has_value(), c.shown);
    }
}

}
}
