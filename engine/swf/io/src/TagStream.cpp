/*
 * Splits tag data into records and reads the packed rectangle. Each call to next() decodes one
 * header at m_pos, hands out the body as a view of the same bytes, and moves m_pos past both, so
 * repeated calls walk the tags in file order. The walk ends on too few header bytes, not on an End
 * tag, which is returned like any other.
 */
#include <velmora/swf/Records.h>
#include <velmora/swf/TagStream.h>

#include <algorithm>

namespace velmora::swf {

Result<Rect> readRect(BitReader& reader)
{
    reader.align();
    // One 5-bit width (0 to 31) governs all four signed fields, which must be read in this order.
    // With a width of 15 the record takes 5 + 4 * 15 = 65 bits, and the closing align moves on to
    // the ninth byte's end.
    unsigned bits = VELMORA_TRY(reader.ub(5));
    Rect rect;
    rect.xMin = VELMORA_TRY(reader.sb(bits));
    rect.xMax = VELMORA_TRY(reader.sb(bits));
    rect.yMin = VELMORA_TRY(reader.sb(bits));
    rect.yMax = VELMORA_TRY(reader.sb(bits));
    reader.align();
    return rect;
}

std::optional<Tag> TagStream::next()
{
    // Comparing first keeps the unsigned subtraction from wrapping round to a huge count.
    std::size_t left = m_pos < m_data.size() ? m_data.size() - m_pos : 0;
    if (left < 2)
        return std::nullopt;
    Tag tag;
    tag.offset = m_pos;
    // Low byte first: the bytes 0x43 0x02 give 0x0243, which is code 9 and length 3.
    std::uint16_t word = static_cast<std::uint16_t>(m_data[m_pos] | (m_data[m_pos + 1] << 8));
    tag.code = word >> 6;
    std::uint32_t length = word & 0x3f;
    std::size_t headerSize = 2;
    // 63 is an escape, not a length: the real one follows in four bytes, so a body of exactly 63
    // bytes needs this long form.
    if (length == 0x3f) {
        // Leaves m_pos alone, so later calls stop here too.
        if (left < 6)
            return std::nullopt;
        const auto* p = m_data.data() + m_pos + 2;
        // Widening before the shift keeps a top byte of 0x80 or more out of the sign bit of int.
        length = static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8)
            | (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
        headerSize = 6;
    }
    tag.declaredLength = length;
    tag.headerSize = static_cast<std::uint8_t>(headerSize);
    std::size_t available = left - headerSize;
    // A body cut off by the end of the data is still returned, shortened; declaredLength keeps the
    // stated size so a caller can tell. This also keeps m_pos within the data.
    std::size_t take = std::min<std::size_t>(length, available);
    tag.body = m_data.subspan(m_pos + headerSize, take);
    m_pos += headerSize + take;
    return tag;
}

// The result is a string literal, so it needs no freeing. Gaps in the numbering, such as 3 and 16,
// give "Unknown".
const char* tagName(std::uint16_t code)
{
    switch (code) {
    case 0: return "End";
    case 1: return "ShowFrame";
    case 2: return "DefineShape";
    case 4: return "PlaceObject";
    case 5: return "RemoveObject";
    case 6: return "DefineBits";
    case 7: return "DefineButton";
    case 8: return "JPEGTables";
    case 9: return "SetBackgroundColor";
    case 10: return "DefineFont";
    case 11: return "DefineText";
    case 12: return "DoAction";
    case 13: return "DefineFontInfo";
    case 14: return "DefineSound";
    case 15: return "StartSound";
    case 17: return "DefineButtonSound";
    case 18: return "SoundStreamHead";
    case 19: return "SoundStreamBlock";
    case 20: return "DefineBitsLossless";
    case 21: return "DefineBitsJPEG2";
    case 22: return "DefineShape2";
    case 23: return "DefineButtonCxform";
    case 24: return "Protect";
    case 26: return "PlaceObject2";
    case 28: return "RemoveObject2";
    case 32: return "DefineShape3";
    case 33: return "DefineText2";
    case 34: return "DefineButton2";
    case 35: return "DefineBitsJPEG3";
    case 36: return "DefineBitsLossless2";
    case 37: return "DefineEditText";
    case 39: return "DefineSprite";
    case 41: return "ProductInfo";
    case 43: return "FrameLabel";
    case 45: return "SoundStreamHead2";
    case 46: return "DefineMorphShape";
    case 48: return "DefineFont2";
    case 56: return "ExportAssets";
    case 57: return "ImportAssets";
    case 58: return "EnableDebugger";
    case 59: return "DoInitAction";
    case 60: return "DefineVideoStream";
    case 61: return "VideoFrame";
    case 62: return "DefineFontInfo2";
    case 63: return "DebugID";
    case 64: return "EnableDebugger2";
    case 65: return "ScriptLimits";
    case 66: return "SetTabIndex";
    case 69: return "FileAttributes";
    case 70: return "PlaceObject3";
    case 71: return "ImportAssets2";
    case 73: return "DefineFontAlignZones";
    case 74: return "CSMTextSettings";
    case 75: return "DefineFont3";
    case 76: return "SymbolClass";
    case 77: return "Metadata";
    case 78: return "DefineScalingGrid";
    case 82: return "DoABC";
    case 83: return "DefineShape4";
    case 84: return "DefineMorphShape2";
    case 86: return "DefineSceneAndFrameLabelData";
    case 87: return "DefineBinaryData";
    case 88: return "DefineFontName";
    case 89: return "StartSound2";
    case 90: return "DefineBitsJPEG4";
    case 91: return "DefineFont4";
    case 93: return "EnableTelemetry";
    default: return "Unknown";
    }
}

}
