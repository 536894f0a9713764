// flash.display.Shape: a drawing (its Graphics) and nothing else.

#include "Display.h"

namespace velmora::swf::avm2 {

// Registers the Shape class on top of the display object class; its graphics getter asks
// graphicsOf for the object belonging to the node, and ds.shapeClass keeps the result.
Object* graphicsOf(Vm&, DisplayNode*);

void installShapeClass(Vm& vm)
{
    DisplayState& ds = displayState(vm);
    ClassObject* cls = vm.defineNativeClass("flash.display", "Shape", ds.displayObjectClass, nullptr, nullptr, true);
    ds.shapeClass = cls;
    setInit(vm, cls, [](Vm&, Value, Args) { return Value(); }, 0);
    vm.addGetter(cls, "graphics", [](Vm& vm, Value v, Args) { return Value::object(graphicsOf(vm, asNode(vm, v, "this"))); });
}

}
