// flash.display.Bitmap: a display object that shows a BitmapData, with its
// pixel snapping ("never", "always" or "auto") and smoothing.

#include "BitmapDataObject.h"

#include "../display/Display.h"

#include <string_view>

namespace velmora::swf::avm2 {

namespace {

DisplayNode* self(Vm& vm, const Value& v) { return asNode(vm, v, "this"); }

// What the renderer reads: the entry shares the BitmapData's pixels.
void show(DisplayNode* n)
{
    DisplayObject* entry = n->entry();
    if (!entry)
        return;
    auto* data = static_cast<BitmapDataObject*>(n->bitmapData);
    entry->bitmap.pixels = data ? data->shared : nullptr;
    entry->bitmap.smoothing = n->smoothing ? BitmapSmoothing::Smoothed : BitmapSmoothing::NotSmoothed;
    std::string_view mode = n->pixelSnapping ? std::string_view(n->pixelSnapping->utf8) : "auto";
    entry->bitmap.snapping = mode == "never" ? PixelSnapping::Never
        : mode == "always"                   ? PixelSnapping::Always
                                             : PixelSnapping::Auto;
}

Value setBitmapData(Vm& vm, DisplayNode* n, const Value& v)
{
    if (v.isNullish())
        n->bitmapData = nullptr;
    else
        n->bitmapData = asBitmapData(vm, v, "bitmapData");
    show(n);
    return Value();
}

Value setSnapping(Vm& vm, DisplayNode* n, const Value& v)
{
    std::string mode = v.isNullish() ? "auto" : vm.toStdString(v);
    if (mode != "never" && mode != "always" && mode != "auto")
        vm.throwError(ErrorType::ArgumentError, 2008, "Parameter pixelSnapping must be one of the accepted values.");
    n->pixelSnapping = vm.intern(mode);
    show(n);
    return Value();
}

// Bitmap(bitmapData = null, pixelSnapping = "auto", smoothing = false)
Value init(Vm& vm, Value v, Args args)
{
    DisplayNode* n = self(vm, v);
    setBitmapData(vm, n, arg(args, 0));
    // A Bitmap class linked to a library image shows that image.
    if (!n->bitmapData)
        n->bitmapData = libraryBitmapData(vm, n->klass);
    setSnapping(vm, n, args.size() > 1 ? args[1] : Value::null());
    n->smoothing = vm.toBoolean(arg(args, 2));
    show(n);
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
        [](Vm& vm, Value v, Args a) {
            DisplayNode* n = self(vm, v);
            n->smoothing = vm.toBoolean(arg(a, 0));
            show(n);
            return Value();
        });
}

}
