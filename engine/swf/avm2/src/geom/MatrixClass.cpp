// flash.geom.Matrix: the affine transform a, b, c, d, tx, ty (pixels), as
//   x' = a x + c y + tx,  y' = b x + d y + ty.

#include "Geom.h"

#include <cmath>

namespace velmora::swf::avm2 {

namespace {

enum { A, B, C, D, TX, TY };

GeomObject* self(Vm& vm, const Value& v) { return asGeom(vm, v, GeomClass::Matrix, "this"); }
GeomObject* point(Vm& vm, Args args) { return asGeom(vm, arg(args, 0), GeomClass::Point, "point"); }

void set(GeomObject* m, double a, double b, double c, double d, double tx, double ty)
{
    m->v[A] = a;
    m->v[B] = b;
    m->v[C] = c;
    m->v[D] = d;
    m->v[TX] = tx;
    m->v[TY] = ty;
}

// m := m followed by n.
void concat(GeomObject* m, const double* n)
{
    const double* o = m->v;
    set(m, o[A] * n[A] + o[B] * n[C], o[A] * n[B] + o[B] * n[D], o[C] * n[A] + o[D] * n[C], o[C] * n[B] + o[D] * n[D],
        o[TX] * n[A] + o[TY] * n[C] + n[TX], o[TX] * n[B] + o[TY] * n[D] + n[TY]);
}

Value init(Vm& vm, Value v, Args args)
{
    GeomObject* m = self(vm, v);
    static const double defaults[] = { 1, 0, 0, 1, 0, 0 };
    for (std::size_t i = 0; i < 6; ++i)
        m->v[i] = i < args.size() ? vm.toNumber(args[i]) : defaults[i];
    return Value();
}

// createBox(scaleX, scaleY, rotation, tx, ty): scale, then rotate, then
// move.
void createBox(GeomObject* m, double sx, double sy, double r, double tx, double ty)
{
    double c = std::cos(r), s = std::sin(r);
    set(m, sx * c, sy * s, -sx * s, sy * c, tx, ty);
}

Value invertMethod(Vm& vm, Value v, Args)
{
    GeomObject* m = self(vm, v);
    const double* o = m->v;
    double det = o[A] * o[D] - o[B] * o[C];
    if (det == 0) {
        set(m, 1, 0, 0, 1, 0, 0);
        return Value();
    }
    double a = o[D] / det, b = -o[B] / det, c = -o[C] / det, d = o[A] / det;
    double tx = -(a * o[TX] + c * o[TY]), ty = -(b * o[TX] + d * o[TY]);
    set(m, a, b, c, d, tx, ty);
    return Value();
}

Object* factory(Vm& vm, ClassObject*) { return vm.allocate<GeomObject>(); }

}

void installMatrixClass(Vm& vm)
{
    ClassObject* cls = vm.defineNativeClass("flash.geom", "Matrix", vm.objectClass, factory, nullptr, true);
    setInit(vm, cls, init, 6);
    vm.addGetter(cls, "a", getField<A>, setField<A>);
    vm.addGetter(cls, "b", getField<B>, setField<B>);
    vm.addGetter(cls, "c", getField<C>, setField<C>);
    vm.addGetter(cls, "d", getField<D>, setField<D>);
    vm.addGetter(cls, "tx", getField<TX>, setField<TX>);
    vm.addGetter(cls, "ty", getField<TY>, setField<TY>);
    vm.addInstanceMethod(cls, "clone", [](Vm& vm, Value v, Args) {
        const double* o = self(vm, v)->v;
        return Value::object(newGeom(vm, GeomClass::Matrix, { o[A], o[B], o[C], o[D], o[TX], o[TY] }));
    }, 0);
    vm.addInstanceMethod(cls, "concat", [](Vm& vm, Value v, Args a) {
        GeomObject* other = asGeom(vm, arg(a, 0), GeomClass::Matrix, "m");
        double n[6];
        std::copy(other->v, other->v + 6, n);
        concat(self(vm, v), n);
        return Value();
    }, 1);
    vm.addInstanceMethod(cls, "copyFrom", [](Vm& vm, Value v, Args a) {
        GeomObject *m = self(vm, v), *o = asGeom(vm, arg(a, 0), GeomClass::Matrix, "sourceMatrix");
        std::copy(o->v, o->v + 6, m->v);
        return Value();
    }, 1);
    vm.addInstanceMethod(cls, "setTo", [](Vm& vm, Value v, Args a) {
        GeomObject* m = self(vm, v);
        for (std::size_t i = 0; i < 6; ++i)
            m->v[i] = vm.toNumber(arg(a, i));
        return Value();
    }, 6);
    vm.addInstanceMethod(cls, "identity", [](Vm& vm, Value v, Args) { set(self(vm, v), 1, 0, 0, 1, 0, 0); return Value(); }, 0);
    vm.addInstanceMethod(cls, "invert", invertMethod, 0);
    vm.addInstanceMethod(cls, "rotate", [](Vm& vm, Value v, Args a) {
        double r = vm.toNumber(arg(a, 0));
        double n[6] = { std::cos(r), std::sin(r), -std::sin(r), std::cos(r), 0, 0 };
        concat(self(vm, v), n);
        return Value();
    }, 1);
    vm.addInstanceMethod(cls, "scale", [](Vm& vm, Value v, Args a) {
        double n[6] = { vm.toNumber(arg(a, 0)), 0, 0, vm.toNumber(arg(a, 1)), 0, 0 };
        concat(self(vm, v), n);
        return Value();
    }, 2);
    vm.addInstanceMethod(cls, "translate", [](Vm& vm, Value v, Args a) {
        GeomObject* m = self(vm, v);
        m->v[TX] += vm.toNumber(arg(a, 0));
        m->v[TY] += vm.toNumber(arg(a, 1));
        return Value();
    }, 2);
    vm.addInstanceMethod(cls, "createBox", [](Vm& vm, Value v, Args a) {
        createBox(self(vm, v), vm.toNumber(arg(a, 0)), vm.toNumber(arg(a, 1)), a.size() > 2 ? vm.toNumber(a[2]) : 0,
            a.size() > 3 ? vm.toNumber(a[3]) : 0, a.size() > 4 ? vm.toNumber(a[4]) : 0);
        return Value();
    }, 5);
    // A gradient's box: the unit square of a gradient (1638.4 twips, or
    // 81.92 pixels, wide) scaled to the box and centred in it.
    vm.addInstanceMethod(cls, "createGradientBox", [](Vm& vm, Value v, Args a) {
        double w = vm.toNumber(arg(a, 0)), h = vm.toNumber(arg(a, 1));
        double r = a.size() > 2 ? vm.toNumber(a[2]) : 0;
        double tx = a.size() > 3 ? vm.toNumber(a[3]) : 0, ty = a.size() > 4 ? vm.toNumber(a[4]) : 0;
        createBox(self(vm, v), w / 1638.4, h / 1638.4, r, tx + w / 2, ty + h / 2);
        return Value();
    }, 5);
    vm.addInstanceMethod(cls, "transformPoint", [](Vm& vm, Value v, Args a) {
        const double* o = self(vm, v)->v;
        GeomObject* p = point(vm, a);
        double x = p->v[0], y = p->v[1];
        return Value::object(newGeom(vm, GeomClass::Point, { o[A] * x + o[C] * y + o[TX], o[B] * x + o[D] * y + o[TY] }));
    }, 1);
    vm.addInstanceMethod(cls, "deltaTransformPoint", [](Vm& vm, Value v, Args a) {
        const double* o = self(vm, v)->v;
        GeomObject* p = point(vm, a);
        double x = p->v[0], y = p->v[1];
        return Value::object(newGeom(vm, GeomClass::Point, { o[A] * x + o[C] * y, o[B] * x + o[D] * y }));
    }, 1);
    vm.addInstanceMethod(cls, "toString", [](Vm& vm, Value v, Args) {
        return Value::string(vm.newString(formatFields(vm, { "a", "b", "c", "d", "tx", "ty" }, self(vm, v)->v)));
    }, 0);
}

}
