#include "InputMovies.h"

namespace velmora::test {

namespace {

// Also the widest a straight edge can have: its four-bit size field holds the width less 2, here
// 15, the largest value that fits.
constexpr unsigned kEdgeBits = 17; // signed deltas up to 65535 twips

void straight(BitWriter& w, bool vertical, int delta)
{
    // In order: edge record, straight, width less 2, not a general line, then vertical or
    // horizontal, and the one delta in twips.
    w.ub(1, 1).ub(1, 1).ub(kEdgeBits - 2, 4).ub(0, 1).ub(vertical ? 1 : 0, 1).sb(delta, kEdgeBits);
}

void moveTo(BitWriter& w, int x, int y, bool setFill)
{
    // Style change: move to, and fill1 = 1 when asked.
    w.ub(0, 1).ub(0, 1).ub(0, 1).ub(setFill ? 1 : 0, 1).ub(0, 1).ub(1, 1);
    // Moves are absolute within the shape, while edges are relative to the pen.
    w.ub(kEdgeBits, 5).sb(x, kEdgeBits).sb(y, kEdgeBits);
    // The fill index takes a single bit, because shapeHeader declares one fill bit. Without it the
    // fill chosen earlier stays in force.
    if (setFill)
        w.ub(1, 1);
}

void square(BitWriter& w, int x0, int y0, int x1, int y1, bool setFill)
{
    // Runs clockwise on screen, y pointing down, and returns to its start. Fill 1 lies to the
    // right of an edge's direction, so the inside is what gets filled.
    moveTo(w, x0, y0, setFill);
    straight(w, false, x1 - x0);
    straight(w, true, y1 - y0);
    straight(w, false, x0 - x1);
    straight(w, true, y0 - y1);
}

BitWriter& shapeHeader(BitWriter& w, std::uint16_t id, int x0, int y0, int x1, int y1, Rgb c)
{
    // The bounds are written as both x values, then both y values, unlike the corner order of the
    // parameters.
    w.u16(id).rect(x0 * 20, x1 * 20, y0 * 20, y1 * 20);
    w.u8(1).u8(0x00).raw({ c.r, c.g, c.b });
    w.u8(0);
    // One bit for fill indexes and none for lines, as there is one fill and no line style. The
    // edge records must keep to these widths.
    w.ub(1, 4).ub(0, 4);
    return w;
}

}

std::vector<std::uint8_t> rectShape(std::uint16_t id, int x0, int y0, int x1, int y1, Rgb c)
{
    BitWriter w;
    shapeHeader(w, id, x0, y0, x1, y1, c);
    square(w, x0 * 20, y0 * 20, x1 * 20, y1 * 20, true);
    // Six zero bits end the shape.
    w.ub(0, 6);
    return w.take();
}

std::vector<std::uint8_t> frameShape(std::uint16_t id, int x0, int y0, int x1, int y1, int border, Rgb c)
{
    BitWriter w;
    shapeHeader(w, id, x0, y0, x1, y1, c);
    square(w, x0 * 20, y0 * 20, x1 * 20, y1 * 20, true);
    // The fill from the outer square still applies, so both outlines belong to one fill, and a
    // point within the inner square is enclosed twice: a hole. The border must be less than half
    // of each side, or the inner square turns inside out.
    square(w, (x0 + border) * 20, (y0 + border) * 20, (x1 - border) * 20, (y1 - border) * 20, false);
    w.ub(0, 6);
    return w.take();
}

std::vector<std::uint8_t> button2(
    std::uint16_t id, const std::vector<ButtonPart>& parts, const std::vector<ButtonAction>& actions, bool trackAsMenu)
{
    // Written apart first, because the action offset comes before the records and depends on their
    // size.
    BitWriter records;
    for (const auto& part : parts) {
        records.u8(part.states).u16(part.characterId).u16(part.depth);
        records.translate(0, 0);
        records.ub(0, 1).ub(0, 1).ub(1, 4); // CXFORMWITHALPHA without terms
        records.align();
    }
    // A zero states byte ends the list, so no part may have states 0.
    records.u8(0);
    auto recordBytes = records.take();
    BitWriter w;
    w.u16(id).u8(trackAsMenu ? 1 : 0);
    // Counted from the offset field itself, hence the 2: records of 20 bytes give 22. Zero means
    // there are no actions.
    w.u16(actions.empty() ? 0 : static_cast<std::uint16_t>(2 + recordBytes.size()));
    w.raw(recordBytes);
    for (std::size_t i = 0; i < actions.size(); ++i) {
        bool last = i + 1 == actions.size();
        // The distance to the next action: 2 bytes for this field, 2 for the conditions, then the
        // code. Zero marks the last one.
        w.u16(last ? 0 : static_cast<std::uint16_t>(4 + actions[i].code.size()));
        w.u16(actions[i].conditions);
        w.raw(actions[i].code);
    }
    return w.take();
}

std::vector<std::uint8_t> placeAt(std::uint16_t depth, std::uint16_t characterId, int x, int y, const std::string& name,
    const std::vector<ClipAction>& actions)
{
    // Character id and matrix are always there; 0x20 adds a name and 0x80 clip actions. The fields
    // below must follow in this order, as the reader relies on the flags alone.
    std::uint8_t flags = 0x02 | 0x04 | (!name.empty() ? 0x20 : 0) | (!actions.empty() ? 0x80 : 0);
    BitWriter w;
    w.u8(flags).u16(depth).u16(characterId).translate(x * 20, y * 20);
    if (!name.empty())
        w.string(name);
    if (!actions.empty()) {
        // The list opens with the union of the events of every handler. Event masks are 32 bits
        // wide here, as in SWF 6 and later.
        std::uint32_t all = 0;
        for (const auto& a : actions)
            all |= a.events;
        w.u16(0).u32(all);
        for (const auto& a : actions) {
            bool key = a.events & 0x20000;
            // A key press handler has a key code before its code, and the size counts that byte:
            // 10 bytes of code give 11.
            w.u32(a.events).u32(static_cast<std::uint32_t>(a.code.size() + (key ? 1 : 0)));
            if (key)
                w.u8(a.keyCode);
            w.raw(a.code);
        }
        // An empty event mask ends the list of handlers.
        w.u32(0);
    }
    return w.take();
}

std::vector<std::uint8_t> code(const std::function<void(ActionAssembler&)>& build)
{
    ActionAssembler a;
    build(a);
    a.end();
    return a.take();
}

void setVisible(ActionAssembler& a, const std::string& target, bool visible)
{
    // Property 7 is _visible; 0x23 takes value, property and target off the stack.
    a.push(target).push(7.0).pushBool(visible).op(0x23);
}

std::vector<std::uint8_t> demoMovie()
{
    using namespace demo;
    SwfBuilder m(6);
    m.tag(9, { 0xf0, 0xf0, 0xf0 }); // light grey background
    // Button A: grey up, yellow over, blue down, its rectangle as hit area.
    m.tag(2, rectShape(1, buttonLeft, buttonTop, buttonRight, buttonBottom, { 150, 150, 150 }));
    m.tag(2, rectShape(2, buttonLeft, buttonTop, buttonRight, buttonBottom, { 250, 220, 0 }));
    m.tag(2, rectShape(3, buttonLeft, buttonTop, buttonRight, buttonBottom, { 0, 60, 220 }));
    // Part states are bits: 1 up, 2 over, 4 down, 8 hit area. In the conditions, the top seven
    // bits hold a key code, so 'k', 107, becomes 0xD600.
    m.tag(34, button2(10, { { 1, 1, 1 }, { 2, 2, 1 }, { 4, 3, 1 }, { 8, 1, 2 } },
        {
            { 0x0001, code([](ActionAssembler& a) { a.trace("A rollOver"); }) },
            { 0x0002, code([](ActionAssembler& a) { a.trace("A rollOut"); }) },
            { 0x0004, code([](ActionAssembler& a) { a.trace("A press"); }) },
            { 0x0008, code([](ActionAssembler& a) { a.trace("A release"); setVisible(a, "release", true); }) },
            { 0x0010, code([](ActionAssembler& a) { a.trace("A dragOut"); }) },
            { 0x0020, code([](ActionAssembler& a) { a.trace("A dragOver"); }) },
            { 0x0040, code([](ActionAssembler& a) { a.trace("A releaseOutside"); }) },
            { static_cast<std::uint16_t>('k' << 9), code([](ActionAssembler& a) { a.trace("A keyPress k"); setVisible(a, "keypress", true); }) },
            { static_cast<std::uint16_t>(13 << 9), code([](ActionAssembler& a) { a.trace("A keyPress Enter"); }) },
        }));
    // Button B: green, lighter when over.
    m.tag(2, rectShape(4, secondLeft, secondTop, secondRight, secondBottom, { 0, 150, 60 }));
    m.tag(2, rectShape(5, secondLeft, secondTop, secondRight, secondBottom, { 120, 230, 140 }));
    m.tag(34, button2(11, { { 1 | 8, 4, 1 }, { 2 | 4, 5, 1 } },
        { { 0x0008, code([](ActionAssembler& a) { a.trace("B release"); }) } }));
    // The draggable square: a sprite whose press starts a drag.
    m.tag(2, rectShape(6, 0, 0, dragSize, dragSize, { 200, 0, 160 }));
    SwfBuilder dragInner(6);
    dragInner.tag(26, placeAt(1, 6, 0, 0, "")).showFrame().end();
    m.defineSprite(12, dragInner);
    // Markers: small squares along the bottom, hidden until their event.
    const Rgb markerColours[] = { { 0, 170, 0 }, { 0, 90, 255 }, { 230, 120, 0 } };
    for (int i = 0; i < 3; ++i) {
        std::uint16_t shapeId = static_cast<std::uint16_t>(20 + i);
        m.tag(2, rectShape(shapeId, 0, 0, 60, 60, markerColours[i]));
        SwfBuilder inner(6);
        inner.tag(26, placeAt(1, shapeId, 0, 0, "")).showFrame().end();
        m.defineSprite(static_cast<std::uint16_t>(30 + i), inner);
    }
    m.tag(26, placeAt(1, 10, 0, 0, "buttonA"));
    m.tag(26, placeAt(2, 11, 0, 0, "buttonB"));
    // 0x400 is press; 0x800 and 0x1000 are release and release outside. Both end the drag, so it
    // stops even if the mouse has left the square.
    m.tag(26, placeAt(3, 12, dragLeft, dragTop, "drag",
        {
            { 0x400, code([](ActionAssembler& a) { a.trace("drag press").push(0.0).pushBool(false).push("").op(0x27); }) },
            { 0x800 | 0x1000, code([](ActionAssembler& a) { a.op(0x28).trace("drag release"); }) },
        }));
    const char* markerNames[] = { "release", "keypress", "listener" };
    // Depths 10 to 12, with the 60 pixel squares at x 300, 380 and 460.
    for (int i = 0; i < 3; ++i)
        m.tag(26, placeAt(static_cast<std::uint16_t>(10 + i), static_cast<std::uint16_t>(30 + i), 300 + 80 * i, 320, markerNames[i]));
    // Frame 1: stop, hide the markers, listen to keys.
    auto listenerBody = code([](ActionAssembler& a) {
        a.push("key ").push(0.0).push("Key").op(0x1C).push("getCode").op(0x52).op(0x47).trace();
        setVisible(a, "_root.listener", true);
    });
    listenerBody.pop_back(); // a function body has no End action
    m.tag(12, code([&](ActionAssembler& a) {
        // Stopping here keeps the movie on frame 1, so the band and the "frame 2" line appear only
        // if something moves it on.
        a.op(0x07);
        for (const char* name : markerNames)
            setVisible(a, name, false);
        a.push("keyWatcher").push(0.0).op(0x43).op(0x3C); // var keyWatcher = {}
        a.push("keyWatcher").op(0x1C).push("onKeyDown").function("", {}, listenerBody).op(0x4F);
        a.push("keyWatcher").op(0x1C).push(1.0).push("Key").op(0x1C).push("addListener").op(0x52).op(0x17);
        a.trace("frame 1");
    }));
    m.showFrame();
    m.tag(2, rectShape(40, 0, 150, 550, 250, { 220, 0, 0 }));
    m.tag(26, placeAt(20, 40, 0, 0, "band"));
    m.tag(12, code([](ActionAssembler& a) { a.trace("frame 2"); }));
    m.showFrame();
    m.end();
    return m.fws();
}

std::vector<std::uint8_t> dragMovie()
{
    using namespace drag;
    SwfBuilder m(6);
    m.tag(9, { 0xf0, 0xf0, 0xf0 });
    // The allowed area, outlined; the drop zone; the knob, centred on its
    // origin so that a locked-centre drag puts its middle under the mouse.
    m.tag(2, frameShape(1, boundsLeft, boundsTop, boundsRight, boundsBottom, 2, { 120, 120, 120 }));
    m.tag(2, rectShape(2, 0, 0, dropSize, dropSize, { 0, 170, 60 }));
    m.tag(2, rectShape(3, -knobSize / 2, -knobSize / 2, knobSize / 2, knobSize / 2, { 200, 0, 160 }));
    // Shapes 2 and 3 become sprites 12 and 13, since clip handlers and drop targets need movie
    // clips.
    for (std::uint16_t id : { 2, 3 }) {
        SwfBuilder inner(6);
        inner.tag(26, placeAt(1, id, 0, 0, "")).showFrame().end();
        m.defineSprite(static_cast<std::uint16_t>(10 + id), inner);
    }
    // A read-only field showing the variable `dropinfo`.
    BitWriter field;
    // 0x80 means initial text follows and 0x08 read-only; in the second byte, 0x08 draws a border
    // and 0x10 stops selection. The box is 300 by 25 pixels.
    field.u16(20).rect(0, 6000, 0, 500).u8(0x80 | 0x08).u8(0x08 | 0x10).string("dropinfo").string("");
    m.tag(37, field.take());
    m.tag(26, placeAt(1, 1, 0, 0, ""));
    m.tag(26, placeAt(2, 12, dropLeft, dropTop, "drop"));
    m.tag(26, placeAt(3, 20, 20, 360, "info"));
    // Press: startDrag("", true, bounds); release: stopDrag, then show
    // where it was dropped.
    m.tag(26, placeAt(4, 13, knobX, knobY, "knob",
        {
            { 0x400, code([](ActionAssembler& a) {
                 // The bounds go first, then the flag saying they are there, then the lock to the
                 // centre and the target, since 0x27 takes them off in reverse.
                 a.push(double(boundsLeft)).push(double(boundsTop)).push(double(boundsRight)).push(double(boundsBottom));
                 a.pushBool(true).pushBool(true).push("").op(0x27).trace("knob press");
             }) },
            { 0x800 | 0x1000, code([](ActionAssembler& a) {
                 a.op(0x28);
                 // Property 14 is _droptarget. The path "/:" puts the variable on the root
                 // timeline, where the field reads it; a plain name would set it on the knob.
                 a.push("/:dropinfo").push("dropped on: ").push("").push(14.0).op(0x22).op(0x47).op(0x1D);
                 a.push("dropped on: ").push("").push(14.0).op(0x22).op(0x47).trace();
             }) },
        }));
    m.tag(12, code([](ActionAssembler& a) { a.op(0x07).push("dropinfo").push("drag the square").op(0x1D); }));
    m.showFrame().end();
    return m.fws();
}

std::vector<std::uint8_t> typingMovie()
{
    using namespace typing;
    SwfBuilder m(6);
    m.tag(9, { 0xf0, 0xf0, 0xf0 });
    // DefineEditText: HasText, (not read-only), bordered; then read-only,
    // bordered and not selectable; both on the variable `typed`.
    BitWriter input;
    input.u16(1).rect(0, (fieldRight - fieldLeft) * 20, 0, (fieldBottom - fieldTop) * 20).u8(0x80).u8(0x08);
    input.string("typed").string("");
    m.tag(37, input.take());
    BitWriter mirror;
    mirror.u16(2).rect(0, (fieldRight - fieldLeft) * 20, 0, (fieldBottom - fieldTop) * 20).u8(0x80 | 0x08).u8(0x08 | 0x10);
    mirror.string("typed").string("");
    m.tag(37, mirror.take());
    m.tag(26, placeAt(1, 1, fieldLeft, fieldTop, "entry"));
    m.tag(26, placeAt(2, 2, fieldLeft, fieldBottom + 40, "mirror"));
    m.tag(12, code([](ActionAssembler& a) { a.op(0x07); }));
    m.showFrame().end();
    return m.fws();
}

std::vector<std::uint8_t> movingMovie()
{
    SwfBuilder m(6);
    m.tag(2, rectShape(1, 0, 0, 50, 50, { 0, 120, 200 }));
    m.tag(26, placeAt(1, 1, 0, 175, ""));
    m.showFrame();
    for (int i = 1; i < 48; ++i) {
        BitWriter w;
        // 0x01 moves what is already at depth 1, so no character id is written. Each matrix gives
        // the whole position rather than a step: the last of the 48 frames, with i at 47, has x at
        // 470 pixels.
        w.u8(0x01 | 0x04).u16(1).translate(i * 10 * 20, 175 * 20);
        m.tag(26, w.take()).showFrame();
    }
    m.end();
    return m.fws();
}

std::vector<std::uint8_t> clickCounterMovie()
{
    SwfBuilder m(6);
    m.tag(9, { 0xf0, 0xf0, 0xf0 });
    m.tag(2, rectShape(1, 0, 0, 6, 6, { 0, 0, 255 }));
    std::uint16_t below = 1;
    for (std::uint16_t level = 0; level < 12; ++level) {
        SwfBuilder inner(6);
        inner.tag(26, placeAt(1, below, 0, 0, "")).tag(26, placeAt(2, below, 1 << (level / 2), level % 2 ? 4 : 0, ""));
        inner.showFrame().end();
        below = static_cast<std::uint16_t>(100 + level);
        m.defineSprite(below, inner);
    }
    m.tag(2, rectShape(2, 300, 100, 500, 200, { 150, 150, 150 }));
    m.tag(2, rectShape(3, 300, 100, 500, 200, { 0, 60, 220 }));
    m.tag(34, button2(10, { { 1 | 2 | 8, 2, 1 }, { 4, 3, 1 } },
        { { 0x0008, code([](ActionAssembler& a) {
              a.push("clicks").push("clicks").op(0x1C).push(1.0).op(0x47).op(0x1D);
              a.push("clicks").op(0x1C).push(20.0).op(0x49).op(0x12).branchIf("done");
              setVisible(a, "marker", true);
              a.label("done");
          }) } }));
    m.tag(2, rectShape(4, 0, 0, 40, 40, { 0, 170, 0 }));
    SwfBuilder marker(6);
    marker.tag(26, placeAt(1, 4, 0, 0, "")).showFrame().end();
    m.defineSprite(20, marker);
    m.tag(26, placeAt(1, below, 0, 0, "heavy"));
    m.tag(26, placeAt(2, 10, 0, 0, "button"));
    m.tag(26, placeAt(3, 20, 300, 300, "marker"));
    m.tag(12, code([](ActionAssembler& a) {
        a.op(0x07).push("clicks").push(0.0).op(0x1D);
        setVisible(a, "marker", false);
    }));
    m.showFrame().end();
    return m.fws();
}

}
