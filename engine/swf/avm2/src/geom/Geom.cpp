// What the flash.geom classes share: their classes by kind, checks,
// conversions to the display list's records and the text of toString.

#include "Geom.h"

namespace velmora::swf::avm2 {

namespace {

const char* const kClassNames[] = { "flash.geom::Point", "flash.geom::Rectangle", "flash.geom::Matrix",
    "flash.geom::ColorTransform" };

}

ClassObject* geomClass(Vm& vm, GeomClass kind)
{
    return vm.builtinClass(kClassNames[int(kind)]);
}

GeomObject* asGeom(Vm& vm, const Value& v, GeomClass kind, const char* what, bool nullable)
{
    if (v.isNullish()) {
        if (nullable)
            return nullptr;
        vm.throwError(ErrorType::TypeError, 2007, std::string("Parameter ") + what + " must be non-null.");
    }
    if (v.isObject() && vm.isInstanceOf(v, geomClass(vm, kind)))
        if (auto* g = dynamic_cast<GeomObject*>(v.o))
            return g;
    std::string name = kClassNames[int(kind)];
    name.replace(name.find("::"), 2, ".");
    vm.throwError(ErrorType::TypeError, 1034, "Type Coercion failed: cannot convert " + vm.describeForError(v) + " to "
            + name + ".");
}

GeomObject* newGeom(Vm& vm, GeomClass kind, std::initializer_list<double> values)
{
    auto* g = static_cast<GeomObject*>(vm.makeInstance(geomClass(vm, kind)));
    std::size_t i = 0;
    for (double d : values)
        if (i < 8)
            g->v[i++] = d;
    return g;
}

Value newMatrixValue(Vm& vm, const Matrix& m)
{
    return Value::object(newGeom(vm, GeomClass::Matrix,
        { m.scaleX, m.rotateSkew0, m.rotateSkew1, m.scaleY, m.translateX / 20, m.translateY / 20 }));
}

Matrix matrixOf(const GeomObject* g)
{
    Matrix m;
    m.scaleX = g->v[0];
    m.rotateSkew0 = g->v[1];
    m.rotateSkew1 = g->v[2];
    m.scaleY = g->v[3];
    m.translateX = g->v[4] * 20;
    m.translateY = g->v[5] * 20;
    return m;
}

Value newColorTransformValue(Vm& vm, const ColorTransform& c)
{
    return Value::object(newGeom(vm, GeomClass::ColorTransform,
        { c.redMult, c.greenMult, c.blueMult, c.alphaMult, c.redAdd, c.greenAdd, c.blueAdd, c.alphaAdd }));
}

ColorTransform colorTransformOf(const GeomObject* g)
{
    return ColorTransform { g->v[0], g->v[1], g->v[2], g->v[3], g->v[4], g->v[5], g->v[6], g->v[7] };
}

Value newRectangleValue(Vm& vm, const Rect& r)
{
    return Value::object(newGeom(vm, GeomClass::Rectangle,
        { r.xMin / 20.0, r.yMin / 20.0, (r.xMax - r.xMin) / 20.0, (r.yMax - r.yMin) / 20.0 }));
}

std::string formatFields(Vm& vm, std::initializer_list<const char*> names, const double* values)
{
    std::string text = "(";
    std::size_t i = 0;
    for (const char* name : names) {
        if (i)
            text += ", ";
        text += std::string(name) + "=" + vm.toStdString(Value::number(values[i]));
        ++i;
    }
    return text + ")";
}

}
