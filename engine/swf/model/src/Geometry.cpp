/*
 * Combines and inverts the affine matrices and colour transforms, and applies a colour transform
 * to a colour. In both concatenate functions p is the outer transform and c the inner one, so the
 * result acts like c followed by p, and swapping the arguments changes the outcome.
 */
#include <velmora/swf/Geometry.h>

#include <algorithm>
#include <cmath>

namespace velmora::swf {

Matrix concatenate(const Matrix& p, const Matrix& c)
{
    Matrix m;
    m.scaleX = c.scaleX * p.scaleX + c.rotateSkew0 * p.rotateSkew1;
    m.rotateSkew0 = c.scaleX * p.rotateSkew0 + c.rotateSkew0 * p.scaleY;
    m.rotateSkew1 = c.rotateSkew1 * p.scaleX + c.scaleY * p.rotateSkew1;
    m.scaleY = c.rotateSkew1 * p.rotateSkew0 + c.scaleY * p.scaleY;
    // The inner offset passes through the outer matrix before the outer offset is added: with
    // c.translateX 10, p.scaleX 2, p.translateX 5 and no skew, the result is 25.
    m.translateX = c.translateX * p.scaleX + c.translateY * p.rotateSkew1 + p.translateX;
    m.translateY = c.translateX * p.rotateSkew0 + c.translateY * p.scaleY + p.translateY;
    return m;
}

Matrix invert(const Matrix& m)
{
    double det = m.scaleX * m.scaleY - m.rotateSkew0 * m.rotateSkew1;
    // A matrix that collapses the plane has no inverse, so the caller gets a default Matrix
    // instead of a division by zero.
    if (det == 0 || !std::isfinite(det))
        return {};
    Matrix r;
    r.scaleX = m.scaleY / det;
    r.rotateSkew0 = -m.rotateSkew0 / det;
    r.rotateSkew1 = -m.rotateSkew1 / det;
    r.scaleY = m.scaleX / det;
    // Uses the inverted scale and skew terms, so these must be set first.
    r.translateX = -(r.scaleX * m.translateX + r.rotateSkew1 * m.translateY);
    r.translateY = -(r.rotateSkew0 * m.translateX + r.scaleY * m.translateY);
    return r;
}

namespace {

std::uint8_t channel(std::uint8_t value, double mult, double add)
{
    double v = value * mult + add;
    // Clamps before the cast, which drops the fraction: 200 * 1.5 gives 300 and is held at 255.
    return static_cast<std::uint8_t>(std::clamp(v, 0.0, 255.0));
}

}

Rgba ColorTransform::apply(Rgba c) const
{
    return { channel(c.r, redMult, redAdd), channel(c.g, greenMult, greenAdd), channel(c.b, blueMult, blueAdd),
        channel(c.a, alphaMult, alphaAdd) };
}

ColorTransform concatenate(const ColorTransform& p, const ColorTransform& c)
{
    ColorTransform r;
    r.redMult = p.redMult * c.redMult;
    r.greenMult = p.greenMult * c.greenMult;
    r.blueMult = p.blueMult * c.blueMult;
    r.alphaMult = p.alphaMult * c.alphaMult;
    r.redAdd = p.redMult * c.redAdd + p.redAdd;
    r.greenAdd = p.greenMult * c.greenAdd + p.greenAdd;
    r.blueAdd = p.blueMult * c.blueAdd + p.blueAdd;
    r.alphaAdd = p.alphaMult * c.alphaAdd + p.alphaAdd;
    return r;
}

}
