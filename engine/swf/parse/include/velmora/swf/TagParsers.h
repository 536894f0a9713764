#pragma once
// Parsers of single records and tag bodies. Each reads only from the reader
// it is given (which holds exactly one tag body) and returns an Error instead
// of reading past it.

#include <velmora/base/Result.h>
#include <velmora/swf/BitReader.h>
#include <velmora/swf/Movie.h>
#include <velmora/swf/Records.h>

#include <cstdint>
#include <span>

namespace velmora::swf {

Result<Rgba> readRgb(BitReader&);
Result<Rgba> readRgba(BitReader&);
Result<Matrix> readMatrix(BitReader&);
Result<ColorTransform> readColorTransform(BitReader&); // CXFORM
Result<ColorTransform> readColorTransformWithAlpha(BitReader&); // CXFORMWITHALPHA
Result<SoundInfo> readSoundInfo(BitReader&);
Result<std::vector<Filter>> readFilterList(BitReader&);

// DefineShape 1..4 (`version`), body after the character id.
Result<Shape> readShape(BitReader&, std::uint8_t version);
// SHAPE without styles (glyphs, morph edges). `twentieths` scales nothing; it
// only documents that coordinates may be finer than twips.
Result<std::vector<ShapeRecord>> readShapeRecords(BitReader&, std::uint8_t shapeVersion);
Result<MorphShape> readMorphShape(BitReader&, std::uint8_t version);

Result<PlaceObject> readPlaceObject(BitReader&, std::uint8_t version, std::uint8_t swfVersion);
Result<SoundStreamHead> readSoundStreamHead(BitReader&, std::uint8_t version);

}
