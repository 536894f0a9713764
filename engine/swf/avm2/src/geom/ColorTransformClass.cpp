// flash.geom.ColorTransform: a multiplier and an offset for each channel,
// and `color`, which sets the offsets to one colour.

#include "Geom.h"

#include <cmath>

namespace velmora::swf::avm2 {

namespace {

GeomObject* self(Vm& vm, const Value& v) { return asGeom(vm, v, GeomClass::ColorTransform, "this"); }

Value init(Vm& vm, Value v, Args args)
{
    GeomObject* c = self(vm, v);
    for (std::size_t i = 0; i < 8; ++i)
        c->v[i] = i < args.size() ? vm.toNumber(args[i]) : (i < 4 ? 1.0 : 0.0);
    return Value();
}

std::uint32_t channel(double offset)
{
    return std::uint32_t(std::int32_t(offset)) & 0xFF;
}

Object* factory(Vm& vm, ClassObject*) { return vm.allocate<GeomObject>(); }

}

void installColorTransformClass(Vm& vm)
{
    ClassObject* cls = vm.defineNativeClass("flash.geom", "ColorTransform", vm.objectClass, factory, nullptr, true);
    setInit(vm, cls, init, 8);
    vm.addGetter(cls, "redMultiplier", getField<0>, setField<0>);
    vm.addGetter(cls, "greenMultiplier", getField<1>, setField<1>);
    vm.addGetter(cls, "blueMultiplier", getField<2>, setField<2>);
    vm.addGetter(cls, "alphaMultiplier", getField<3>, setField<3>);
    vm.addGetter(cls, "redOffset", getField<4>, setField<4>);
    vm.addGetter(cls, "greenOffset", getField<5>, setField<5>);
    vm.addGetter(cls, "blueOffset", getField<6>, setField<6>);
    vm.addGetter(cls, "alphaOffset", getField<7>, setField<7>);
    vm.addGetter(cls, "color", [](Vm& vm, Value v, Args) {
        const double* c = self(vm, v)->v;
        return Value::number(double((channel(c[4]) << 16) | (channel(c[5]) << 8) | channel(c[6])));
    }, [](Vm& vm, Value v, Args a) {
        GeomObject* c = self(vm, v);
        std::uint32_t rgb = vm.toUint32(arg(a, 0));
        c->v[0] = c->v[1] = c->v[2] = 0;
        c->v[4] = (rgb >> 16) & 0xFF;
        c->v[5] = (rgb >> 8) & 0xFF;
        c->v[6] = rgb & 0xFF;
        return Value();
    });
    vm.addInstanceMethod(cls, "concat", [](Vm& vm, Value v, Args a) {
        GeomObject *c = self(vm, v), *o = asGeom(vm, arg(a, 0), GeomClass::ColorTransform, "second");
        // The second transform applies first: c(o(x)).
        for (int i = 0; i < 4; ++i) {
            c->v[i + 4] += o->v[i + 4] * c->v[i];
            c->v[i] *= o->v[i];
        }
        return Value();
    }, 1);
    vm.addInstanceMethod(cls, "toString", [](Vm& vm, Value v, Args) {
        return Value::string(vm.newString(formatFields(vm, { "redMultiplier", "greenMultiplier", "blueMultiplier",
            "alphaMultiplier", "redOffset", "greenOffset", "blueOffset", "alphaOffset" }, self(vm, v)->v)));
    }, 0);
}

}
