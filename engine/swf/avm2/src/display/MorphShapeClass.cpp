// flash.display.MorphShape: a shape tween that a timeline placed; scripts
// can only move it about as a display object.

#include "Display.h"

namespace velmora::swf::avm2 {

void installMorphShapeClass(Vm& vm)
{
    DisplayState& ds = displayState(vm);
    ClassObject* cls = vm.defineNativeClass("flash.display", "MorphShape", ds.displayObjectClass, nullptr, nullptr, true);
    ds.morphShapeClass = cls;
    setInit(vm, cls, [](Vm& vm, Value, Args) -> Value {
        vm.throwError(ErrorType::ArgumentError, 2012, "MorphShape$ class cannot be instantiated.");
    }, 0);
}

}
