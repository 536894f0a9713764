// flash.geom.Point: x and y with the arithmetic scripts expect of a point.

#include "Geom.h"

#include <cmath>

namespace velmora::swf::avm2 {

namespace {

GeomObject* self(Vm& vm, const Value& v) { return asGeom(vm, v, GeomClass::Point, "this"); }
GeomObject* point(Vm& vm, Args args, std::size_t i) { return asGeom(vm, arg(args, i), GeomClass::Point, "point"); }

Value make(Vm& vm, double x, double y) { return Value::object(newGeom(vm, GeomClass::Point, { x, y })); }

Value init(Vm& vm, Value v, Args args)
{
    GeomObject* p = self(vm, v);
    p->v[0] = args.size() > 0 ? vm.toNumber(args[0]) : 0;
    p->v[1] = args.size() > 1 ? vm.toNumber(args[1]) : 0;
    return Value();
}

Object* factory(Vm& vm, ClassObject*) { return vm.allocate<GeomObject>(); }

}

void installPointClass(Vm& vm)
{
    ClassObject* cls = vm.defineNativeClass("flash.geom", "Point", vm.objectClass, factory, nullptr, true);
    setInit(vm, cls, init, 2);
    vm.addGetter(cls, "x", getField<0>, setField<0>);
    vm.addGetter(cls, "y", getField<1>, setField<1>);
    vm.addGetter(cls, "length", [](Vm& vm, Value v, Args) {
        GeomObject* p = self(vm, v);
        return Value::number(std::hypot(p->v[0], p->v[1]));
    });
    vm.addInstanceMethod(cls, "add", [](Vm& vm, Value v, Args a) {
        GeomObject *p = self(vm, v), *q = point(vm, a, 0);
        return make(vm, p->v[0] + q->v[0], p->v[1] + q->v[1]);
    }, 1);
    vm.addInstanceMethod(cls, "subtract", [](Vm& vm, Value v, Args a) {
        GeomObject *p = self(vm, v), *q = point(vm, a, 0);
        return make(vm, p->v[0] - q->v[0], p->v[1] - q->v[1]);
    }, 1);
    vm.addInstanceMethod(cls, "clone", [](Vm& vm, Value v, Args) {
        GeomObject* p = self(vm, v);
        return make(vm, p->v[0], p->v[1]);
    }, 0);
    vm.addInstanceMethod(cls, "equals", [](Vm& vm, Value v, Args a) {
        GeomObject *p = self(vm, v), *q = point(vm, a, 0);
        return Value::boolean(p->v[0] == q->v[0] && p->v[1] == q->v[1]);
    }, 1);
    vm.addInstanceMethod(cls, "normalize", [](Vm& vm, Value v, Args a) {
        GeomObject* p = self(vm, v);
        double length = std::hypot(p->v[0], p->v[1]);
        if (length > 0) {
            double scale = vm.toNumber(arg(a, 0)) / length;
            p->v[0] *= scale;
            p->v[1] *= scale;
        }
        return Value();
    }, 1);
    vm.addInstanceMethod(cls, "offset", [](Vm& vm, Value v, Args a) {
        GeomObject* p = self(vm, v);
        p->v[0] += vm.toNumber(arg(a, 0));
        p->v[1] += vm.toNumber(arg(a, 1));
        return Value();
    }, 2);
    vm.addInstanceMethod(cls, "copyFrom", [](Vm& vm, Value v, Args a) {
        GeomObject *p = self(vm, v), *q = point(vm, a, 0);
        p->v[0] = q->v[0];
        p->v[1] = q->v[1];
        return Value();
    }, 1);
    vm.addInstanceMethod(cls, "setTo", [](Vm& vm, Value v, Args a) {
        GeomObject* p = self(vm, v);
        p->v[0] = vm.toNumber(arg(a, 0));
        p->v[1] = vm.toNumber(arg(a, 1));
        return Value();
    }, 2);
    vm.addInstanceMethod(cls, "toString", [](Vm& vm, Value v, Args) {
        return Value::string(vm.newString(formatFields(vm, { "x", "y" }, self(vm, v)->v)));
    }, 0);
    vm.addMethod(cls, "distance", [](Vm& vm, Value, Args a) {
        GeomObject *p = point(vm, a, 0), *q = point(vm, a, 1);
        return Value::number(std::hypot(p->v[0] - q->v[0], p->v[1] - q->v[1]));
    }, 2);
    vm.addMethod(cls, "interpolate", [](Vm& vm, Value, Args a) {
        GeomObject *p = point(vm, a, 0), *q = point(vm, a, 1);
        double f = vm.toNumber(arg(a, 2));
        return make(vm, q->v[0] + f * (p->v[0] - q->v[0]), q->v[1] + f * (p->v[1] - q->v[1]));
    }, 3);
    vm.addMethod(cls, "polar", [](Vm& vm, Value, Args a) {
        double length = vm.toNumber(arg(a, 0)), angle = vm.toNumber(arg(a, 1));
        return make(vm, length * std::cos(angle), length * std::sin(angle));
    }, 2);
}

}
