#pragma once
// flash.geom: points, rectangles, matrices and colour transforms are plain
// numbers that scripts read and write (one object layout for all four), and
// Transform ties a display object's matrix and colour to them.

#include "../builtins/Helpers.h"

#include <velmora/swf/Geometry.h>

namespace velmora::swf::avm2 {

struct DisplayNode;

struct GeomObject final : Object {
    // Point: x, y. Rectangle: x, y, width, height. Matrix: a, b, c, d, tx,
    // ty. ColorTransform: the four multipliers, then the four offsets.
    double v[8] {};
    std::size_t size() const override { return sizeof(GeomObject); }
};

struct TransformObject final : Object {
    DisplayNode* node { nullptr };
    void trace(Vm&) override;
    std::size_t size() const override { return sizeof(TransformObject); }
};

enum class GeomClass : std::uint8_t { Point, Rectangle, Matrix, ColorTransform };

// The class of each kind, once installed.
ClassObject* geomClass(Vm&, GeomClass);
// `v` as an object of that kind (a subclass is one), or TypeError; null
// passes when `nullable`.
GeomObject* asGeom(Vm&, const Value& v, GeomClass, const char* what, bool nullable = false);
GeomObject* newGeom(Vm&, GeomClass, std::initializer_list<double>);

// Between the script's Matrix (pixels) and the display list's (twips).
Value newMatrixValue(Vm&, const Matrix&);
Matrix matrixOf(const GeomObject*);
Value newColorTransformValue(Vm&, const ColorTransform&);
ColorTransform colorTransformOf(const GeomObject*);
// A rectangle in twips as a script's Rectangle in pixels.
Value newRectangleValue(Vm&, const Rect&);

// Number fields, read and written by index.
template<int I>
Value getField(Vm& vm, Value self, Args);
template<int I>
Value setField(Vm& vm, Value self, Args args);
// "(x=1, y=2)" from names and values.
std::string formatFields(Vm&, std::initializer_list<const char*> names, const double* values);

void installPointClass(Vm&);
void installRectangleClass(Vm&);
void installMatrixClass(Vm&);
void installColorTransformClass(Vm&);
void installTransformClass(Vm&);
// The Transform of a display object (DisplayObject.transform).
Value newTransformValue(Vm&, DisplayNode*);

template<int I>
Value getField(Vm&, Value self, Args)
{
    auto* g = self.isObject() ? dynamic_cast<GeomObject*>(self.o) : nullptr;
    return Value::number(g ? g->v[I] : 0.0);
}

template<int I>
Value setField(Vm& vm, Value self, Args args)
{
    if (auto* g = self.isObject() ? dynamic_cast<GeomObject*>(self.o) : nullptr)
        g->v[I] = vm.toNumber(arg(args, 0));
    return Value();
}

}
