// Stage: the stage's size, how the movie fits the window (scaleMode and
// align), displayState, and listeners told of onResize and onFullScreen.

#include "Internal.h"

#include <cctype>

namespace velmora::swf::script {

namespace {

using Args = ValueList;

// Slots: scaleMode, align, displayState, showMenu.
enum : std::size_t { SlotScaleMode, SlotAlign, SlotDisplayState, SlotShowMenu, SlotCount };

// The stage is recognised by its number of internal slots, so the list built in installStage must
// hold exactly SlotCount values. If a slot is added to the enum and not to that list, the getters
// give undefined and the setters do nothing.
Object* stageOf(Object* self) { return self && self->internals.size() == SlotCount ? self : nullptr; }

std::string lower(std::string s)
{
    // The cast to unsigned char is needed because std::tolower is undefined for negative values,
    // which a plain char can hold for non-ASCII bytes.
    for (auto& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Width and height are read from the host at each access and not kept in a slot, so they follow
// the window's size.
Value getWidth(Interpreter& in, Object*, Args&) { return in.host().stage().width; }
Value getHeight(Interpreter& in, Object*, Args&) { return in.host().stage().height; }

Value getScaleMode(Interpreter&, Object* self, Args&) { return stageOf(self) ? self->internals[SlotScaleMode] : Value(); }

Value setScaleMode(Interpreter& in, Object* self, Args& args)
{
    if (!stageOf(self))
        return Value();
    std::string mode = lower(in.toString(argAt(args, 0)));
    // The comparison ignores case but the stored value is the spelling from this table: "NOSCALE"
    // is read back as "noScale". Text that matches nothing resets the mode to "showAll"; it does
    // not keep the previous one.
    const char* known[] = { "exactFit", "noBorder", "noScale", "showAll" };
    std::string chosen = "showAll";
    for (const char* k : known)
        if (mode == lower(k))
            chosen = k;
    self->internals[SlotScaleMode] = chosen;
    return Value();
}

Value getAlign(Interpreter&, Object* self, Args&) { return stageOf(self) ? self->internals[SlotAlign] : Value(); }

// Any of the letters L, T, R, B in the text, in that order, once each.
Value setAlign(Interpreter& in, Object* self, Args& args)
{
    if (!stageOf(self))
        return Value();
    std::string text = lower(in.toString(argAt(args, 0)));
    std::string align;
    // The loop's order decides the order of the result, so "rt" is stored as "TR". Letters are
    // looked for anywhere in the text, so the word "bottom" gives "TB". Text with none of the four
    // letters stores the empty string.
    for (char c : { 'l', 't', 'r', 'b' })
        if (text.find(c) != std::string::npos)
            align.push_back(static_cast<char>(std::toupper(c)));
    self->internals[SlotAlign] = align;
    return Value();
}

Value getDisplayState(Interpreter&, Object* self, Args&) { return stageOf(self) ? self->internals[SlotDisplayState] : Value(); }

// displayState = "fullScreen" / "normal" (any case): the host is asked, and
// the listeners hear onFullScreen when the state changes.
Value setDisplayState(Interpreter& in, Object* self, Args& args)
{
    if (!stageOf(self))
        return Value();
    std::string state = lower(in.toString(argAt(args, 0)));
    bool full;
    if (state == "fullscreen")
        full = true;
    else if (state == "normal")
        full = false;
    else
        return Value();
    // Setting the state the stage already has ends here, so the host is not asked again and
    // listeners get no second onFullScreen.
    bool was = self->internals[SlotDisplayState].asString() == "fullScreen";
    if (was == full)
        return Value();
    // The slot is written before the host and the listeners are called, so a listener that reads
    // displayState sees the new state, and one that sets it again to the same value stops at the
    // check above.
    self->internals[SlotDisplayState] = full ? "fullScreen" : "normal";
    in.host().fsCommand("fullscreen", full ? "true" : "false");
    callMethod(in, self, "broadcastMessage", { Value("onFullScreen"), Value(full) });
    return Value();
}

Value getShowMenu(Interpreter&, Object* self, Args&) { return stageOf(self) ? self->internals[SlotShowMenu] : Value(); }

Value setShowMenu(Interpreter& in, Object* self, Args& args)
{
    if (stageOf(self))
        self->internals[SlotShowMenu] = in.toBoolean(argAt(args, 0));
    return Value();
}

}

void installStage(Interpreter& in)
{
    Object* stage = in.newObject();
    in.global()->define("Stage", stage, DontEnum);
    // The order must match the slot enum: scaleMode, align, displayState, showMenu. The
    // displayState slot is filled for older movies too, since stageOf counts on the full number of
    // slots.
    stage->internals = { Value("showAll"), Value(""), Value("normal"), Value(true) };
    // setDisplayState calls broadcastMessage on this object, so it must be made a broadcaster
    // here.
    makeBroadcaster(in, stage);
    auto property = [&](const char* name, NativeFunction g, NativeFunction s) {
        Property& p = stage->define(name, Value(), DontEnum | DontDelete);
        p.getter = in.newFunction(g);
        // A null setter marks the property as read-only, as width and height are.
        p.setter = s ? in.newFunction(s) : nullptr;
    };
    property("width", getWidth, nullptr);
    property("height", getHeight, nullptr);
    property("scaleMode", getScaleMode, setScaleMode);
    property("align", getAlign, setAlign);
    property("showMenu", getShowMenu, setShowMenu);
    if (in.version() >= 7)
        property("displayState", getDisplayState, setDisplayState);
}

}
