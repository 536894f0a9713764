// flash.display.Stage: the movie's stage, above the main timeline. Its
// size and frame rate come from the movie's header; keys go to it while
// nothing else has the focus.

#include "Display.h"

#include <velmora/swf/Movie.h>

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
        // A script cannot create a stage of its own: the constructor always throws.
        vm.throwError(ErrorType::ArgumentError, 2012, "Stage$ class cannot be instantiated.");
    }, 0);
    vm.addGetter(cls, "stageWidth", [](Vm& vm, Value, Args) {
        const Movie* m = movieOf(vm);
        // The header measures in twips, 20 to the pixel, so a frame from 0 to 11000 gives 550.
        // Subtracting xMin matters for frames that do not start at 0.
        return Value::number(m ? (m->header.frameSize.xMax - m->header.frameSize.xMin) / 20 : 550);
    }, ignore);
    vm.addGetter(cls, "stageHeight", [](Vm& vm, Value, Args) {
        const Movie* m = movieOf(vm);
        return Value::number(m ? (m->header.frameSize.yMax - m->header.frameSize.yMin) / 20 : 400);
    }, ignore);
    vm.addGetter(cls, "frameRate", [](Vm& vm, Value, Args) {
        const Movie* m = movieOf(vm);
        return Value::number(m ? m->header.frameRate : 24);
    }, ignore);
    vm.addGetter(cls, "focus", [](Vm& vm, Value, Args) { return nodeValue(displayState(vm).focus); },
        [](Vm& vm, Value, Args a) {
            Value v = arg(a, 0);
            // Null or undefined clears the focus. Other values go through asNode before the
            // assignment.
            displayState(vm).focus = v.isNullish() ? nullptr : asNode(vm, v, "focus");
            return Value();
        });
    vm.addGetter(cls, "scaleMode", [](Vm& vm, Value, Args) { return vm.str("showAll"); }, ignore);
    vm.addGetter(cls, "align", [](Vm& vm, Value, Args) { return vm.str(""); }, ignore);
    vm.addGetter(cls, "quality", [](Vm& vm, Value, Args) { return vm.str("HIGH"); }, ignore);
    vm.addGetter(cls, "displayState", [](Vm& vm, Value, Args) { return vm.str("normal"); }, ignore);
    vm.addGetter(cls, "showDefaultContextMenu", [](Vm&, Value, Args) { return Value::boolean(true); }, ignore);
    vm.addGetter(cls, "stageFocusRect", [](Vm&, Value, Args) { return Value::boolean(true); }, ignore);
    vm.addInstanceMethod(cls, "invalidate", ignore, 0);
    (void)self;
}

}
