// Display list and timelines through the Player: placement rules, jumps,
// looping, nested sprites and the events the host sees.

#include "SwfBuilder.h"

#include <velmora/swf/Player.h>

#include <gtest/gtest.h>

using namespace velmora::swf;
using velmora::test::BitWriter;
using velmora::test::SwfBuilder;

namespace {

// Uses EXPECT, not ASSERT, because ASSERT's bare return only compiles in a void function. A failed
// load is recorded with the player's message and comes back as null. The host is passed on as a
// plain pointer, so the caller has to keep it alive.
std::unique_ptr<Player> load(const SwfBuilder& b, PlayerHost* host = nullptr)
{
    auto player = Player::load(b.fws(), host);
    EXPECT_TRUE(player.ok()) << (player.ok() ? "" : player.error().message);
    return player.ok() ? player.release_value() : nullptr;
}

// depth:character@x for each object, e.g. "1:1@100 2:3@0".
std::string describe(const DisplayList& list)
{
    // Shows only the topmost object of each depth: what lies beneath it and what a nested sprite
    // contains have to be checked separately. X loses its fraction in the cast, and an empty list
    // gives an empty string.
    std::string out;
    for (const auto& [depth, o] : list) {
        if (!out.empty())
            out += ' ';
        out += std::to_string(depth) + ':' + std::to_string(o.characterId) + '@'
            + std::to_string(static_cast<int>(o.matrix.translateX));
    }
    return out;
}

// Turns each host call into one line of text in the order received, so a test can compare the
// whole sequence at once, including calls that should not have come.
struct Recorder : PlayerHost {
    std::vector<std::string> events;
    // A null sound means the started id has no sound behind it. It is logged as "(missing)" so
    // that a test can tell it from a start that found its sound.
    void startSound(const StartSound& s, const Sound* sound) override
    {
        events.push_back("start " + std::to_string(s.soundId) + (sound ? "" : " (missing)"));
    }
    void soundStreamHead(StreamId id, const SoundStreamHead&) override { events.push_back("head " + std::to_string(id)); }
    void soundStreamBlock(StreamId id, const SoundStreamHead&, const SoundStreamBlock&, std::uint32_t frame) override
    {
        events.push_back("block " + std::to_string(id) + " f" + std::to_string(frame));
    }
    void soundStreamStop(StreamId id) override { events.push_back("stop " + std::to_string(id)); }
};

}

TEST(Timeline, PlaceMoveReplaceRemove)
{
    SwfBuilder b(8);
    b.defineShape(1).defineShape(2);
    // The arguments are depth, character, move flag and x: place(2, 1, false, 10) gives "2:1@10".
    // A character of -1 names none, and leaving out x leaves the matrix alone.
    b.place(1, 1, false, 100).place(2, 1, false, 10).showFrame(); // frame 0
    b.place(1, -1, true, 200).showFrame(); // move keeps the character
    b.place(1, 2, true).showFrame(); // replace keeps the matrix
    b.remove(2).place(3, -1, true, 5).showFrame(); // remove; a move of nothing is ignored
    b.place(1, 1, false, 7).showFrame(); // place on an occupied depth: the new object goes beneath
    b.end();
    auto p = load(b);
    std::vector<std::string> expected { "1:1@100 2:1@10", "1:1@200 2:1@10", "1:2@200 2:1@10", "1:2@200", "1:2@200" };
    // Loading already enters frame 0, so each round checks first and advances afterwards. The
    // advance after the last check has no effect on the result.
    for (std::size_t f = 0; f < expected.size(); ++f) {
        EXPECT_EQ(p->currentFrame(), f);
        EXPECT_EQ(describe(p->displayList()), expected[f]) << "frame " << f;
        // The string for frame 4 equals that of frame 3, so it alone could not tell a placement
        // beneath from one that was dropped. The underneath list makes the difference visible.
        if (f == 4) {
            const auto& under = p->displayList().at(1).underneath;
            ASSERT_EQ(under.size(), 1u);
            EXPECT_EQ(under[0].characterId, 1);
            EXPECT_EQ(under[0].matrix.translateX, 7);
        }
        p->advance();
    }
}

