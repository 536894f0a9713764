// flash.geom.Transform: a clip's matrix and colour transform as Matrix and
// ColorTransform objects, alone and combined with the clips above it.
// MovieClip.transform gives one for the clip and takes one to copy.

#include "Internal.h"

namespace velmora::swf::script {

namespace {

using Args = ValueList;

// A Matrix object from the clip's matrix (pixels for the translation).
Value matrixObject(Interpreter& in, const Matrix& m)
{
    // The order is that of the Matrix constructor: rotateSkew0 is b and rotateSkew1 is c. The clip
    // keeps its translation in twips, 20 to a pixel, so 150 becomes 7.5.
    return newGeom(in, "Matrix", { m.scaleX, m.rotateSkew0, m.rotateSkew1, m.scaleY, m.translateX / 20.0, m.translateY / 20.0 });
}

Value colorObject(Interpreter& in, const ColorTransform& c)
{
    // Multipliers first, then offsets, as the ColorTransform constructor expects them.
    return newGeom(in, "ColorTransform", { c.redMult, c.greenMult, c.blueMult, c.alphaMult, c.redAdd, c.greenAdd,
        c.blueAdd, c.alphaAdd });
}

// Finds the clip that the constructor stored in the object's single internal slot. The getters and
// setters may be called on any object, so the slot count and kind are tested; a null result makes
// them return undefined and do nothing.
Clip* clipOf(Object* self)
{
    if (!self || self->internals.size() != 1)
        return nullptr;
    Object* o = self->internals[0].asObject();
    return o && o->kind() == ObjectKind::Clip ? o->clip : nullptr;
}

Value constructor(Interpreter& in, Object* self, Args& args)
{
    if (!self)
        return Value();
    // Clips of movies before version 8 have no transform objects: one made
    // for them (once ASSetPropFlags shows the class) reaches nothing.
    Object* clip = in.version() >= 8 ? argAt(args, 0).asObject() : nullptr;
    self->internals = { clip && clip->kind() == ObjectKind::Clip ? Value(clip) : Value() };
    return Value();
}

Value getMatrix(Interpreter& in, Object* self, Args&)
{
    Clip* c = clipOf(self);
    // Every read builds a new Matrix. Changing its members does not move the clip; it has to be
    // assigned back through setMatrix.
    return c ? matrixObject(in, in.host().clipMatrix(c)) : Value();
}

Value setMatrix(Interpreter& in, Object* self, Args& args)
{
    Clip* c = clipOf(self);
    Value m = argAt(args, 0);
    // A value that isn't an object is ignored, leaving the clip's matrix as it was.
    // setClipTransform relies on this for a source without a matrix.
    if (!c || !m.asObject())
        return Value();
    auto n = [&](const char* name) { return in.toNumber(in.getMember(m, name)); };
    Matrix x;
    x.scaleX = n("a");
    x.rotateSkew0 = n("b");
    x.rotateSkew1 = n("c");
    x.scaleY = n("d");
    // Back from pixels to twips, the reverse of matrixObject: 7.5 becomes 150.
    x.translateX = n("tx") * 20.0;
    x.translateY = n("ty") * 20.0;
    in.host().setClipMatrix(c, x);
    return Value();
}

Value getColorTransform(Interpreter& in, Object* self, Args&)
{
    Clip* c = clipOf(self);
    return c ? colorObject(in, in.host().colorTransform(c)) : Value();
}

Value setColorTransform(Interpreter& in, Object* self, Args& args)
{
    Clip* c = clipOf(self);
    Value o = argAt(args, 0);
    // Same rule as setMatrix: without a clip or an object nothing changes.
    if (!c || !o.asObject())
        return Value();
    auto n = [&](const char* name) { return in.toNumber(in.getMember(o, name)); };
    // All eight values are gathered first and handed over in one call, so the clip never has a
    // half-set colour.
    ColorTransform t;
    t.redMult = n("redMultiplier");
    t.greenMult = n("greenMultiplier");
    t.blueMult = n("blueMultiplier");
    t.alphaMult = n("alphaMultiplier");
    t.redAdd = n("redOffset");
    t.greenAdd = n("greenOffset");
    t.blueAdd = n("blueOffset");
    t.alphaAdd = n("alphaOffset");
    in.host().setColorTransform(c, t);
    return Value();
}

// m acts first, then p, so the child goes on the left and its parent on the right. A child at
// translateX = 100 under a parent with scaleX = 2 and translateX = 40, neither skewed, ends at
// 240.
Matrix times(const Matrix& m, const Matrix& p)
{
    Matrix r;
    r.scaleX = m.scaleX * p.scaleX + m.rotateSkew0 * p.rotateSkew1;
    r.rotateSkew0 = m.scaleX * p.rotateSkew0 + m.rotateSkew0 * p.scaleY;
    r.rotateSkew1 = m.rotateSkew1 * p.scaleX + m.scaleY * p.rotateSkew1;
    r.scaleY = m.rotateSkew1 * p.rotateSkew0 + m.scaleY * p.scaleY;
    r.translateX = m.translateX * p.scaleX + m.translateY * p.rotateSkew1 + p.translateX;
    r.translateY = m.translateX * p.rotateSkew0 + m.translateY * p.scaleY + p.translateY;
    return r;
}

Value getConcatenatedMatrix(Interpreter& in, Object* self, Args&)
{
    Clip* c = clipOf(self);
    if (!c)
        return Value();
    Matrix m = in.host().clipMatrix(c);
    int depth = 0;
    // Walks outwards from the clip, so each parent acts on the result so far. The limit of 1000
    // steps ends the loop even if the chain of parents never does.
    for (Clip* p = in.host().parentOf(c); p && depth < 1000; p = in.host().parentOf(p), ++depth)
        m = times(m, in.host().clipMatrix(p));
    return matrixObject(in, m);
}

Value getConcatenatedColorTransform(Interpreter& in, Object* self, Args&)
{
    Clip* c = clipOf(self);
    if (!c)
        return Value();
    ColorTransform t = in.host().colorTransform(c);
    int depth = 0;
    for (Clip* p = in.host().parentOf(c); p && depth < 1000; p = in.host().parentOf(p), ++depth) {
        ColorTransform q = in.host().colorTransform(p);
        // The parent scales the offset gathered so far and then adds its own: 10 under a
        // multiplier of 0.5 and an offset of 20 becomes 25.
        t.redAdd = t.redAdd * q.redMult + q.redAdd;
        t.greenAdd = t.greenAdd * q.greenMult + q.greenAdd;
        t.blueAdd = t.blueAdd * q.blueMult + q.blueAdd;
        t.alphaAdd = t.alphaAdd * q.alphaMult + q.alphaAdd;
        t.redMult *= q.redMult;
        t.greenMult *= q.greenMult;
        t.blueMult *= q.blueMult;
        t.alphaMult *= q.alphaMult;
    }
    return colorObject(in, t);
}

Value clipTransform(Interpreter& in, Object* self, Args&)
{
    // On anything but a clip, such as the prototype that holds this property, the result is
    // undefined.
    if (!self || self->kind() != ObjectKind::Clip)
        return Value();
    return newGeom(in, "Transform", { Value(self) });
}

Value setClipTransform(Interpreter& in, Object* self, Args& args)
{
    Object* from = argAt(args, 0).asObject();
    if (!self || self->kind() != ObjectKind::Clip || !self->clip || !from)
        return Value();
    // A temporary Transform bound to this clip lets the two setters below do the checks and
    // conversions.
    Object* mine = newGeom(in, "Transform", { Value(self) }).asObject();
    // Both parts are read by name before anything is written, so any object with these members
    // will do. A part that is missing or not an object leaves that side of the clip unchanged.
    Args m { in.getMember(Value(from), "matrix") };
    Args c { in.getMember(Value(from), "colorTransform") };
    setMatrix(in, mine, m);
    setColorTransform(in, mine, c);
    return Value();
}

}

void installTransform(Interpreter& in)
{
    Object* cls = defineClass(in, packageObject(in, "flash.geom"), "Transform", constructor);
    Object* proto = in.getMember(Value(cls), "prototype").asObject();
    // The target is a parameter because the last property goes on the clip prototype, not on this
    // class.
    auto property = [&](Object* on, const char* name, NativeFunction g, NativeFunction s) {
        Property& p = on->define(name, Value(), DontEnum);
        p.getter = in.newFunction(g);
        // A null setter marks a read-only property; the concatenated values depend on the parents
        // too and have none.
        p.setter = s ? in.newFunction(s) : nullptr;
    };
    property(proto, "matrix", getMatrix, setMatrix);
    property(proto, "colorTransform", getColorTransform, setColorTransform);
    property(proto, "concatenatedMatrix", getConcatenatedMatrix, nullptr);
    property(proto, "concatenatedColorTransform", getConcatenatedColorTransform, nullptr);
    // Movie clips get the transform property only from version 8 on; the class itself is defined
    // for every version.
    if (in.version() >= 8)
        property(in.clipPrototype(), "transform", clipTransform, setClipTransform);
}

}
