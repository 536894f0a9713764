/*
 * Reads the bodies of character definitions: bitmaps, fonts, static and editable text, buttons,
 * sounds and video streams. Each reader fills one struct from a BitReader, and compressed image,
 * sound and script payloads are copied out undecoded. Glyph shapes, font codes and button actions
 * are reached by offsets, which are range checked and then followed with separate BitReaders.
 * Fonts can take two steps: a font reader creates the glyphs, and applyFontInfo fills in the name
 * and character codes afterwards. readButton builds on readButtonBody and derives a timeline for
 * the up, over and down states.
 */
#include "Check.h"
#include "Definitions.h"

#include <algorithm>
#include <climits>

namespace velmora::swf::detail {

Result<JpegBitmap> readJpegBitmap(BitReader& r, JpegSource source, const std::vector<std::uint8_t>& jpegTables)
{
    JpegBitmap b;
    b.source = source;
    if (source == JpegSource::DefineBits) {
        b.jpegTables = jpegTables;
        b.imageData = VELMORA_TRY(r.copy(r.remaining()));
        return b;
    }
    if (source == JpegSource::DefineBitsJpeg2) {
        b.imageData = VELMORA_TRY(r.copy(r.remaining()));
        return b;
    }
    std::uint32_t alphaOffset = VELMORA_TRY(r.u32());
    // An 8.8 fixed-point number: 384 / 256.0 gives 1.5. It sits between the offset and the image
    // data, so it must be consumed before the offset is compared with the remaining length.
    if (source == JpegSource::DefineBitsJpeg4)
        b.deblocking = VELMORA_TRY(r.u16()) / 256.0;
    if (alphaOffset > r.remaining())
        return Error::make("JPEG alpha offset past the end of the tag");
    b.imageData = VELMORA_TRY(r.copy(alphaOffset));
    b.compressedAlpha = VELMORA_TRY(r.copy(r.remaining()));
    return b;
}

Result<LosslessBitmap> readLosslessBitmap(BitReader& r, bool withAlpha)
{
    LosslessBitmap b;
    b.hasAlpha = withAlpha;
    std::uint8_t format = VELMORA_TRY(r.u8());
    if (format != 3 && format != 4 && format != 5)
        return Error::make("unknown lossless bitmap format " + std::to_string(format));
    b.format = static_cast<LosslessFormat>(format);
    b.width = VELMORA_TRY(r.u16());
    b.height = VELMORA_TRY(r.u16());
    // The byte stores the size less one, so 255 means 256 entries, which needs more than eight
    // bits. The other formats have no such byte, and reading one would shift the compressed data.
    if (b.format == LosslessFormat::ColorMapped8)
        b.colorTableSize = static_cast<std::uint16_t>(VELMORA_TRY(r.u8()) + 1);
    b.compressedData = VELMORA_TRY(r.copy(r.remaining()));
    return b;
}

namespace {

// Glyph shapes addressed by an offset table; `base` is the reader position
// where offsets count from. Offsets are checked to rise and stay inside.
Result<void> readGlyphs(BitReader& r, Font& font, const std::vector<std::uint32_t>& offsets, std::size_t base, std::size_t end)
{
    auto body = r.bytes();
    font.glyphs.resize(offsets.size());
    for (std::size_t i = 0; i < offsets.size(); ++i) {
        std::size_t from = base + offsets[i];
        // A glyph ends where the next begins, the last one at `end`. With base 10, offsets 8 and
        // 30 and end 60, the glyphs span bytes 18 to 40 and 40 to 60.
        std::size_t to = i + 1 < offsets.size() ? base + offsets[i + 1] : end;
        if (from > to || to > body.size())
            return Error::make("glyph offset out of range");
        // Confined to the glyph's own bytes, so a damaged shape cannot read on into its neighbour.
        BitReader glyph(body.subspan(from, to - from));
        // Equal offsets mark a glyph without an outline; it keeps its place in the list so that
        // indices still match.
        if (to > from)
            font.glyphs[i].records = VELMORA_TRY(readShapeRecords(glyph, 1));
    }
    return {};
}

}

Result<Font> readFont1(BitReader& r)
{
    Font font;
    font.version = 1;
    std::size_t base = r.position();
    if (r.remaining() == 0)
        return font;
    std::uint16_t first = VELMORA_TRY(r.u16());
    // No count is stored: the first shape starts right after the table, so its offset is the
    // table's size in bytes. A first offset of 6 means three two-byte entries, two of them still
    // to be read.
    std::size_t count = first / 2;
    std::vector<std::uint32_t> offsets { first };
    for (std::size_t i = 1; i < count; ++i)
        offsets.push_back(VELMORA_TRY(r.u16()));
    VELMORA_CHECK(readGlyphs(r, font, offsets, base, r.size()));
    return font;
}

Result<Font> readFont2(BitReader& r, std::uint8_t version)
{
    Font font;
    font.version = version;
    // Version 3 coordinates are 20 times finer: 1024 * 20 = 20480.
    font.emSquare = version >= 3 ? 20480 : 1024;
    std::uint8_t flags = VELMORA_TRY(r.u8());
    font.hasLayout = flags & 0x80;
    font.shiftJis = flags & 0x40;
    font.smallText = flags & 0x20;
    font.ansi = flags & 0x10;
    bool wideOffsets = flags & 0x08;
    font.wideCodes = flags & 0x04;
    font.italic = flags & 0x02;
    font.bold = flags & 0x01;
    font.languageCode = VELMORA_TRY(r.u8());
    std::uint8_t nameLength = VELMORA_TRY(r.u8());
    auto name = VELMORA_TRY(r.bytes(nameLength));
    // The name ends at the first zero byte, or at the full stored length when there is none.
    font.name.assign(name.begin(), std::find(name.begin(), name.end(), 0));
    std::uint16_t count = VELMORA_TRY(r.u16());
    if (count == 0 && r.remaining() == 0)
        return font;

    std::size_t base = r.position();
    std::size_t offsetSize = wideOffsets ? 4 : 2;
    // Tested before the vector is sized: 300 wide offsets need 1200 bytes.
    if (std::size_t(count) * offsetSize > r.remaining())
        return Error::make("font offset table runs past the tag");
    std::vector<std::uint32_t> offsets(count);
    for (auto& offset : offsets)
        offset = wideOffsets ? VELMORA_TRY(r.u32()) : VELMORA_TRY(r.u16());
    std::uint32_t codeTableOffset = wideOffsets ? VELMORA_TRY(r.u32()) : VELMORA_TRY(r.u16());
    std::size_t codeTableAt = base + codeTableOffset;
    // The code table may neither lie past the tag nor overlap the offsets already read. Its start
    // also serves as the end of the last glyph.
    if (codeTableAt > r.size() || codeTableAt < r.position())
        return Error::make("font code table offset out of range");
    VELMORA_CHECK(readGlyphs(r, font, offsets, base, codeTableAt));

    // readGlyphs works on absolute positions and does not advance r, so a new reader starts at the
    // code table; metrics and kerning follow the codes from there.
    BitReader rest(r.bytes().subspan(codeTableAt));
    for (auto& glyph : font.glyphs)
        glyph.code = font.wideCodes ? VELMORA_TRY(rest.u16()) : VELMORA_TRY(rest.u8());
    if (!font.hasLayout)
        return font;
    font.ascent = static_cast<std::int16_t>(VELMORA_TRY(rest.u16()));
    font.descent = static_cast<std::int16_t>(VELMORA_TRY(rest.u16()));
    font.leading = VELMORA_TRY(rest.s16());
    // Stored column by column, all advances and then all bounds, so these two loops cannot be
    // merged.
    for (auto& glyph : font.glyphs)
        glyph.advance = VELMORA_TRY(rest.s16());
    for (auto& glyph : font.glyphs)
        glyph.bounds = VELMORA_TRY(readRect(rest));
    // Kerning is optional in practice: some writers stop after the bounds, so
    // a short kerning table keeps the pairs that are complete.
    auto kerning = [&]() -> Result<void> {
        // VELMORA_TRY returns from the lambda here and not from readFont2, so a truncated table
        // only ends the loop. A pair is pushed once all three of its fields are read.
        std::uint16_t count = VELMORA_TRY(rest.u16());
        for (unsigned i = 0; i < count; ++i) {
            KerningPair pair;
            pair.left = font.wideCodes ? VELMORA_TRY(rest.u16()) : VELMORA_TRY(rest.u8());
            pair.right = font.wideCodes ? VELMORA_TRY(rest.u16()) : VELMORA_TRY(rest.u8());
            pair.adjustment = VELMORA_TRY(rest.s16());
            font.kerning.push_back(pair);
        }
        return {};
    };
    (void)kerning();
    return font;
}

// Overwrites the name, style flags and character codes of a font read earlier. No glyph count is
// read, so the font's glyphs must already be loaded: the last loop reads one code for each, and
// none for a font without glyphs.
Result<void> applyFontInfo(BitReader& r, Font& font, std::uint8_t version)
{
    std::uint8_t nameLength = VELMORA_TRY(r.u8());
    auto name = VELMORA_TRY(r.bytes(nameLength));
    std::uint8_t flags = VELMORA_TRY(r.u8());
    if (version >= 2)
        font.languageCode = VELMORA_TRY(r.u8());
    font.name.assign(name.begin(), std::find(name.begin(), name.end(), 0));
    // The bits sit elsewhere than in readFont2: bold is 0x02 here and 0x01 there, so the masks
    // cannot be shared.
    font.smallText = flags & 0x20;
    font.shiftJis = flags & 0x10;
    font.ansi = flags & 0x08;
    font.italic = flags & 0x04;
    font.bold = flags & 0x02;
    font.wideCodes = flags & 0x01;
    for (auto& glyph : font.glyphs)
        glyph.code = font.wideCodes ? VELMORA_TRY(r.u16()) : VELMORA_TRY(r.u8());
    return {};
}

Result<StaticText> readStaticText(BitReader& r, std::uint8_t version)
{
    StaticText text;
    text.version = version;
    text.bounds = VELMORA_TRY(readRect(r));
    text.matrix = VELMORA_TRY(readMatrix(r));
    unsigned glyphBits = VELMORA_TRY(r.u8());
    unsigned advanceBits = VELMORA_TRY(r.u8());
    // Both widths hold for every glyph in the tag. They come from whole bytes, which can say up to
    // 255, so they are limited before reaching the bit reads.
    if (glyphBits > 32 || advanceBits > 32)
        return Error::make("text glyph field wider than 32 bits");
    // Carries font, colour, position and height from one record to the next; a record states only
    // what changes.
    TextRecord state;
    while (true) {
        std::uint8_t flags = VELMORA_TRY(r.u8());
        if (flags == 0)
            break; // EndOfRecordsFlag
        if (!(flags & 0x80))
            return Error::make("bad text record type");
        TextRecord record;
        record.fontId = state.fontId;
        record.color = state.color;
        record.x = state.x;
        record.y = state.y;
        record.height = state.height;
        if (flags & 0x08)
            record.fontId = VELMORA_TRY(r.u16());
        if (flags & 0x04)
            record.color = version >= 2 ? VELMORA_TRY(readRgba(r)) : VELMORA_TRY(readRgb(r));
        if (flags & 0x01)
            record.x = VELMORA_TRY(r.s16());
        if (flags & 0x02)
            record.y = VELMORA_TRY(r.s16());
        // The height shares the font flag but is stored after the offsets, so it cannot move into
        // the font branch above.
        if (flags & 0x08)
            record.height = VELMORA_TRY(r.u16());
        std::uint8_t count = VELMORA_TRY(r.u8());
        record.glyphs.reserve(count);
        // 64 bits: advances are up to 32 bits wide each and add up.
        std::int64_t pen = record.x;
        for (unsigned i = 0; i < count; ++i) {
            GlyphEntry entry;
            entry.index = VELMORA_TRY(r.ub(glyphBits));
            entry.advance = VELMORA_TRY(r.sb(advanceBits));
            pen += entry.advance;
            record.glyphs.push_back(entry);
        }
        r.align();
        // A following record without an X offset goes on where this one stopped.
        state = record;
        // With x = 100 and advances of 50 and 60, the next record starts at 210 unless it gives
        // its own X. Sums outside the 32-bit range stop at its nearest end.
        state.x = static_cast<std::int32_t>(std::clamp<std::int64_t>(pen, INT32_MIN, INT32_MAX));
        text.records.push_back(std::move(record));
    }
    return text;
}

Result<EditText> readEditText(BitReader& r)
{
    EditText e;
    e.bounds = VELMORA_TRY(readRect(r));
    std::uint8_t f1 = VELMORA_TRY(r.u8());
    std::uint8_t f2 = VELMORA_TRY(r.u8());
    // The flag order is not the field order: the text flag is the highest bit of the first byte,
    // yet the text is read last, after a variable name that has no flag.
    bool hasText = f1 & 0x80;
    e.wordWrap = f1 & 0x40;
    e.multiline = f1 & 0x20;
    e.password = f1 & 0x10;
    e.readOnly = f1 & 0x08;
    bool hasColor = f1 & 0x04;
    bool hasMaxLength = f1 & 0x02;
    bool hasFont = f1 & 0x01;
    bool hasFontClass = f2 & 0x80;
    e.autoSize = f2 & 0x40;
    bool hasLayout = f2 & 0x20;
    e.noSelect = f2 & 0x10;
    e.border = f2 & 0x08;
    e.wasStatic = f2 & 0x04;
    e.html = f2 & 0x02;
    e.useOutlines = f2 & 0x01;
    if (hasFont)
        e.fontId = VELMORA_TRY(r.u16());
    if (hasFontClass)
        e.fontClass = VELMORA_TRY(r.string());
    if (hasFont || hasFontClass)
        e.fontHeight = VELMORA_TRY(r.u16());
    if (hasColor)
        e.color = VELMORA_TRY(readRgba(r));
    if (hasMaxLength)
        e.maxLength = VELMORA_TRY(r.u16());
    if (hasLayout) {
        EditTextLayout layout;
        std::uint8_t align = VELMORA_TRY(r.u8());
        layout.align = align <= 3 ? static_cast<TextAlign>(align) : TextAlign::Left;
        layout.leftMargin = VELMORA_TRY(r.u16());
        layout.rightMargin = VELMORA_TRY(r.u16());
        layout.indent = VELMORA_TRY(r.u16());
        layout.leading = VELMORA_TRY(r.s16());
        e.layout = layout;
    }
    e.variableName = VELMORA_TRY(r.string());
    if (hasText)
        e.initialText = VELMORA_TRY(r.string());
    return e;
}

Result<Button> readButtonBody(BitReader& r, std::uint8_t version);

namespace {

// Reads records until a zero flag byte. From version 2 on each record also has a colour transform
// and optional filters and blend mode; in version 1 the bits 0x10 and 0x20 consume nothing.
Result<std::vector<ButtonRecord>> readButtonRecords(BitReader& r, std::uint8_t version)
{
    std::vector<ButtonRecord> records;
    while (true) {
        std::uint8_t flags = VELMORA_TRY(r.u8());
        if (flags == 0)
            break; // CharacterEndFlag
        ButtonRecord b;
        bool hasBlendMode = flags & 0x20;
        bool hasFilters = flags & 0x10;
        b.stateHitTest = flags & 0x08;
        b.stateDown = flags & 0x04;
        b.stateOver = flags & 0x02;
        b.stateUp = flags & 0x01;
        b.characterId = VELMORA_TRY(r.u16());
        b.depth = VELMORA_TRY(r.u16());
        b.matrix = VELMORA_TRY(readMatrix(r));
        if (version >= 2) {
            b.colorTransform = VELMORA_TRY(readColorTransformWithAlpha(r));
            if (hasFilters)
                b.filters = VELMORA_TRY(readFilterList(r));
            if (hasBlendMode) {
                std::uint8_t mode = VELMORA_TRY(r.u8());
                b.blendMode = mode >= 1 && mode <= 14 ? static_cast<BlendMode>(mode) : BlendMode::Normal;
            }
        }
        records.push_back(std::move(b));
    }
    return records;
}

}

namespace {

// Builds a one-frame timeline from the records whose chosen state flag is set. The member pointer
// lets one function serve several states, and a record flagged for both up and over lands in both
// timelines. With no match the frame is still there, only empty.
Timeline stateTimeline(const std::vector<ButtonRecord>& records, bool ButtonRecord::*state)
{
    Frame frame;
    for (const auto& record : records) {
        if (!(record.*state))
            continue;
        PlaceObject place;
        place.version = 3;
        place.depth = record.depth;
        place.characterId = record.characterId;
        place.matrix = record.matrix;
        place.colorTransform = record.colorTransform;
        if (!record.filters.empty())
            place.filters = record.filters;
        place.blendMode = record.blendMode;
        frame.tags.push_back(std::move(place));
    }
    Timeline timeline;
    timeline.declaredFrameCount = 1;
    timeline.frames.push_back(std::move(frame));
    return timeline;
}

}

// The timelines are derived from the finished records, so parsing comes first. Hit-test records
// get no timeline and are found only through button.records.
Result<Button> readButton(BitReader& r, std::uint8_t version)
{
    auto button = VELMORA_TRY(readButtonBody(r, version));
    button.upState = stateTimeline(button.records, &ButtonRecord::stateUp);
    button.overState = stateTimeline(button.records, &ButtonRecord::stateOver);
    button.downState = stateTimeline(button.records, &ButtonRecord::stateDown);
    return button;
}

Result<Button> readButtonBody(BitReader& r, std::uint8_t version)
{
    Button button;
    button.version = version;
    // Version 1 has a single script, the rest of the tag, stored as one entry whose conditions are
    // never read from the stream.
    if (version == 1) {
        button.records = VELMORA_TRY(readButtonRecords(r, 1));
        ButtonCondAction action;
        action.actions = VELMORA_TRY(r.copy(r.remaining()));
        button.actions.push_back(std::move(action));
        return button;
    }
    button.trackAsMenu = VELMORA_TRY(r.u8()) & 1;
    // The action offset counts from its own field, so that position is taken before the read. With
    // the field at byte 1 and a value of 40, the actions start at byte 41.
    std::size_t offsetAt = r.position();
    std::uint16_t actionOffset = VELMORA_TRY(r.u16());
    button.records = VELMORA_TRY(readButtonRecords(r, 2));
    if (actionOffset == 0)
        return button;
    std::size_t at = offsetAt + actionOffset;
    if (at < r.position() || at > r.size())
        return button; // a bad offset loses the scripts, not the button
    BitReader actions(r.bytes().subspan(at));
    while (actions.remaining() >= 4) {
        std::uint16_t size = VELMORA_TRY(actions.u16());
        ButtonCondAction cond;
        cond.conditions = VELMORA_TRY(actions.u16());
        // The size includes its own four header bytes: 20 means 16 bytes of actions. A size below
        // 4, zero included, or one past the end takes all that is left, which also ends the loop.
        std::size_t length = size >= 4 && size - 4u <= actions.remaining() ? size - 4u : actions.remaining();
        cond.actions = VELMORA_TRY(actions.copy(length));
        button.actions.push_back(std::move(cond));
        if (size == 0)
            break; // the last condition has size 0
    }
    return button;
}

Result<Sound> readSound(BitReader& r)
{
    Sound s;
    std::uint8_t flags = VELMORA_TRY(r.u8());
    // One byte packs four fields: 0x3E is format code 3, rate code 3, 16 bit and mono.
    s.params.format = static_cast<SoundFormat>(flags >> 4);
    s.params.rateCode = (flags >> 2) & 3;
    s.params.is16Bit = flags & 0x02;
    s.params.stereo = flags & 0x01;
    s.sampleCount = VELMORA_TRY(r.u32());
    s.data = VELMORA_TRY(r.copy(r.remaining()));
    return s;
}

Result<VideoStream> readVideoStream(BitReader& r)
{
    VideoStream v;
    v.frameCount = VELMORA_TRY(r.u16());
    v.width = VELMORA_TRY(r.u16());
    v.height = VELMORA_TRY(r.u16());
    std::uint8_t flags = VELMORA_TRY(r.u8());
    // Three bits above the smoothing bit: 0x05 gives deblocking 2 with smoothing on.
    v.deblocking = (flags >> 1) & 7;
    v.smoothing = flags & 1;
    v.codecId = VELMORA_TRY(r.u8());
    return v;
}

}
