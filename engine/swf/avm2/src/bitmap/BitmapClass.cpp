// flash.display.Bitmap: a display object that shows a BitmapData, with its
// pixel snapping ("never", "always" or "auto") and smoothing.

#include "BitmapDataObject.h"

#include "../display/Display.h"

namespace velmora::swf::avm2 {

namespace {

DisplayNode* self(Vm& vm, const Value& v) { return asNode(vm, v, "this"); }

Value setBitmapData(Vm& vm, DisplayNode* n, const Value& v)
{
    if (v.isNullish())
        n->bitmapData = nullptr;
    else
        n->bitmapData = asBitmapData(vm, v, "bitmapData");
    return Value();
}

Value setSnapping(Vm& vm, DisplayNode* n, const Value& v)
{
    std::string mode = v.isNullish() ? "auto" : vm.toStdString(v);
    if (mode != "never" && mode != "always" && mode != "auto")
        vm.throwError(ErrorType::ArgumentError, 2008, "Parameter pixelSnapping must be one of the accepted values.");
    n->pixelSnapping = vm.intern(mode);
    return Value();
}

// Bitmap(bitmapData = null, pixelSnapping = "auto", smoothing = false)
Value init(Vm& vm, Value v, Args args)
{
    DisplayNode* n = self(vm, v);
    setBitmapData(vm, n, arg(args, 0));
    setSnapping(vm, n, args.size() > 1 ? args[1] : Value::null());
    n->smoothing = vm.toBoolean(arg(args, 2));
    return Value();
}

}

void installBitmapClass(Vm& vm)
{
    DisplayState& ds = displayState(vm);
    ClassObject* cls = vm.defineNativeClass("flash.display", "Bitmap", ds.displayObjectClass, nullptr, nullptr, true);
    setInit(vm, cls, init, 3);
    vm.addGetter(cls, "bitmapData", [](Vm& vm, Value v, Args) {
        DisplayNode* n = self(vm, v);
        return n->bitmapData ? Value::object(n->bitmapData) : Value::null();
    }, [](Vm& vm, Value v, Args a) { return setBitmapData(vm, self(vm, v), arg(a, 0)); });
    vm.addGetter(cls, "pixelSnapping", [](Vm& vm, Value v, Args) {
        DisplayNode* n = self(vm, v);
        return n->pixelSnapping ? Value::string(n->pixelSnapping) : vm.str("auto");
    }, [](Vm& vm, Value v, Args a) { return setSnapping(vm, self(vm, v), arg(a, 0)); });
    vm.addGetter(cls, "smoothing", [](Vm& vm, Value v, Args) { return Value::boolean(self(vm, v)->smoothing); },
        [](Vm& vm, Value v, Args a) { self(vm, v)->smoothing = vm.toBoolean(arg(a, 0)); return Value(); });
}

}