TEST(Timeline, AMoveSwapsOnlyPlainPictures)
{
    // Characters: 1 and 2 shapes, 3 and 4 sprites. A move that names another
    // character swaps a shape for a shape; a sprite is never swapped and a
    // shape never becomes one, though the move itself still applies.
    struct Case {
        int from, to;
        const char* after;
    };
    const Case cases[] = {
        { 1, 2, "1:2@50" },
        { 3, 1, "1:3@50" },
        { 1, 3, "1:1@50" },
        { 3, 4, "1:3@50" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.from) + " -> " + std::to_string(c.to));
        // One empty frame is enough, since only the kind of character matters. Sprites 3 and 4
        // share this body and differ by id alone.
        SwfBuilder inner(8);
        inner.showFrame().end();
        SwfBuilder b(8);
        b.defineShape(1).defineShape(2).defineSprite(3, inner).defineSprite(4, inner);
        b.place(1, c.from, false, 0).showFrame();
        // Every case starts at x 0 and moves to 50, so "@50" proves the move was applied even
        // where the swap was refused: 3 -> 1 ends as "1:3@50".
        b.place(1, c.to, true, 50).showFrame();
        b.end();
        auto p = load(b);
        p->advance();
        EXPECT_EQ(describe(p->displayList()), c.after);
    }
}

TEST(Timeline, InstanceIdsFollowTheObjectNotTheDepth)
{
    SwfBuilder b(8);
    b.defineShape(1).defineShape(2);
    b.place(1, 1, false, 0).showFrame();
    b.place(1, -1, true, 50).showFrame();
    b.place(1, 2, true).showFrame();
    b.end();
    auto p = load(b);
    // Copied before advancing, because the entry at depth 1 is about to change. The depth is the
    // same in all three frames, so only the id can tell a moved object from a new one.
    auto first = p->displayList().at(1).instanceId;
    p->advance();
    EXPECT_EQ(p->displayList().at(1).instanceId, first) << "a move keeps the object";
    p->advance();
    EXPECT_NE(p->displayList().at(1).instanceId, first) << "a replacement is a new object";
}

TEST(Timeline, GotoBackRebuildsFromFrameZeroAndKeepsLastingObjects)
{
    SwfBuilder inner(8);
    inner.showFrame().showFrame().showFrame().end();
    SwfBuilder b(8);
    b.defineShape(1).defineSprite(5, inner);
    // Depth 1 is never touched again, depth 2 is placed at 10 and moved to 20, and depth 3 lives
    // for one frame only. Each frame therefore has its own list, and a wrong rebuild shows.
    b.place(1, 5, false, 0).showFrame(); // a sprite that stays throughout
    b.place(2, 1, false, 10).showFrame();
    b.place(2, -1, true, 20).place(3, 1, false, 30).showFrame();
    b.remove(3).showFrame();
    b.end();
    auto p = load(b);
    p->advance();
    p->advance();
    p->advance();
    ASSERT_EQ(p->currentFrame(), 3u);
    // Ids are taken at the last frame, so the checks after each jump back compare with the objects
    // that were alive before the rebuild.
    auto spriteId = p->displayList().at(1).instanceId;
    auto depth2 = p->displayList().at(2).instanceId;
    std::size_t spriteFrame = p->displayList().at(1).sprite->currentFrame();
    EXPECT_EQ(spriteFrame, 0u) << "3 ticks of a 3-frame sprite wrap to its start";

    // Depth 3 was removed in frame 3 and has to return, while the objects at depths 1 and 2 must
    // be the same ones as before and not fresh copies.
    p->gotoFrame(2);
    EXPECT_EQ(describe(p->displayList()), "1:5@0 2:1@20 3:1@30");
    EXPECT_EQ(p->displayList().at(1).instanceId, spriteId);
    EXPECT_EQ(p->displayList().at(2).instanceId, depth2);
    // Depth 2 is back at 10, its x before the move in frame 2, so a kept object still takes the
    // matrix of the target frame.
    p->gotoFrame(1);
    EXPECT_EQ(describe(p->displayList()), "1:5@0 2:1@10");
    p->gotoFrame(0);
    EXPECT_EQ(describe(p->displayList()), "1:5@0");
    EXPECT_EQ(p->displayList().at(1).instanceId, spriteId) << "placed in frame 0 and never removed";
    // Forward jumps replay the frames in between.
    p->gotoFrame(3);
    EXPECT_EQ(describe(p->displayList()), "1:5@0 2:1@20");
    // Out of range is clamped to the last frame.
    p->gotoFrame(99);
    EXPECT_EQ(p->currentFrame(), 3u);
}

