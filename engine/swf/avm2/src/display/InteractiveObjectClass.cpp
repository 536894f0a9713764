// flash.display.InteractiveObject: whether the mouse reaches the object.

#include "Display.h"

namespace velmora::swf::avm2 {

namespace {

// Registers the script class InteractiveObject on top of the display object class. Only
// mouseEnabled is backed by state: its getter and setter go through self() to a flag on the
// DisplayNode. The other properties answer fixed values, and their setters accept an assignment
// and drop it. The install call needs ds.displayObjectClass to be set already, and leaves its
// result in ds.interactiveClass.
DisplayNode* self(Vm& vm, const Value& v) { return asNode(vm, v, "this"); }

}

void installInteractiveObjectClass(Vm& vm)
{
    DisplayState& ds = displayState(vm);
    ClassObject* cls = vm.defineNativeClass("flash.display", "InteractiveObject", ds.displayObjectClass, nullptr, nullptr, true);
    ds.interactiveClass = cls;
    setInit(vm, cls, [](Vm&, Value, Args) { return Value(); }, 0);
    vm.addGetter(cls, "mouseEnabled", [](Vm& vm, Value v, Args) { return Value::boolean(self(vm, v)->mouseEnabled); },
        [](Vm& vm, Value v, Args a) { self(vm, v)->mouseEnabled = vm.toBoolean(arg(a, 0)); return Value(); });
    vm.addGetter(cls, "doubleClickEnabled", [](Vm&, Value, Args) { return Value::boolean(false); }, [](Vm&, Value, Args) { return Value(); });
    vm.addGetter(cls, "tabEnabled", [](Vm&, Value, Args) { return Value::boolean(false); }, [](Vm&, Value, Args) { return Value(); });
    // A script that assigns a tabIndex still reads back -1, because the setter stores nothing.
    vm.addGetter(cls, "tabIndex", [](Vm&, Value, Args) { return Value::integer(-1); }, [](Vm&, Value, Args) { return Value(); });
    vm.addGetter(cls, "focusRect", [](Vm&, Value, Args) { return Value::null(); }, [](Vm&, Value, Args) { return Value(); });
    vm.addGetter(cls, "contextMenu", [](Vm&, Value, Args) { return Value::null(); }, [](Vm&, Value, Args) { return Value(); });
}

}
