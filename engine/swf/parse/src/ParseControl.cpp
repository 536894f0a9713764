/*
 * Turns placement tags and sound stream heads into plain structs. Fields are pulled from a
 * BitReader in stream order, and flag bytes near the front decide which later fields exist, so
 * each read relies on the earlier ones having consumed exactly their bytes. A failed mandatory
 * read leaves through VELMORA_TRY with the error, while a few late fields tolerate missing bytes.
 */
#include <velmora/swf/TagParsers.h>

namespace velmora::swf {

namespace {

Result<PlaceObject> readPlaceObject1(BitReader& r)
{
    PlaceObject p;
    p.version = 1;
    p.characterId = VELMORA_TRY(r.u16());
    p.depth = VELMORA_TRY(r.u16());
    p.matrix = VELMORA_TRY(readMatrix(r));
    // The colour transform is optional: present when bytes remain.
    if (r.remaining() > 0)
        p.colorTransform = VELMORA_TRY(readColorTransform(r));
    return p;
}

}

Result<PlaceObject> readPlaceObject(BitReader& r, std::uint8_t version, std::uint8_t swfVersion)
{
    if (version == 1)
        return readPlaceObject1(r);
    PlaceObject p;
    p.version = version;
    // Both flag bytes come ahead of the depth. Below version 3 there is no second byte; flags3
    // stays 0, so each option it carries reads as absent.
    std::uint8_t flags = VELMORA_TRY(r.u8());
    std::uint8_t flags3 = version >= 3 ? VELMORA_TRY(r.u8()) : 0;
    bool hasClipActions = flags & 0x80;
    bool hasClipDepth = flags & 0x40;
    bool hasName = flags & 0x20;
    bool hasRatio = flags & 0x10;
    bool hasColorTransform = flags & 0x08;
    bool hasMatrix = flags & 0x04;
    bool hasCharacter = flags & 0x02;
    p.move = flags & 0x01;
    bool hasOpaqueBackground = flags3 & 0x40;
    bool hasVisible = flags3 & 0x20;
    bool hasImage = flags3 & 0x10;
    bool hasClassName = flags3 & 0x08;
    bool hasCacheAsBitmap = flags3 & 0x04;
    bool hasBlendMode = flags3 & 0x02;
    bool hasFilterList = flags3 & 0x01;

    p.depth = VELMORA_TRY(r.u16());
    if (hasClassName || (hasImage && hasCharacter))
        p.className = VELMORA_TRY(r.string());
    if (hasCharacter)
        p.characterId = VELMORA_TRY(r.u16());
    if (hasMatrix)
        p.matrix = VELMORA_TRY(readMatrix(r));
    if (hasColorTransform)
        p.colorTransform = VELMORA_TRY(readColorTransformWithAlpha(r));
    if (hasRatio)
        p.ratio = VELMORA_TRY(r.u16());
    if (hasName)
        p.name = VELMORA_TRY(r.string());
    if (hasClipDepth)
        p.clipDepth = VELMORA_TRY(r.u16());
    if (hasFilterList)
        p.filters = VELMORA_TRY(readFilterList(r));
    if (hasBlendMode) {
        std::uint8_t mode = VELMORA_TRY(r.u8());
        // Codes 1 to 14 map straight to the enum; 0 and anything from 15 up fall back to Normal
        // rather than failing the tag.
        p.blendMode = mode >= 1 && mode <= 14 ? static_cast<BlendMode>(mode) : BlendMode::Normal;
    }
    if (hasCacheAsBitmap) {
        // Some writers set the flag and leave the byte out.
        auto cache = r.u8();
        // Tested directly instead of through VELMORA_TRY, so a missing byte means true and not an
        // error for the whole tag.
        p.cacheAsBitmap = cache ? cache.value() != 0 : true;
    }
    if (hasVisible)
        p.visible = VELMORA_TRY(r.u8()) != 0;
    // The format document lists the colour under the visible flag, but the
    // flag that announces it is PlaceFlagOpaqueBackground; reading it under
    // HasVisible would leave that flag meaning nothing.
    if (hasOpaqueBackground)
        p.backgroundColor = VELMORA_TRY(readRgba(r));
    if (hasClipActions) {
        // CLIPACTIONS: kept unparsed for a later scripting layer. A
        // reserved 16-bit field opens it, in SWF 5 and later.
        (void)swfVersion;
        auto rest = r.rest();
        p.clipActions.assign(rest.begin(), rest.end());
    }
    return p;
}

Result<SoundStreamHead> readSoundStreamHead(BitReader& r, std::uint8_t version)
{
    SoundStreamHead h;
    h.version = version;
    std::uint8_t playback = VELMORA_TRY(r.u8());
    // The top four bits of the playback byte are ignored; only the stream byte below supplies a
    // format.
    h.playback.format = SoundFormat::PcmLittleEndian;
    h.playback.rateCode = (playback >> 2) & 3;
    h.playback.is16Bit = playback & 0x02;
    h.playback.stereo = playback & 0x01;
    std::uint8_t stream = VELMORA_TRY(r.u8());
    // A stream byte of 0x2B gives format code 2, rate code 2, 16 bit and stereo.
    h.stream.format = static_cast<SoundFormat>(stream >> 4);
    h.stream.rateCode = (stream >> 2) & 3;
    h.stream.is16Bit = stream & 0x02;
    h.stream.stereo = stream & 0x01;
    h.sampleCountPerBlock = VELMORA_TRY(r.u16());
    // Only MP3 streams carry the seek value, and a tag that ends before it is still accepted.
    if (h.stream.format == SoundFormat::Mp3 && r.remaining() >= 2)
        h.latencySeek = VELMORA_TRY(r.s16());
    return h;
}

}