TEST(Timeline, RootLoopsByDefaultOrStopsAtTheEnd)
{
    SwfBuilder b(8);
    // Each frame adds one object, so the number of entries tells which frames' tags are in effect.
    b.defineShape(1).place(1, 1).showFrame().place(2, 1).showFrame().place(3, 1).showFrame().end();
    auto p = load(b);
    EXPECT_EQ(p->frameCount(), 3u);
    EXPECT_TRUE(p->isPlaying());
    p->advance();
    p->advance();
    p->advance();
    EXPECT_EQ(p->currentFrame(), 0u);
    // Wrapping from frame 2 to 0 drops the objects at depths 2 and 3 instead of leaving them from
    // the previous pass.
    EXPECT_EQ(describe(p->displayList()), "1:1@0");

    // Three advances from frame 0 would come round to 0 again when looping. With StopAtEnd they
    // end on frame 2 and the movie no longer counts as playing.
    p->setLooping(Looping::StopAtEnd);
    p->advance();
    p->advance();
    p->advance();
    EXPECT_EQ(p->currentFrame(), 2u);
    EXPECT_FALSE(p->isPlaying());
    p->play();
    p->stop();
    p->advance();
    EXPECT_EQ(p->currentFrame(), 2u) << "a stopped movie stays where it is";
}

TEST(Timeline, NestedSpritesAdvanceTheirOwnFrames)
{
    SwfBuilder leaf(8);
    // The object sits at x 1 in the first frame and x 2 in the second, so its x tells which frame
    // the leaf is on.
    leaf.place(1, 1, false, 1).showFrame().place(1, -1, true, 2).showFrame().end();
    SwfBuilder middle(8);
    middle.place(1, 10).showFrame().showFrame().showFrame().end();
    SwfBuilder b(8);
    b.defineShape(1).defineSprite(10, leaf).defineSprite(20, middle);
    b.place(1, 20).showFrame().end();
    auto p = load(b);
    p->stop(); // the root is stopped; its sprites still play
    // This reference is used across several advances. It relies on the root keeping its object,
    // which holds because the root is stopped on its only frame.
    auto& mid = *p->displayList().at(1).sprite;
    // Looks the leaf up afresh on each call, so every check reads its present state.
    auto leafAt = [&] { return describe(mid.displayList().at(1).sprite->displayList()); };
    EXPECT_EQ(mid.currentFrame(), 0u);
    EXPECT_EQ(leafAt(), "1:1@1");
    p->advance();
    EXPECT_EQ(mid.currentFrame(), 1u);
    EXPECT_EQ(leafAt(), "1:1@2");
    p->advance();
    EXPECT_EQ(mid.currentFrame(), 2u);
    EXPECT_EQ(leafAt(), "1:1@1") << "the 2-frame sprite loops";
    p->advance();
    // The middle sprite wraps after three ticks and the leaf after two, so neither takes its frame
    // from the other.
    EXPECT_EQ(mid.currentFrame(), 0u);
}

TEST(Timeline, SpriteThatPlacesItselfIsBounded)
{
    SwfBuilder inner(8);
    // Character 3 places itself twice in its own frame, so without a limit the nesting would never
    // end and the number of objects would double at every level.
    inner.place(1, 3).place(2, 3).showFrame().end();
    SwfBuilder b(8);
    b.defineSprite(3, inner).place(1, 3).showFrame().end();
    auto p = load(b);
    p->advance();
    // A std::function, because the lambda calls itself and could not name itself through auto. The
    // root list counts as level 0 and each sprite adds one; a list without sprites returns its own
    // level.
    std::function<std::size_t(const DisplayList&, int)> depthOf = [&](const DisplayList& list, int level) {
        std::size_t deepest = level;
        for (const auto& [d, o] : list)
            if (o.sprite)
                deepest = std::max(deepest, depthOf(o.sprite->displayList(), level + 1));
        return deepest;
    };
    // Checks the upper bound only, so a lower nesting limit would pass as well.
    EXPECT_LE(depthOf(p->displayList(), 0), 33u);
}

