// flash.display.Stage: the movie's stage, above the main timeline. Its
// size and frame rate come from the movie's header; keys go to it while
// nothing else has the focus.

#include "Display.h"

#include <velmora/swf/Movie.h>

#include <algorithm>
#include <cmath>

namespace velmora::swf::avm2 {

namespace {

// Gives scripts the Stage class, most of whose properties describe the loaded movie or are fixed.
// Size and frame rate are read from the movie's header on each access, with defaults while no
// movie is set. Focus is the one property here that a script can change, and it lives in the
// DisplayState; the other setters go to ignore, which drops the value without an error.
DisplayNode* self(Vm& vm, const Value& v) { return asNode(vm, v, "this"); }

const Movie* movieOf(Vm& vm) { return displayState(vm).stage.movie; }

Value ignore(Vm&, Value, Args) { return Value(); }

}

void installStageClass(Vm& vm)
{
    DisplayState& ds = displayState(vm);
    ClassObject* cls = vm.defineNativeClass("flash.display", "Stage", ds.containerClass, nullptr, nullptr, true);
    ds.stageClass = cls;
    setInit(vm, cls, [](Vm& vm, Value, Args) -> Value {
        vm.throwError(ErrorType::ArgumentError, 2012, "Stage$ class cannot be instantiated.");
    }, 0);
    vm.addGetter(cls, "stageWidth", [](Vm& vm, Value, Args) {
        const Movie* m = movieOf(vm);
        return Value::number(m ? (m->header.frameSize.xMax - m->header.frameSize.xMin) / 20 : 550);
    }, ignore);
    vm.addGetter(cls, "stageHeight", [](Vm& vm, Value, Args) {
        const Movie* m = movieOf(vm);
        return Value::number(m ? (m->header.frameSize.yMax - m->header.frameSize.yMin) / 20 : 400);
    }, ignore);
    vm.addGetter(cls, "frameRate", [](Vm& vm, Value, Args) {
        if (auto rate = displayState(vm).frameRate)
            return Value::number(*rate);
        const Movie* m = movieOf(vm);
        return Value::number(m ? m->header.frameRate : 24);
    }, [](Vm& vm, Value, Args a) {
        // Between 0.01 and 1000 frames a second; not a number stays so.
        double rate = vm.toNumber(arg(a, 0));
        displayState(vm).frameRate = std::isnan(rate) ? rate : std::clamp(rate, 0.01, 1000.0);
        return Value();
    });
    // The background, always opaque.
    vm.addGetter(cls, "color", [](Vm& vm, Value, Args) {
        DisplayState& ds = displayState(vm);
        std::uint32_t rgb = 0xFFFFFF;
        if (ds.stageColor)
            rgb = *ds.stageColor;
        else if (const Movie* m = movieOf(vm))
            rgb = (std::uint32_t(m->backgroundColor.r) << 16) | (std::uint32_t(m->backgroundColor.g) << 8) | m->backgroundColor.b;
        return Value::number(double(0xFF000000u | rgb));
    }, [](Vm& vm, Value, Args a) {
        displayState(vm).stageColor = vm.toUint32(arg(a, 0)) & 0xFFFFFF;
        return Value();
    });
    vm.addGetter(cls, "allowsFullScreen", [](Vm&, Value, Args) { return Value::boolean(true); });
    vm.addGetter(cls, "allowsFullScreenInteractive", [](Vm&, Value, Args) { return Value::boolean(false); });
    vm.addGetter(cls, "browserZoomFactor", [](Vm&, Value, Args) { return Value::integer(1); });
    vm.addGetter(cls, "contentsScaleFactor", [](Vm&, Value, Args) { return Value::integer(1); });
    vm.addGetter(cls, "focus", [](Vm& vm, Value, Args) { return nodeValue(displayState(vm).focus); },
        [](Vm& vm, Value, Args a) {
            Value v = arg(a, 0);
            displayState(vm).focus = v.isNullish() ? nullptr : asNode(vm, v, "focus");
            return Value();
        });
    vm.addGetter(cls, "scaleMode", [](Vm& vm, Value, Args) { return vm.str("showAll"); }, ignore);
    vm.addGetter(cls, "align", [](Vm& vm, Value, Args) { return vm.str(""); }, ignore);
    vm.addGetter(cls, "quality", [](Vm& vm, Value, Args) { return vm.str("HIGH"); }, ignore);
    vm.addGetter(cls, "displayState", [](Vm& vm, Value, Args) { return vm.str("normal"); }, ignore);
    vm.addGetter(cls, "showDefaultContextMenu", [](Vm&, Value, Args) { return Value::boolean(true); }, ignore);
    vm.addGetter(cls, "stageFocusRect", [](Vm& vm, Value, Args) { return Value::boolean(displayState(vm).stageFocusRect); },
        [](Vm& vm, Value, Args a) { displayState(vm).stageFocusRect = vm.toBoolean(arg(a, 0)); return Value(); });
    vm.addInstanceMethod(cls, "invalidate", ignore, 0);
    (void)self;
}

}
