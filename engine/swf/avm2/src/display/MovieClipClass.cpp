// flash.display.MovieClip: a sprite with a timeline: play, stop, goto by
// number or label, and scripts attached to frames (addFrameScript).

#include "Display.h"

#include <algorithm>
#include <cmath>

namespace velmora::swf::avm2 {

namespace {

// Gives scripts control of a clip's timeline: playing, stopping, jumping and attaching scripts to
// frames. Scripts count frames from 1 while the native timeline counts from 0, and the conversion
// happens in frameArg and in the currentFrame getter. The goto methods, nextFrame and prevFrame
// all end in gotoFrame, which sets the play state, moves and runs the frame's script. A node
// without a timeline reports one frame and ignores these movements.
DisplayNode* self(Vm& vm, const Value& v) { return asNode(vm, v, "this"); }

// A frame by number (1-based) or label; nullopt when neither names one.
std::optional<std::size_t> frameArg(Vm& vm, DisplayNode* n, const Value& v)
{
    if (!n->timeline)
        return std::nullopt;
    // Labels are tried before numbers, so a frame labelled "7" wins over frame 7. When several
    // frames carry the same label, the earliest is taken.
    if (v.isString()) {
        std::string label = vm.toStdString(v);
        const auto& frames = n->timeline->timeline().frames;
        for (std::size_t i = 0; i < frames.size(); ++i)
            for (const auto& l : frames[i].labels)
                if (l == label)
                    return i;
        double d = vm.toNumber(v);
        // A string that is neither a label nor a number is an error for the script, unlike a
        // non-finite number, which makes the goto do nothing.
        if (std::isnan(d))
            vm.throwError(ErrorType::ArgumentError, 2109, "Frame label " + label + " not found in scene " + label + ".");
        return std::size_t(std::max(0.0, d - 1));
    }
    double d = vm.toNumber(v);
    if (!std::isfinite(d))
        return std::nullopt;
    // With 10 frames, 3.7 floors to 3 and gives index 2, 0 is raised to index 0 and 99 is lowered
    // to index 9. The clamp needs at least one frame, or its upper bound would fall below the
    // lower one.
    return std::size_t(std::clamp(std::floor(d) - 1, 0.0, double(n->timeline->frameCount() - 1)));
}

void gotoFrame(Vm& vm, DisplayNode* n, const Value& frame, bool play)
{
    auto target = frameArg(vm, n, frame);
    if (!target)
        return;
    // A clip that jumps within its own frame script goes when the script
    // ends (a later jump replaces this one).
    if (n->runningOwnScript > 0) {
        n->pendingGoto = DisplayNode::PendingGoto { *target, play };
        return;
    }
    runGoto(vm, n, *target, play, GotoTiming::Now);
}

Value addFrameScript(Vm& vm, Value v, Args args)
{
    DisplayNode* n = self(vm, v);
    for (std::size_t i = 0; i + 1 < args.size(); i += 2) {
        double frame = vm.toNumber(args[i]);
        if (!(frame >= 0) || frame > 1e6)
            continue;
        auto at = std::uint32_t(frame);
        std::erase_if(n->frameScripts, [&](const auto& p) { return p.first == at; });
        if (!args[i + 1].isNullish())
            n->frameScripts.emplace_back(at, args[i + 1]);
    }
    auto& clips = displayState(vm).scriptedClips;
    if (!n->frameScripts.empty() && std::find(clips.begin(), clips.end(), n) == clips.end())
        clips.push_back(n);
    if (!n->frameScripts.empty())
        queueFrameScripts(vm, n);
    return Value();
}

std::string currentLabel(DisplayNode* n, bool exact)
{
    if (!n->timeline)
        return {};
    const auto& frames = n->timeline->timeline().frames;
    std::size_t current = n->timeline->currentFrame();
    // Walks back from the current frame to the first. At index 4 of 10 frames, i starts at 5 and
    // the test lowers it to 4 before the body runs; testing before decrementing ends the loop at 0
    // although i is unsigned. The min keeps the start inside the frame list.
    for (std::size_t i = std::min(current + 1, frames.size()); i-- > 0;) {
        if (!frames[i].labels.empty())
            return frames[i].labels.front();
        // With exact set, only the current frame counts; otherwise the nearest earlier label
        // applies.
        if (exact)
            break;
    }
    return {};
}

}

void installMovieClipClass(Vm& vm)
{
    DisplayState& ds = displayState(vm);
    ClassObject* cls = vm.defineNativeClass("flash.display", "MovieClip", ds.spriteClass, nullptr, nullptr, false);
    ds.movieClipClass = cls;
    setInit(vm, cls, constructContainer, 0);
    vm.addGetter(cls, "currentFrame", [](Vm& vm, Value v, Args) {
        DisplayNode* n = self(vm, v);
        // A clip of no frames (an empty symbol) is on none.
        if (n->timeline && n->timeline->timeline().frames.empty())
            return Value::integer(0);
        if (!n->timeline)
            return Value::integer(1);
        std::size_t frame = displayState(vm).announcingMove ? n->frameBeforeMove : n->timeline->currentFrame();
        return Value::integer(std::int32_t(frame + 1));
    });
    vm.addGetter(cls, "totalFrames", [](Vm& vm, Value v, Args) {
        DisplayNode* n = self(vm, v);
        return Value::integer(n->timeline ? std::int32_t(n->timeline->frameCount()) : 1);
    });
    vm.addGetter(cls, "framesLoaded", [](Vm& vm, Value v, Args) {
        DisplayNode* n = self(vm, v);
        return Value::integer(n->timeline ? std::int32_t(n->timeline->frameCount()) : 1);
    });
    vm.addGetter(cls, "isPlaying", [](Vm& vm, Value v, Args) {
        DisplayNode* n = self(vm, v);
        return Value::boolean(n->timeline && n->timeline->isPlaying() && n->timeline->frameCount() > 1);
    });
    vm.addGetter(cls, "currentLabel", [](Vm& vm, Value v, Args) {
        std::string l = currentLabel(self(vm, v), false);
        return l.empty() ? Value::null() : Value::string(vm.newString(l));
    });
    vm.addGetter(cls, "currentFrameLabel", [](Vm& vm, Value v, Args) {
        std::string l = currentLabel(self(vm, v), true);
        return l.empty() ? Value::null() : Value::string(vm.newString(l));
    });
    vm.addGetter(cls, "enabled", [](Vm&, Value, Args) { return Value::boolean(true); }, [](Vm&, Value, Args) { return Value(); });
    vm.addInstanceMethod(cls, "play", [](Vm& vm, Value v, Args) {
        if (DisplayNode* n = self(vm, v); n->timeline)
            n->timeline->play();
        return Value();
    }, 0);
    vm.addInstanceMethod(cls, "stop", [](Vm& vm, Value v, Args) {
        if (DisplayNode* n = self(vm, v); n->timeline)
            n->timeline->stop();
        return Value();
    }, 0);
    vm.addInstanceMethod(cls, "gotoAndStop", [](Vm& vm, Value v, Args a) { gotoFrame(vm, self(vm, v), arg(a, 0), false); return Value(); }, 2);
    vm.addInstanceMethod(cls, "gotoAndPlay", [](Vm& vm, Value v, Args a) { gotoFrame(vm, self(vm, v), arg(a, 0), true); return Value(); }, 2);
    vm.addInstanceMethod(cls, "nextFrame", [](Vm& vm, Value v, Args) {
        DisplayNode* n = self(vm, v);
        if (n->timeline)
            gotoFrame(vm, n, Value::number(double(n->timeline->currentFrame() + 2)), false);
        return Value();
    }, 0);
    vm.addInstanceMethod(cls, "prevFrame", [](Vm& vm, Value v, Args) {
        DisplayNode* n = self(vm, v);
        if (n->timeline)
            gotoFrame(vm, n, Value::number(double(n->timeline->currentFrame())), false);
        return Value();
    }, 0);
    vm.addInstanceMethod(cls, "addFrameScript", addFrameScript, 2);
}

}
