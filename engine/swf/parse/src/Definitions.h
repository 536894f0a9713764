#pragma once
// Tag body parsers used by the movie parser. Each receives the body after the
// character id (when the tag has one).

#include <velmora/swf/TagParsers.h>

namespace velmora::swf::detail {

Result<JpegBitmap> readJpegBitmap(BitReader&, JpegSource, const std::vector<std::uint8_t>& jpegTables);
Result<LosslessBitmap> readLosslessBitmap(BitReader&, bool withAlpha);
Result<Font> readFont1(BitReader&);
Result<Font> readFont2(BitReader&, std::uint8_t version);
Result<void> applyFontInfo(BitReader&, Font&, std::uint8_t version);
Result<StaticText> readStaticText(BitReader&, std::uint8_t version);
Result<EditText> readEditText(BitReader&);
Result<Button> readButton(BitReader&, std::uint8_t version);
Result<Sound> readSound(BitReader&);
Result<VideoStream> readVideoStream(BitReader&);

}
