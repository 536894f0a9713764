/*
 * Reads the small records that tag parsers share: colours, matrices, colour transforms and sound
 * settings. The bit-packed ones call align() at both ends, so they can sit between byte-wise
 * fields, and values that a flag leaves out keep the struct's defaults. Both colour transform
 * readers go through readCxform and differ only in whether alpha terms are read.
 */
#include <velmora/swf/TagParsers.h>

namespace velmora::swf {

Result<Rgba> readRgb(BitReader& r)
{
    auto b = VELMORA_TRY(r.bytes(3));
    // No alpha is stored, so the colour is fully opaque.
    return Rgba { b[0], b[1], b[2], 255 };
}

Result<Rgba> readRgba(BitReader& r)
{
    auto b = VELMORA_TRY(r.bytes(4));
    return Rgba { b[0], b[1], b[2], b[3] };
}

Result<Matrix> readMatrix(BitReader& r)
{
    r.align();
    Matrix m;
    if (VELMORA_TRY(r.flag())) {
        // One width serves both values of a pair; the scale, the rotation and the translation each
        // have their own.
        unsigned bits = VELMORA_TRY(r.ub(5));
        m.scaleX = VELMORA_TRY(r.fb(bits));
        m.scaleY = VELMORA_TRY(r.fb(bits));
    }
    if (VELMORA_TRY(r.flag())) {
        unsigned bits = VELMORA_TRY(r.ub(5));
        m.rotateSkew0 = VELMORA_TRY(r.fb(bits));
        m.rotateSkew1 = VELMORA_TRY(r.fb(bits));
    }
    unsigned bits = VELMORA_TRY(r.ub(5));
    m.translateX = VELMORA_TRY(r.sb(bits));
    m.translateY = VELMORA_TRY(r.sb(bits));
    r.align();
    return m;
}

namespace {

// CXFORM and CXFORMWITHALPHA differ only in the alpha terms. Multiply terms
// are 8.8 fixed point, add terms plain signed values.
Result<ColorTransform> readCxform(BitReader& r, bool withAlpha)
{
    r.align();
    // The add flag comes first, yet the multiply terms are stored first, so the two blocks below
    // must keep their order.
    bool hasAdd = VELMORA_TRY(r.flag());
    bool hasMult = VELMORA_TRY(r.flag());
    unsigned bits = VELMORA_TRY(r.ub(4));
    ColorTransform c;
    if (hasMult) {
        // A raw 128 gives 0.5 and 256 gives 1.0; negative factors are possible.
        c.redMult = VELMORA_TRY(r.sb(bits)) / 256.0;
        c.greenMult = VELMORA_TRY(r.sb(bits)) / 256.0;
        c.blueMult = VELMORA_TRY(r.sb(bits)) / 256.0;
        if (withAlpha)
            c.alphaMult = VELMORA_TRY(r.sb(bits)) / 256.0;
    }
    if (hasAdd) {
        c.redAdd = VELMORA_TRY(r.sb(bits));
        c.greenAdd = VELMORA_TRY(r.sb(bits));
        c.blueAdd = VELMORA_TRY(r.sb(bits));
        if (withAlpha)
            c.alphaAdd = VELMORA_TRY(r.sb(bits));
    }
    r.align();
    return c;
}

}

Result<ColorTransform> readColorTransform(BitReader& r) { return readCxform(r, false); }
Result<ColorTransform> readColorTransformWithAlpha(BitReader& r) { return readCxform(r, true); }

Result<SoundInfo> readSoundInfo(BitReader& r)
{
    std::uint8_t flags = VELMORA_TRY(r.u8());
    SoundInfo info;
    info.syncStop = flags & 0x20;
    info.syncNoMultiple = flags & 0x10;
    bool hasEnvelope = flags & 0x08;
    bool hasLoops = flags & 0x04;
    bool hasOutPoint = flags & 0x02;
    bool hasInPoint = flags & 0x01;
    // Optional fields follow from the lowest flag bit to the highest, the reverse of how the flags
    // are unpacked above.
    if (hasInPoint)
        info.inPoint = VELMORA_TRY(r.u32());
    if (hasOutPoint)
        info.outPoint = VELMORA_TRY(r.u32());
    if (hasLoops)
        info.loopCount = VELMORA_TRY(r.u16());
    if (hasEnvelope) {
        std::uint8_t count = VELMORA_TRY(r.u8());
        info.envelope.reserve(count);
        for (unsigned i = 0; i < count; ++i) {
            SoundEnvelopePoint p;
            p.position44 = VELMORA_TRY(r.u32());
            p.leftLevel = VELMORA_TRY(r.u16());
            p.rightLevel = VELMORA_TRY(r.u16());
            info.envelope.push_back(p);
        }
    }
    return info;
}

}
