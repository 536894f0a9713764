// flash.geom.Transform: a display object's matrix and colour transform as
// copies (changing the copy changes nothing until it is assigned back), and
// the same concatenated down from the stage.

#include "Geom.h"

#include "../display/Display.h"

#include <velmora/swf/Bounds.h>

#include <cmath>

namespace velmora::swf::avm2 {

namespace {

TransformObject* self(Vm& vm, const Value& v)
{
    if (v.isObject())
        if (auto* t = dynamic_cast<TransformObject*>(v.o); t && t->node)
            return t;
    vm.throwError(ErrorType::TypeError, 1034, "Type Coercion failed: cannot convert " + vm.describeForError(v)
            + " to flash.geom.Transform.");
}

Value init(Vm& vm, Value v, Args args)
{
    if (auto* t = v.isObject() ? dynamic_cast<TransformObject*>(v.o) : nullptr)
        t->node = asNode(vm, arg(args, 0), "displayObject");
    return Value();
}

Value getMatrix(Vm& vm, Value v, Args)
{
    DisplayNode* n = self(vm, v)->node;
    DisplayObject* e = n->entry();
    return newMatrixValue(vm, e ? e->matrix : Matrix {});
}

Value setMatrix(Vm& vm, Value v, Args a)
{
    DisplayNode* n = self(vm, v)->node;
    GeomObject* m = asGeom(vm, arg(a, 0), GeomClass::Matrix, "value");
    if (DisplayObject* e = n->entry()) {
        e->matrix = matrixOf(m);
        e->matrix.translateX = std::round(e->matrix.translateX);
        e->matrix.translateY = std::round(e->matrix.translateY);
        // Scale and rotation are read from the new matrix when asked.
        n->transformKnown = false;
    }
    return Value();
}

Value getColor(Vm& vm, Value v, Args)
{
    DisplayObject* e = self(vm, v)->node->entry();
    return newColorTransformValue(vm, e ? e->colorTransform : ColorTransform {});
}

Value setColor(Vm& vm, Value v, Args a)
{
    DisplayNode* n = self(vm, v)->node;
    GeomObject* c = asGeom(vm, arg(a, 0), GeomClass::ColorTransform, "value");
    if (DisplayObject* e = n->entry())
        e->colorTransform = colorTransformOf(c);
    return Value();
}

Value concatenatedColor(Vm& vm, Value v, Args)
{
    ColorTransform total;
    for (DisplayNode* n = self(vm, v)->node; n; n = n->parent) {
        DisplayObject* e = n->entry();
        if (!e)
            continue;
        const ColorTransform& c = e->colorTransform;
        // The outer transform applies last.
        total = ColorTransform { total.redMult * c.redMult, total.greenMult * c.greenMult, total.blueMult * c.blueMult,
            total.alphaMult * c.alphaMult, total.redAdd * c.redMult + c.redAdd, total.greenAdd * c.greenMult + c.greenAdd,
            total.blueAdd * c.blueMult + c.blueAdd, total.alphaAdd * c.alphaMult + c.alphaAdd };
    }
    return newColorTransformValue(vm, total);
}

Object* factory(Vm& vm, ClassObject*) { return vm.allocate<TransformObject>(); }

}

void TransformObject::trace(Vm& vm)
{
    Object::trace(vm);
    vm.mark(reinterpret_cast<Cell*>(node));
}

Value newTransformValue(Vm& vm, DisplayNode* node)
{
    auto* t = static_cast<TransformObject*>(vm.makeInstance(vm.builtinClass("flash.geom::Transform")));
    t->node = node;
    return Value::object(t);
}

void installTransformClass(Vm& vm)
{
    ClassObject* cls = vm.defineNativeClass("flash.geom", "Transform", vm.objectClass, factory, nullptr, true);
    setInit(vm, cls, init, 1);
    vm.addGetter(cls, "matrix", getMatrix, setMatrix);
    vm.addGetter(cls, "colorTransform", getColor, setColor);
    vm.addGetter(cls, "concatenatedMatrix", [](Vm& vm, Value v, Args) {
        return newMatrixValue(vm, nodeToStage(self(vm, v)->node));
    });
    vm.addGetter(cls, "concatenatedColorTransform", concatenatedColor);
    vm.addGetter(cls, "matrix3D", [](Vm&, Value, Args) { return Value::null(); }, [](Vm&, Value, Args) { return Value(); });
    vm.addGetter(cls, "perspectiveProjection", [](Vm&, Value, Args) { return Value::null(); },
        [](Vm&, Value, Args) { return Value(); });
    vm.addGetter(cls, "pixelBounds", [](Vm& vm, Value v, Args) {
        DisplayNode* n = self(vm, v)->node;
        Rect r {};
        if (DisplayObject* e = n->entry()) {
            const Movie* movie = displayState(vm).stage.movie;
            static const Movie none {};
            Matrix parent = n->parent ? nodeToStage(n->parent) : Matrix {};
            if (auto b = objectBounds(*e, movie ? *movie : none, parent))
                r = *b;
        }
        return newRectangleValue(vm, r);
    });
}

}
