// The player answers the user: the first frame's stop() holds against the
// host's calls after loading, buttons change state and run their actions on
// every mouse transition, keys reach keyPress conditions, clip events and
// listeners, Tab moves the focus, clips drag, and hit testing follows what is
// drawn.

#include "InputMovies.h"

#include <velmora/swf/Player.h>
#include <velmora/swf/text/EditField.h>

#include <gtest/gtest.h>

namespace velmora::test {
namespace {

using swf::input::KeyEvent;
using swf::input::MouseButton;
namespace KeyCode = swf::input::KeyCode;

// Drives a real player with mouse, key and frame calls, and checks what the movie traced, what it
// shows and where its clips lie. The host is the only output channel: traces collect in its list,
// and take() hands them over and empties it, so a check sees just the lines since the last take().
// load() gives the player a bare pointer to the host, so each test declares the host first and it
// is destroyed last. Mouse positions go in as stage pixels, while matrices and rectangles come
// back in twips, 20 to the pixel.
class TraceHost final : public swf::PlayerHost {
public:
    void trace(const std::string& line) override { lines.push_back(line); }
    void startSound(const swf::StartSound& start, const swf::Sound*) override { sounds.push_back(start.soundId); }
    std::vector<std::string> take() { return std::exchange(lines, {}); }
    std::vector<std::string> lines;
    std::vector<int> sounds;
};

// A failed load is recorded as a test failure and returns null, so a test must check the result
// before using it. With the default OnLoad, the first frame's script has already traced by the
// time this returns, so most tests call take() at once to drop those lines.
std::unique_ptr<swf::Player> load(std::vector<std::uint8_t> bytes, TraceHost& host,
    swf::FirstFrame first = swf::FirstFrame::OnLoad)
{
    auto player = swf::Player::load(std::move(bytes), &host, {}, {}, first);
    EXPECT_TRUE(player.ok());
    return player.ok() ? player.release_value() : nullptr;
}

// Returns the first object with that name, or null. The pointer leads into the timeline's own
// display list, so a test can keep it and see later moves, as long as the object stays on the
// stage.
const swf::DisplayObject* child(const swf::TimelineInstance& t, const std::string& name)
{
    for (const auto& [depth, object] : t.displayList())
        if (object.name == name)
            return &object;
    return nullptr;
}

// The character a button shows now (its one record at depth 1).
int shownCharacter(const swf::Player& player, const std::string& button)
{
    auto* object = child(player.root(), button);
    // 0 covers a missing button, one without an instance and one that shows nothing. No expected
    // id is 0, so each case fails the comparison instead of crashing.
    if (!object || !object->sprite || object->sprite->displayList().empty())
        return 0;
    return object->sprite->displayList().begin()->second.characterId;
}

KeyEvent key(unsigned code, char32_t character = 0, std::uint8_t modifiers = 0) { return { code, character, modifiers }; }

TEST(FirstFrame, StopInTheFirstFrameHoldsAgainstTheHostsStopAndPlay)
{
    TraceHost host;
    auto player = load(demoMovie(), host, swf::FirstFrame::OnFirstShow);
    ASSERT_TRUE(player);
    EXPECT_TRUE(host.lines.empty()) << "the first frame's actions wait until it is shown";
    // What the host does right after loading: Stop (back to frame 1), Play.
    player->stop();
    // Frame numbers count from 0 here, so this goes to the frame that traces "frame 1". Neither
    // the goto nor play() counts as showing it: the trace is still empty afterwards.
    player->gotoFrame(0);
    player->play();
    EXPECT_TRUE(host.lines.empty());
    // The script runs here, once, after the host's play(). Its stop() therefore has the last word,
    // and the five ticks below neither move the movie nor run the script again.
    player->showFirstFrame();
    EXPECT_EQ(host.take(), std::vector<std::string> { "frame 1" });
    for (int i = 0; i < 5; ++i)
        player->advance();
    EXPECT_EQ(player->currentFrame(), 0u);
    EXPECT_FALSE(player->isPlaying());
    EXPECT_TRUE(host.lines.empty());
}

TEST(FirstFrame, TheFirstTickShowsTheFirstFrameWhenNothingElseDid)
{
    TraceHost host;
    auto player = load(demoMovie(), host, swf::FirstFrame::OnFirstShow);
    ASSERT_TRUE(player);
    player->play();
    // The tick shows frame 1 and runs its script first; the stop() in it keeps the same tick from
    // stepping on to frame 2.
    player->advance();
    EXPECT_EQ(host.take(), std::vector<std::string> { "frame 1" });
    EXPECT_EQ(player->currentFrame(), 0u);
    // A goto elsewhere before the frame was shown runs both frames' actions.
    TraceHost other;
    auto jumped = load(demoMovie(), other, swf::FirstFrame::OnFirstShow);
    jumped->gotoFrame(1);
    EXPECT_EQ(other.take(), (std::vector<std::string> { "frame 1", "frame 2" }));
}

TEST(Buttons, EveryMouseTransitionChangesTheStateAndRunsItsActions)
{
    using namespace demo;
    TraceHost host;
    auto player = load(demoMovie(), host);
    host.take();
    // Characters 1, 2 and 3 are button A's up, over and down pictures.
    ASSERT_EQ(shownCharacter(*player, "buttonA"), 1);
    EXPECT_EQ(player->cursor(), swf::input::Cursor::Arrow);

    player->mouseMove(100, 100);
    EXPECT_EQ(shownCharacter(*player, "buttonA"), 2);
    EXPECT_EQ(player->cursor(), swf::input::Cursor::Hand);
    player->mouseDown(MouseButton::Left);
    EXPECT_EQ(shownCharacter(*player, "buttonA"), 3);
    player->mouseUp(MouseButton::Left);
    EXPECT_EQ(shownCharacter(*player, "buttonA"), 2);
    // Press, drag off and back, drag off and release outside.
    player->mouseDown(MouseButton::Left);
    // (400, 380) lies outside both buttons and the draggable clip, so with the mouse held this is
    // a drag out of A and not a roll onto something else.
    player->mouseMove(400, 380);
    player->mouseMove(100, 100);
    player->mouseMove(400, 380);
    player->mouseUp(MouseButton::Left);
    EXPECT_EQ(shownCharacter(*player, "buttonA"), 1);
    // The first three lines are the plain click. The second press ends outside, so it gives
    // releaseOutside and no second "A release".
    EXPECT_EQ(host.take(),
        (std::vector<std::string> { "A rollOver", "A press", "A release", "A press", "A dragOut", "A dragOver", "A dragOut",
            "A releaseOutside" }));
    // The release action showed its marker.
    auto* marker = child(player->root(), "release");
    ASSERT_TRUE(marker);
    EXPECT_TRUE(marker->visible);
    // Roll out.
    player->mouseMove(100, 100);
    player->mouseMove(5, 5);
    EXPECT_EQ(host.take(), (std::vector<std::string> { "A rollOver", "A rollOut" }));
    EXPECT_EQ(player->cursor(), swf::input::Cursor::Arrow);
}

TEST(Buttons, TheHitAreaDecidesNotTheVisibleState)
{
    // Button B's hit state is its up shape: its over shape is the same
    // rectangle, so the edge is exact.
    using namespace demo;
    TraceHost host;
    auto player = load(demoMovie(), host);
    // The left edge is at x = 60: 59 misses and leaves the up picture, character 4, while 61 hits
    // and shows the over picture, character 5.
    player->mouseMove(secondLeft - 1, secondTop + 10);
    EXPECT_EQ(shownCharacter(*player, "buttonB"), 4);
    player->mouseMove(secondLeft + 1, secondTop + 10);
    EXPECT_EQ(shownCharacter(*player, "buttonB"), 5);
}

TEST(Keys, KeyPressConditionsListenersAndKeyState)
{
    TraceHost host;
    auto player = load(demoMovie(), host);
    host.take();
    player->keyDown(key('K', 'k'));
    // Order matters: the Key listener hears the key before the button's condition runs. The
    // listener traces the key code, 75 for K, which is the same for upper and lower case.
    EXPECT_EQ(host.take(), (std::vector<std::string> { "key 75", "A keyPress k" }));
    EXPECT_TRUE(player->input().isKeyDown('K'));
    player->keyUp(key('K', 'k'));
    EXPECT_FALSE(player->input().isKeyDown('K'));
    EXPECT_TRUE(child(player->root(), "keypress")->visible);
    EXPECT_TRUE(child(player->root(), "listener")->visible);
    // A key no condition names reaches the listener only.
    player->keyDown(key(KeyCode::Left));
    EXPECT_EQ(host.take(), std::vector<std::string> { "key 37" });
}

// Key.isToggled: the lock states the desktop tells with each key win over
// the player's own count of the lock keys' presses, which serves when it
// tells none; Caps Lock gives letters their capital.
TEST(Keys, LockKeysFollowWhatTheDesktopTells)
{
    using swf::input::LockState;
    TraceHost host;
    auto player = load(demoMovie(), host);
    auto& input = player->input();
    auto told = [](unsigned code, char32_t c, LockState caps, LockState num) {
        KeyEvent k = key(code, c);
        k.capsLock = caps;
        k.numLock = num;
        return k;
    };
    // Caps Lock already on when the movie starts, Num Lock off.
    player->keyDown(told('A', 'a', LockState::On, LockState::Off));
    EXPECT_TRUE(input.isToggled(KeyCode::CapsLock));
    EXPECT_FALSE(input.isToggled(KeyCode::NumLock));
    EXPECT_EQ(input.lastKeyCharacter(), U'A');
    player->keyUp(told('A', 'a', LockState::On, LockState::Off));
    // Turned off elsewhere (another window had the keys).
    player->keyDown(told('B', 'b', LockState::Off, LockState::On));
    EXPECT_FALSE(input.isToggled(KeyCode::CapsLock));
    EXPECT_TRUE(input.isToggled(KeyCode::NumLock));
    EXPECT_EQ(input.lastKeyCharacter(), U'b');
    // Without word from the desktop, each press of the lock key turns it over.
    player->keyDown(key(KeyCode::CapsLock));
    player->keyUp(key(KeyCode::CapsLock));
    EXPECT_TRUE(input.isToggled(KeyCode::CapsLock));
    player->keyDown(key(KeyCode::CapsLock));
    EXPECT_FALSE(input.isToggled(KeyCode::CapsLock));
}

TEST(Focus, TabMovesTheFocusRectangleAndEnterPressesTheButton)
{
    using namespace demo;
    TraceHost host;
    auto player = load(demoMovie(), host);
    host.take();
    EXPECT_FALSE(player->focusRectangle());
    // Top to bottom: button A, the draggable clip (it takes presses), B.
    player->keyDown(key(KeyCode::Tab));
    auto rect = player->focusRectangle();
    ASSERT_TRUE(rect);
    EXPECT_EQ(rect->xMin, buttonLeft * 20);
    EXPECT_EQ(rect->yMin, buttonTop * 20);
    player->keyDown(key(KeyCode::Tab));
    player->keyDown(key(KeyCode::Tab));
    rect = player->focusRectangle();
    ASSERT_TRUE(rect);
    EXPECT_EQ(rect->yMin, secondTop * 20);
    host.take();
    // A's keyPress condition takes Enter: the focused button is not pressed.
    player->keyDown(key(KeyCode::Enter, '\r'));
    EXPECT_EQ(host.take(), (std::vector<std::string> { "key 13", "A keyPress Enter" }));
    // Space, which no condition names, presses it.
    player->keyDown(key(KeyCode::Space, ' '));
    EXPECT_EQ(host.take(), (std::vector<std::string> { "key 32", "B release" }));
    player->keyDown(key(KeyCode::Tab, 0, swf::input::ShiftModifier));
    rect = player->focusRectangle();
    ASSERT_TRUE(rect);
    EXPECT_EQ(rect->yMin, dragTop * 20);
    // A click hides the rectangle.
    player->mouseMove(5, 5);
    player->mouseDown(MouseButton::Left);
    EXPECT_FALSE(player->focusRectangle());
}

// A button shown inside another's state takes the mouse first; the outer
// one still hears its keys.
TEST(Buttons, AButtonInsideAButtonTakesThePress)
{
    SwfBuilder m(6);
    m.tag(2, rectShape(1, 0, 0, 100, 100, { 0, 0, 200 }));
    m.tag(34, button2(5, { { 0x0F, 1, 1 } }, { { 0x0004, code([](ActionAssembler& a) { a.trace("inner press"); }) } }));
    m.tag(34, button2(6, { { 0x0F, 5, 1 } },
        { { 0x0004, code([](ActionAssembler& a) { a.trace("outer press"); }) },
            { static_cast<std::uint16_t>(13 << 9), code([](ActionAssembler& a) { a.trace("outer Enter"); }) } }));
    m.tag(26, placeAt(1, 6, 0, 0, "outer"));
    m.showFrame().end();
    TraceHost host;
    auto player = load(m.fws(), host);
    ASSERT_TRUE(player);
    player->mouseMove(50, 50);
    player->mouseDown(MouseButton::Left);
    player->mouseUp(MouseButton::Left);
    player->keyDown(key(KeyCode::Enter, 13));
    EXPECT_EQ(host.take(), (std::vector<std::string> { "inner press", "outer Enter" }));
}

// Clip events reach the clips newest first, as mouse events reach them,
// not in the order of depths.
TEST(Keys, ClipEventsReachTheNewestClipFirst)
{
    SwfBuilder m(6);
    m.tag(2, rectShape(1, 0, 0, 10, 10, { 0, 0, 0 }));
    SwfBuilder inner(6);
    inner.tag(26, placeAt(1, 1, 0, 0, "")).showFrame().end();
    m.defineSprite(2, inner);
    constexpr std::uint32_t keyDown = 0x40, mouseDown = 0x10;
    for (auto [depth, name] : { std::pair<std::uint16_t, const char*> { 1, "first" }, { 2, "second" } }) {
        std::string label = name;
        m.tag(26, placeAt(depth, 2, 0, 0, name,
            { { keyDown, code([&](ActionAssembler& a) { a.trace(label + " keyDown"); }) },
                { mouseDown, code([&](ActionAssembler& a) { a.trace(label + " mouseDown"); }) } }));
    }
    m.showFrame().end();
    TraceHost host;
    auto player = load(m.fws(), host);
    ASSERT_TRUE(player);
    player->keyDown(key('A', 'a'));
    player->mouseDown(MouseButton::Left);
    EXPECT_EQ(host.take(),
        (std::vector<std::string> { "second keyDown", "first keyDown", "second mouseDown", "first mouseDown" }));
}

// A click puts the caret in an input field; what is typed goes into it and
// into its variable, which another field shows.
TEST(TextInput, TypedTextReachesTheFieldAndItsVariable)
{
    using namespace typing;
    TraceHost host;
    auto player = load(typingMovie(), host);
    ASSERT_TRUE(player);
    player->mouseMove(fieldLeft + 20, fieldTop + 20);
    player->mouseDown(MouseButton::Left);
    player->mouseUp(MouseButton::Left);
    player->textInput(U"hi 5");
    player->keyDown(key(KeyCode::Backspace, 8));
    player->textInput(U"!");
    auto* entry = child(player->root(), "entry");
    auto* mirror = child(player->root(), "mirror");
    ASSERT_TRUE(entry && entry->field && mirror && mirror->field);
    EXPECT_EQ(entry->field->text(), "hi !");
    player->advance(); // bound fields show their variable as frames pass
    EXPECT_EQ(mirror->field->text(), "hi !");
    // A click on the field that cannot be selected takes the focus away.
    player->mouseMove(fieldLeft + 20, fieldBottom + 60);
    player->mouseDown(MouseButton::Left);
    player->mouseUp(MouseButton::Left);
    player->textInput(U"x");
    EXPECT_EQ(entry->field->text(), "hi !");
}

TEST(Drag, AClipFollowsTheMouseFromWhereItWasTaken)
{
    using namespace demo;
    TraceHost host;
    auto player = load(demoMovie(), host);
    host.take();
    player->mouseMove(dragLeft + 10, dragTop + 10);
    EXPECT_EQ(player->cursor(), swf::input::Cursor::Hand);
    player->mouseDown(MouseButton::Left);
    // The clip was taken 10 pixels inside its corner and keeps that offset. The mouse moves by
    // (100, 50), so the corner goes from (320, 60) to (420, 110), which is (8400, 2200) in twips.
    player->mouseMove(dragLeft + 110, dragTop + 60);
    auto* clip = child(player->root(), "drag");
    EXPECT_EQ(clip->matrix.translateX, (dragLeft + 100) * 20);
    EXPECT_EQ(clip->matrix.translateY, (dragTop + 50) * 20);
    player->mouseUp(MouseButton::Left);
    player->mouseMove(10, 10);
    EXPECT_EQ(clip->matrix.translateX, (dragLeft + 100) * 20);
    EXPECT_EQ(host.take(), (std::vector<std::string> { "drag press", "drag release" }));
}

TEST(ClipButtons, AMethodMakesAClipClickableAndItShowsItsStateFrames)
{
    SwfBuilder m(6);
    m.tag(2, rectShape(1, 0, 0, 100, 100, { 0, 0, 0 }));
    SwfBuilder inner(6);
    // The shape is placed once and stays through all three frames, so the area that takes the
    // mouse is the same in every state.
    inner.tag(26, placeAt(1, 1, 0, 0, ""));
    for (const char* label : { "_up", "_over", "_down" })
        inner.label(label).showFrame();
    inner.end();
    m.defineSprite(2, inner);
    m.tag(26, placeAt(1, 2, 100, 100, "clip"));
    auto body = code([](ActionAssembler& a) { a.trace("clip release"); });
    // code() closes its bytes with a 0 that ends an action list. Inside a function body that mark
    // has to go, since the enclosing list carries on after it.
    body.pop_back();
    // Reads as clip.onRelease = function: 0x1C (GetVariable) turns the name into the clip, then
    // the member name and the function are pushed, and 0x4F (SetMember) stores one under the
    // other.
    m.tag(12, code([&](ActionAssembler& a) { a.push("clip").op(0x1C).push("onRelease").function("", {}, body).op(0x4F); }));
    m.showFrame().end();
    TraceHost host;
    auto player = load(m.fws(), host);
    auto* clip = child(player->root(), "clip");
    ASSERT_TRUE(clip && clip->sprite);
    player->mouseMove(50, 50);
    EXPECT_EQ(player->cursor(), swf::input::Cursor::Arrow);
    player->mouseMove(150, 150);
    EXPECT_EQ(player->cursor(), swf::input::Cursor::Hand);
    // Frames count from 0, so _up is 0, _over is 1 and _down is 2.
    EXPECT_EQ(clip->sprite->currentFrame(), 1u);
    player->mouseDown(MouseButton::Left);
    EXPECT_EQ(clip->sprite->currentFrame(), 2u);
    player->mouseUp(MouseButton::Left);
    EXPECT_EQ(clip->sprite->currentFrame(), 1u);
    player->mouseMove(50, 50);
    EXPECT_EQ(clip->sprite->currentFrame(), 0u);
    EXPECT_EQ(host.lines, std::vector<std::string> { "clip release" });
}

// Frame scripts that ask about the mouse and the drag.
TEST(Drag, LockedCentreBoundsAndTheMousePosition)
{
    SwfBuilder m(6);
    // The square is centred on its own origin, so with a locked centre the clip's translation
    // equals the mouse position.
    m.tag(2, rectShape(1, -10, -10, 10, 10, { 0, 0, 0 }));
    SwfBuilder inner(6);
    inner.tag(26, placeAt(1, 1, 0, 0, "")).showFrame().end();
    m.defineSprite(2, inner);
    m.tag(26, placeAt(1, 2, 100, 100, "box"));
    // startDrag("box", true, 50, 50, 200, 150)
    m.tag(12, code([](ActionAssembler& a) {
        // 0x07 stops the movie and 0x27 starts the drag. The arguments are pushed in reverse:
        // left, top, right and bottom first, then the flags for bounds and for the locked centre,
        // and the target last, on top of the stack.
        a.op(0x07).push(50.0).push(50.0).push(200.0).push(150.0).pushBool(true).pushBool(true).push("box").op(0x27);
    }));
    m.showFrame().end();
    TraceHost host;
    auto player = load(m.fws(), host);
    player->mouseMove(120, 130);
    auto* box = child(player->root(), "box");
    EXPECT_EQ(box->matrix.translateX, 120 * 20);
    EXPECT_EQ(box->matrix.translateY, 130 * 20);
    // Each axis is clamped by itself: x = 500 stops at the right bound 200, and y = 10 at the top
    // bound 50.
    player->mouseMove(500, 10);
    EXPECT_EQ(box->matrix.translateX, 200 * 20);
    EXPECT_EQ(box->matrix.translateY, 50 * 20);
    auto& in = player->input();
    EXPECT_EQ(in.dragTarget(), box->sprite.get());
    in.stopDrag();
    player->mouseMove(300, 300);
    EXPECT_EQ(box->matrix.translateX, 200 * 20);
}

TEST(Drag, ALockedCentreDragStaysInItsBoundsAndKnowsWhereItWasDropped)
{
    using namespace drag;
    TraceHost host;
    auto player = load(dragMovie(), host);
    auto* knob = child(player->root(), "knob");
    ASSERT_TRUE(knob);
    // The press lands 20 pixels off the knob's centre on both axes. A locked drag drops that
    // offset at once, before any move, so the centre goes from 100 to 120.
    player->mouseMove(knobX + 20, knobY + 20);
    player->mouseDown(MouseButton::Left);
    EXPECT_EQ(knob->matrix.translateX, (knobX + 20) * 20) << "the centre jumps to the mouse";
    player->mouseMove(5, 5);
    EXPECT_EQ(knob->matrix.translateX, boundsLeft * 20);
    EXPECT_EQ(knob->matrix.translateY, boundsTop * 20);
    // 10.5 pixels are 210 twips and 10.25 are 205, so rounding the mouse to whole pixels would
    // fail here.
    player->mouseMove(dropLeft + 10.5, dropTop + 10.25);
    EXPECT_EQ(knob->matrix.translateX, (dropLeft * 20) + 210);
    EXPECT_EQ(knob->matrix.translateY, (dropTop * 20) + 205) << "positions keep their twips";
    player->mouseUp(MouseButton::Left);
    // The knob now rests at (340.5, 160.25), so the mouse must come back over it before the next
    // press can take it.
    player->mouseMove(dropLeft + 20, dropTop + 20);
    player->mouseDown(MouseButton::Left);
    // (200, 300) is within the bounds but left of the drop zone, which starts at x = 330, so the
    // second drop names no target.
    player->mouseMove(200, 300);
    player->mouseUp(MouseButton::Left);
    EXPECT_EQ(host.take(), (std::vector<std::string> { "knob press", "dropped on: /drop", "knob press", "dropped on: " }));
}

}
}