TEST(Timeline, LabelsAndTheHostSeesSoundsOfEnteredFrames)
{
    SwfBuilder b(8);
    // Defines sound 4, the id started in frame 0. The later start names 99, which is defined
    // nowhere and so reaches the host as missing.
    b.tag(14, BitWriter().u16(4).u8(0x3e).u32(1).raw({ 0, 0 }).take());
    b.tag(18, BitWriter().u8(0x02).u8(0x32).u16(100).take());
    b.tag(15, BitWriter().u16(4).u8(0).take()).tag(19, { 1 }).showFrame();
    b.label("two").tag(19, { 2 }).showFrame();
    b.tag(15, BitWriter().u16(99).u8(0).take()).tag(19, { 3 }).showFrame().end();
    // Declared before the player so that it is destroyed after it.
    Recorder host;
    auto p = load(b, &host);
    // These are there before any advance, because loading enters frame 0: the stream head first,
    // then the started sound, then the block.
    EXPECT_EQ(host.events, (std::vector<std::string> { "head 0", "start 4", "block 0 f0" }));
    host.events.clear();
    p->advance();
    p->advance();
    // Playing on sends the block of each new frame without announcing the head again.
    EXPECT_EQ(host.events, (std::vector<std::string> { "block 0 f1", "start 99 (missing)", "block 0 f2" }));
    host.events.clear();
    EXPECT_TRUE(p->gotoLabel("two"));
    EXPECT_EQ(p->currentFrame(), 1u);
    EXPECT_FALSE(p->gotoLabel("nowhere"));
    // Going back announces the head again but delivers only the block of the frame landed on:
    // "start 4" and the block of frame 0 are not repeated, though frame 0 lies on the way. The
    // unknown label adds nothing.
    EXPECT_EQ(host.events, (std::vector<std::string> { "head 0", "block 0 f1" }));
    host.events.clear();
    p->stop();
    EXPECT_EQ(host.events, (std::vector<std::string> { "stop 0" }));
}

TEST(Timeline, MovieWithoutFramesShowsOneEmptyFrame)
{
    SwfBuilder b(8);
    // No frame is declared or shown, yet the player counts one. That leaves 0 as the only valid
    // index, so both advancing and jumping to 5 end there.
    b.frameCount(0).end();
    auto p = load(b);
    EXPECT_EQ(p->frameCount(), 1u);
    p->advance();
    p->gotoFrame(5);
    EXPECT_EQ(p->currentFrame(), 0u);
    EXPECT_TRUE(p->displayList().empty());
}

TEST(Timeline, ButtonsShowTheirUpState)
{
    BitWriter button;
    // The id 9 is the one placed below. Each record that follows holds its states, character,
    // depth, matrix and colour transform.
    button.u16(9).u8(0).u16(0);
    button.u8(0x01).u16(1).u16(1).translate(20, 0).u8(0); // up: shape 1
    // Uses the same depth as the up record, so it would compete for that place if the states were
    // not told apart.
    button.u8(0x02 | 0x04).u16(1).u16(2).translate(40, 0).u8(0); // over and down only
    // A zero in place of the state flags ends the records.
    button.u8(0);
    SwfBuilder b(8);
    b.defineShape(1).tag(34, button.take()).place(1, 9).showFrame().end();
    auto p = load(b);
    // The button's pictures are in a display list of its own, reached through sprite just as for a
    // nested sprite.
    const auto& object = p->displayList().at(1);
    ASSERT_TRUE(object.sprite);
    EXPECT_EQ(describe(object.sprite->displayList()), "1:1@20");
}
