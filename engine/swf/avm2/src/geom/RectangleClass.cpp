// flash.geom.Rectangle: x, y, width and height, the edges and corners
// derived from them, and the set operations on rectangles.

#include "Geom.h"

#include <algorithm>

namespace velmora::swf::avm2 {

namespace {

enum { X, Y, W, H };

GeomObject* self(Vm& vm, const Value& v) { return asGeom(vm, v, GeomClass::Rectangle, "this"); }
GeomObject* rect(Vm& vm, Args args, std::size_t i) { return asGeom(vm, arg(args, i), GeomClass::Rectangle, "toIntersect"); }
GeomObject* point(Vm& vm, Args args, std::size_t i) { return asGeom(vm, arg(args, i), GeomClass::Point, "point"); }

Value make(Vm& vm, double x, double y, double w, double h)
{
    return Value::object(newGeom(vm, GeomClass::Rectangle, { x, y, w, h }));
}

Value makePoint(Vm& vm, double x, double y) { return Value::object(newGeom(vm, GeomClass::Point, { x, y })); }

bool empty(const GeomObject* r) { return !(r->v[W] > 0) || !(r->v[H] > 0); }

Value init(Vm& vm, Value v, Args args)
{
    GeomObject* r = self(vm, v);
    for (std::size_t i = 0; i < 4; ++i)
        r->v[i] = i < args.size() ? vm.toNumber(args[i]) : 0;
    return Value();
}

Value intersection(Vm& vm, Value v, Args a)
{
    GeomObject *r = self(vm, v), *o = rect(vm, a, 0);
    if (empty(r) || empty(o))
        return make(vm, 0, 0, 0, 0);
    double left = std::max(r->v[X], o->v[X]), top = std::max(r->v[Y], o->v[Y]);
    double right = std::min(r->v[X] + r->v[W], o->v[X] + o->v[W]);
    double bottom = std::min(r->v[Y] + r->v[H], o->v[Y] + o->v[H]);
    if (right <= left || bottom <= top)
        return make(vm, 0, 0, 0, 0);
    return make(vm, left, top, right - left, bottom - top);
}

Value unionMethod(Vm& vm, Value v, Args a)
{
    GeomObject *r = self(vm, v), *o = rect(vm, a, 0);
    if (empty(r))
        return make(vm, o->v[X], o->v[Y], o->v[W], o->v[H]);
    if (empty(o))
        return make(vm, r->v[X], r->v[Y], r->v[W], r->v[H]);
    double left = std::min(r->v[X], o->v[X]), top = std::min(r->v[Y], o->v[Y]);
    double right = std::max(r->v[X] + r->v[W], o->v[X] + o->v[W]);
    double bottom = std::max(r->v[Y] + r->v[H], o->v[Y] + o->v[H]);
    return make(vm, left, top, right - left, bottom - top);
}

// The edges: moving one keeps the opposite edge where it is.
void installEdges(Vm& vm, ClassObject* cls)
{
    vm.addGetter(cls, "left", getField<X>, [](Vm& vm, Value v, Args a) {
        GeomObject* r = self(vm, v);
        double left = vm.toNumber(arg(a, 0));
        r->v[W] += r->v[X] - left;
        r->v[X] = left;
        return Value();
    });
    vm.addGetter(cls, "top", getField<Y>, [](Vm& vm, Value v, Args a) {
        GeomObject* r = self(vm, v);
        double top = vm.toNumber(arg(a, 0));
        r->v[H] += r->v[Y] - top;
        r->v[Y] = top;
        return Value();
    });
    vm.addGetter(cls, "right", [](Vm& vm, Value v, Args) { GeomObject* r = self(vm, v); return Value::number(r->v[X] + r->v[W]); },
        [](Vm& vm, Value v, Args a) { GeomObject* r = self(vm, v); r->v[W] = vm.toNumber(arg(a, 0)) - r->v[X]; return Value(); });
    vm.addGetter(cls, "bottom", [](Vm& vm, Value v, Args) { GeomObject* r = self(vm, v); return Value::number(r->v[Y] + r->v[H]); },
        [](Vm& vm, Value v, Args a) { GeomObject* r = self(vm, v); r->v[H] = vm.toNumber(arg(a, 0)) - r->v[Y]; return Value(); });
    vm.addGetter(cls, "topLeft", [](Vm& vm, Value v, Args) { GeomObject* r = self(vm, v); return makePoint(vm, r->v[X], r->v[Y]); },
        [](Vm& vm, Value v, Args a) {
            GeomObject *r = self(vm, v), *p = point(vm, a, 0);
            r->v[W] += r->v[X] - p->v[0];
            r->v[H] += r->v[Y] - p->v[1];
            r->v[X] = p->v[0];
            r->v[Y] = p->v[1];
            return Value();
        });
    vm.addGetter(cls, "bottomRight", [](Vm& vm, Value v, Args) {
        GeomObject* r = self(vm, v);
        return makePoint(vm, r->v[X] + r->v[W], r->v[Y] + r->v[H]);
    }, [](Vm& vm, Value v, Args a) {
        GeomObject *r = self(vm, v), *p = point(vm, a, 0);
        r->v[W] = p->v[0] - r->v[X];
        r->v[H] = p->v[1] - r->v[Y];
        return Value();
    });
    vm.addGetter(cls, "size", [](Vm& vm, Value v, Args) { GeomObject* r = self(vm, v); return makePoint(vm, r->v[W], r->v[H]); },
        [](Vm& vm, Value v, Args a) {
            GeomObject *r = self(vm, v), *p = point(vm, a, 0);
            r->v[W] = p->v[0];
            r->v[H] = p->v[1];
            return Value();
        });
}

void installTests(Vm& vm, ClassObject* cls)
{
    vm.addInstanceMethod(cls, "contains", [](Vm& vm, Value v, Args a) {
        GeomObject* r = self(vm, v);
        double x = vm.toNumber(arg(a, 0)), y = vm.toNumber(arg(a, 1));
        return Value::boolean(x >= r->v[X] && y >= r->v[Y] && x < r->v[X] + r->v[W] && y < r->v[Y] + r->v[H]);
    }, 2);
    vm.addInstanceMethod(cls, "containsPoint", [](Vm& vm, Value v, Args a) {
        GeomObject *r = self(vm, v), *p = point(vm, a, 0);
        double x = p->v[0], y = p->v[1];
        return Value::boolean(x >= r->v[X] && y >= r->v[Y] && x < r->v[X] + r->v[W] && y < r->v[Y] + r->v[H]);
    }, 1);
    vm.addInstanceMethod(cls, "containsRect", [](Vm& vm, Value v, Args a) {
        GeomObject *r = self(vm, v), *o = rect(vm, a, 0);
        if (empty(o))
            return Value::boolean(false);
        return Value::boolean(o->v[X] >= r->v[X] && o->v[Y] >= r->v[Y] && o->v[X] + o->v[W] <= r->v[X] + r->v[W]
            && o->v[Y] + o->v[H] <= r->v[Y] + r->v[H]);
    }, 1);
    vm.addInstanceMethod(cls, "intersects", [](Vm& vm, Value v, Args a) {
        GeomObject *r = self(vm, v), *o = rect(vm, a, 0);
        if (empty(r) || empty(o))
            return Value::boolean(false);
        return Value::boolean(std::max(r->v[X], o->v[X]) < std::min(r->v[X] + r->v[W], o->v[X] + o->v[W])
            && std::max(r->v[Y], o->v[Y]) < std::min(r->v[Y] + r->v[H], o->v[Y] + o->v[H]));
    }, 1);
    vm.addInstanceMethod(cls, "equals", [](Vm& vm, Value v, Args a) {
        GeomObject *r = self(vm, v), *o = rect(vm, a, 0);
        return Value::boolean(r->v[X] == o->v[X] && r->v[Y] == o->v[Y] && r->v[W] == o->v[W] && r->v[H] == o->v[H]);
    }, 1);
    vm.addInstanceMethod(cls, "isEmpty", [](Vm& vm, Value v, Args) { return Value::boolean(empty(self(vm, v))); }, 0);
}

Object* factory(Vm& vm, ClassObject*) { return vm.allocate<GeomObject>(); }

}

void installRectangleClass(Vm& vm)
{
    ClassObject* cls = vm.defineNativeClass("flash.geom", "Rectangle", vm.objectClass, factory, nullptr, true);
    setInit(vm, cls, init, 4);
    vm.addGetter(cls, "x", getField<X>, setField<X>);
    vm.addGetter(cls, "y", getField<Y>, setField<Y>);
    vm.addGetter(cls, "width", getField<W>, setField<W>);
    vm.addGetter(cls, "height", getField<H>, setField<H>);
    installEdges(vm, cls);
    installTests(vm, cls);
    vm.addInstanceMethod(cls, "clone", [](Vm& vm, Value v, Args) {
        GeomObject* r = self(vm, v);
        return make(vm, r->v[X], r->v[Y], r->v[W], r->v[H]);
    }, 0);
    vm.addInstanceMethod(cls, "inflate", [](Vm& vm, Value v, Args a) {
        GeomObject* r = self(vm, v);
        double dx = vm.toNumber(arg(a, 0)), dy = vm.toNumber(arg(a, 1));
        r->v[X] -= dx;
        r->v[W] += 2 * dx;
        r->v[Y] -= dy;
        r->v[H] += 2 * dy;
        return Value();
    }, 2);
    vm.addInstanceMethod(cls, "inflatePoint", [](Vm& vm, Value v, Args a) {
        GeomObject *r = self(vm, v), *p = point(vm, a, 0);
        r->v[X] -= p->v[0];
        r->v[W] += 2 * p->v[0];
        r->v[Y] -= p->v[1];
        r->v[H] += 2 * p->v[1];
        return Value();
    }, 1);
    vm.addInstanceMethod(cls, "offset", [](Vm& vm, Value v, Args a) {
        GeomObject* r = self(vm, v);
        r->v[X] += vm.toNumber(arg(a, 0));
        r->v[Y] += vm.toNumber(arg(a, 1));
        return Value();
    }, 2);
    vm.addInstanceMethod(cls, "offsetPoint", [](Vm& vm, Value v, Args a) {
        GeomObject *r = self(vm, v), *p = point(vm, a, 0);
        r->v[X] += p->v[0];
        r->v[Y] += p->v[1];
        return Value();
    }, 1);
    vm.addInstanceMethod(cls, "setEmpty", [](Vm& vm, Value v, Args) {
        GeomObject* r = self(vm, v);
        r->v[X] = r->v[Y] = r->v[W] = r->v[H] = 0;
        return Value();
    }, 0);
    vm.addInstanceMethod(cls, "setTo", [](Vm& vm, Value v, Args a) {
        GeomObject* r = self(vm, v);
        for (int i = 0; i < 4; ++i)
            r->v[i] = vm.toNumber(arg(a, std::size_t(i)));
        return Value();
    }, 4);
    vm.addInstanceMethod(cls, "copyFrom", [](Vm& vm, Value v, Args a) {
        GeomObject *r = self(vm, v), *o = rect(vm, a, 0);
        for (int i = 0; i < 4; ++i)
            r->v[i] = o->v[i];
        return Value();
    }, 1);
    vm.addInstanceMethod(cls, "intersection", intersection, 1);
    vm.addInstanceMethod(cls, "union", unionMethod, 1);
    vm.addInstanceMethod(cls, "toString", [](Vm& vm, Value v, Args) {
        return Value::string(vm.newString(formatFields(vm, { "x", "y", "w", "h" }, self(vm, v)->v)));
    }, 0);
}

}
