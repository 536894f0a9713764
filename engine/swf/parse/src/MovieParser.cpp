/*
 * Turns the tags of an unpacked movie into the model. One MovieParser walks the root tags, and a
 * sprite tag runs the same loop over its own body into its own timeline. Control tags gather in a
 * pending frame until a ShowFrame closes it, while definitions go into the character map by id;
 * tags that add to a character must follow its definition. A tag that fails becomes an error entry
 * and the loop goes on. A running size estimate, shared by root and sprites, stops loading once it
 * passes the limit. Strings of old versions are converted in a last pass.
 */
#include "Check.h"
#include "Definitions.h"

#include <velmora/swf/CodePage.h>
#include <velmora/swf/Parser.h>
#include <velmora/swf/TagStream.h>

namespace velmora::swf {

namespace {

using namespace detail;

// Decides whether definition tags are parsed and whether a background colour may become that of
// the movie.
enum class Scope : std::uint8_t { Root, Sprite };

// Frames are numbered with 16 bits wherever the format refers to them.
constexpr std::size_t maxFrames = 65535;

// Approximate heap and object size of what a tag added to the model.
struct SizeEstimate {
    // std::visit picks the overload by character type, so a new type in Character needs one here
    // too.
    std::size_t operator()(const Shape& s) const
    {
        return sizeof(Shape) + s.records.size() * sizeof(ShapeRecord) + styles(s.styles);
    }
    std::size_t operator()(const MorphShape& m) const
    {
        return sizeof(MorphShape) + (m.startRecords.size() + m.endRecords.size()) * sizeof(ShapeRecord)
            + m.fills.size() * sizeof(MorphFillStyle) + m.lines.size() * sizeof(MorphLineStyle);
    }
    std::size_t operator()(const JpegBitmap& b) const
    {
        return sizeof(JpegBitmap) + b.imageData.size() + b.jpegTables.size() + b.compressedAlpha.size();
    }
    std::size_t operator()(const LosslessBitmap& b) const { return sizeof(b) + b.compressedData.size(); }
    std::size_t operator()(const Font& f) const
    {
        std::size_t n = sizeof(Font) + f.kerning.size() * sizeof(KerningPair);
        for (const auto& g : f.glyphs)
            n += sizeof(Glyph) + g.records.size() * sizeof(ShapeRecord);
        return n;
    }
    std::size_t operator()(const StaticText& t) const
    {
        std::size_t n = sizeof(StaticText);
        for (const auto& r : t.records)
            n += sizeof(TextRecord) + r.glyphs.size() * sizeof(GlyphEntry);
        return n;
    }
    std::size_t operator()(const EditText& e) const
    {
        return sizeof(EditText) + e.variableName.size() + (e.initialText ? e.initialText->size() : 0);
    }
    // The tags and frames of a sprite were already charged while parseTags filled its timeline;
    // adding them here would count them twice.
    std::size_t operator()(const Sprite&) const { return sizeof(Sprite); }
    std::size_t operator()(const Button& b) const
    {
        std::size_t n = sizeof(Button) + b.records.size() * (sizeof(ButtonRecord) + sizeof(ControlTag));
        for (const auto& a : b.actions)
            n += sizeof(a) + a.actions.size();
        return n;
    }
    // A stream has no packets yet when it is defined. parseVideoFrame charges them as they arrive.
    std::size_t operator()(const VideoStream& v) const { return sizeof(v); }
    std::size_t operator()(const Sound& s) const { return sizeof(s) + s.data.size(); }
    static std::size_t styles(const StyleArrays& s)
    {
        return s.fills.size() * sizeof(FillStyle) + s.lines.size() * sizeof(LineStyle);
    }
};

class MovieParser {
public:
    // `rootBase`: offset of the root tags in the uncompressed file.
    MovieParser(Movie& movie, const LoadLimits& limits, std::size_t rootBase)
        : m_movie(movie)
        , m_limits(limits)
        , m_base(rootBase)
    {
    }

    // Parses tags into `timeline` until End or the data runs out. `base` is
    // the offset of `data` within the uncompressed file, for error reports.
    // Returns true when an End tag was seen.
    bool parseTags(std::span<const std::uint8_t> data, std::size_t base, Timeline& timeline, Scope scope)
    {
        TagStream stream(data);
        Frame pending;
        while (auto tag = stream.next()) {
            // Tested before a tag is handled, so the tag that crosses the limit is still kept and
            // loading stops at the next one.
            if (overBudget())
                return false;
            // A flat charge per tag, so that a long run of empty tags also reaches the limit.
            m_spent += sizeof(ControlTag);
            if (tag->truncated())
                m_movie.truncated = true;
            if (tag->code == 0) {
                // Tags after the last ShowFrame still make a frame when the
                // declared count has room for it.
                if (!pending.tags.empty() && timeline.frames.size() < timeline.declaredFrameCount)
                    pushFrame(timeline, pending);
                return true;
            }
            // A ShowFrame closes the frame even when it is empty, because later frames would
            // otherwise move to lower numbers.
            if (tag->code == 1) {
                pushFrame(timeline, pending);
                continue;
            }
            // A tag cut short by the end of the data is not parsed: its
            // frame cannot complete anyway.
            if (tag->truncated())
                break;
            // An error ends this tag alone. Its position is reported relative to the whole
            // uncompressed file, which is why the base is added to the stream's own offset.
            auto result = parseTag(*tag, timeline, pending, scope);
            if (!result)
                m_movie.errors.push_back({ tag->code, base + tag->offset, result.error().message });
        }
        // Without an End tag the pending frame is dropped, and the caller learns of it through the
        // return value.
        return false;
    }

    // Spending is shared, so when a sprite's loop stops here, the root loop stops too before its
    // next tag. The flag keeps the message from being entered twice.
    bool overBudget()
    {
        if (m_spent <= m_limits.maxModelBytes)
            return false;
        if (!m_budgetReported) {
            // Code 0 and offset 0, since the message concerns the movie and not one tag.
            m_movie.errors.push_back({ 0, 0, "movie is too large to load completely" });
            m_budgetReported = true;
        }
        m_movie.truncated = true;
        return true;
    }

private:
    void pushFrame(Timeline& timeline, Frame& pending)
    {
        // Past 65535 frames the pending content is discarded, though the frame is still charged
        // below, so the budget can end such a movie.
        if (timeline.frames.size() < maxFrames)
            timeline.frames.push_back(std::move(pending));
        // Needed in both cases: a moved-from frame has no guaranteed content, and a discarded one
        // still holds its tags, which would leak into the next frame.
        pending = Frame {};
        m_spent += sizeof(Frame);
    }

    Result<void> define(CharacterId id, Character character)
    {
        // Must come before the emplace, which moves the character away. A duplicate is charged as
        // well, although it is not stored.
        m_spent += std::visit(SizeEstimate {}, character);
        // The first definition of an id wins; later ones are ignored.
        if (!m_movie.characters.emplace(id, std::move(character)).second)
            return Error::make("character " + std::to_string(id) + " is defined twice");
        return {};
    }

    void addControl(Frame& frame, ControlTag tag)
    {
        // Adds just the variable-sized parts; parseTags has already charged the fixed size of the
        // tag.
        if (auto* place = std::get_if<PlaceObject>(&tag)) {
            m_spent += place->clipActions.size();
            if (place->filters)
                m_spent += place->filters->size() * sizeof(Filter);
        } else if (auto* block = std::get_if<SoundStreamBlock>(&tag)) {
            m_spent += block->data.size();
        } else if (auto* actions = std::get_if<ActionBlock>(&tag)) {
            m_spent += actions->actions.size();
        }
        frame.tags.push_back(std::move(tag));
    }

    // Handles the tags that both scopes allow and passes the others on to parseRootTag or
    // keepOpaque. Values are read in the order in which they lie in the body, so the reads can't
    // be rearranged.
    Result<void> parseTag(const Tag& tag, Timeline& timeline, Frame& frame, Scope scope)
    {
        BitReader r(tag.body);
        std::uint8_t version = m_movie.header.version;
        switch (tag.code) {
        // Control tags, allowed in sprites too.
        case 4:
        case 26:
        case 70: {
            std::uint8_t placeVersion = tag.code == 4 ? 1 : tag.code == 26 ? 2 : 3;
            // The tag is read in full before it is added, so a failed read leaves no half-filled
            // entry in the frame.
            addControl(frame, VELMORA_TRY(readPlaceObject(r, placeVersion, version)));
            return {};
        }
        case 5: {
            RemoveObject remove;
            remove.characterId = VELMORA_TRY(r.u16());
            remove.depth = VELMORA_TRY(r.u16());
            addControl(frame, remove);
            return {};
        }
        // This form carries no character id, so characterId stays empty.
        case 28: {
            RemoveObject remove;
            remove.depth = VELMORA_TRY(r.u16());
            addControl(frame, remove);
            return {};
        }
        case 43: {
            std::string label = VELMORA_TRY(r.string());
            // Labels are stored beside the tags and do not pass through addControl, so they are
            // charged here.
            m_spent += label.size();
            frame.labels.push_back(std::move(label));
            return {};
        }
        case 15: {
            StartSound start;
            start.soundId = VELMORA_TRY(r.u16());
            start.info = VELMORA_TRY(readSoundInfo(r));
            addControl(frame, std::move(start));
            return {};
        }
        case 89: {
            StartSound start;
            start.className = VELMORA_TRY(r.string());
            start.info = VELMORA_TRY(readSoundInfo(r));
            addControl(frame, std::move(start));
            return {};
        }
        case 18:
        case 45:
            // Belongs to the timeline as a whole, not to a frame. A later head replaces an earlier
            // one.
            timeline.soundStreamHead = VELMORA_TRY(readSoundStreamHead(r, tag.code == 18 ? 1 : 2));
            return {};
        case 19: {
            SoundStreamBlock block;
            block.data = VELMORA_TRY(r.copy(r.remaining()));
            addControl(frame, std::move(block));
            return {};
        }
        case 61:
            return parseVideoFrame(r, frame);
        case 12:
        case 59: {
            ActionBlock block;
            block.init = tag.code == 59;
            // The sprite id comes before the actions and must be taken first, because the copy
            // below takes everything that remains.
            if (block.init)
                block.spriteId = VELMORA_TRY(r.u16());
            block.actions = VELMORA_TRY(r.copy(r.remaining()));
            addControl(frame, std::move(block));
            return {};
        }
        case 9: {
            SetBackgroundColor bg { VELMORA_TRY(readRgb(r)) };
            // The first colour in the root timeline becomes the movie's background. Later ones,
            // and those in sprites, are kept just as control tags in their frame.
            if (scope == Scope::Root && !m_backgroundSeen) {
                m_movie.backgroundColor = bg.color;
                m_backgroundSeen = true;
            }
            addControl(frame, bg);
            return {};
        }
        default:
            break;
        }
        // Since a sprite inside a sprite ends up here too, parseSprite is reached from root tags
        // only and the nesting never goes deeper than one level.
        if (scope == Scope::Sprite) {
            // Sprites hold control tags only; anything else is kept aside.
            keepOpaque(tag);
            return {};
        }
        return parseRootTag(tag, r);
    }

    Result<void> parseVideoFrame(BitReader& r, Frame& frame)
    {
        VideoFrameTag video;
        video.streamId = VELMORA_TRY(r.u16());
        video.frameNumber = VELMORA_TRY(r.u16());
        // The stream must have been defined by an earlier tag; otherwise the packet is dropped
        // with an error.
        auto it = m_movie.characters.find(video.streamId);
        VideoStream* stream = it == m_movie.characters.end() ? nullptr : std::get_if<VideoStream>(&it->second);
        if (!stream)
            return Error::make("video frame for unknown stream " + std::to_string(video.streamId));
        auto data = r.rest();
        m_spent += data.size();
        // A second packet for the same frame number replaces the first, but the budget has been
        // charged for both.
        stream->frames[video.frameNumber].assign(data.begin(), data.end());
        addControl(frame, video);
        return {};
    }

    Result<void> parseRootTag(const Tag& tag, BitReader& r)
    {
        switch (tag.code) {
        case 2:
        case 22:
        case 32:
        case 83: {
            std::uint8_t shapeVersion = tag.code == 2 ? 1 : tag.code == 22 ? 2 : tag.code == 32 ? 3 : 4;
            // The id is taken off here, as the body readers expect to start right after it. The
            // same holds for the definitions below.
            CharacterId id = VELMORA_TRY(r.u16());
            return define(id, VELMORA_TRY(readShape(r, shapeVersion)));
        }
        case 46:
        case 84: {
            CharacterId id = VELMORA_TRY(r.u16());
            return define(id, VELMORA_TRY(readMorphShape(r, tag.code == 46 ? 1 : 2)));
        }
        case 6:
        case 21:
        case 35:
        case 90: {
            JpegSource source = tag.code == 6 ? JpegSource::DefineBits
                : tag.code == 21             ? JpegSource::DefineBitsJpeg2
                : tag.code == 35             ? JpegSource::DefineBitsJpeg3
                                             : JpegSource::DefineBitsJpeg4;
            CharacterId id = VELMORA_TRY(r.u16());
            // Passes the tables as they stand at this point in the file, so a table tag that comes
            // later has no effect on this call.
            return define(id, VELMORA_TRY(readJpegBitmap(r, source, m_movie.jpegTables)));
        }
        case 8:
            // A repeated table tag replaces the earlier tables.
            m_movie.jpegTables.assign(tag.body.begin(), tag.body.end());
            m_spent += tag.body.size();
            return {};
        case 20:
        case 36: {
            CharacterId id = VELMORA_TRY(r.u16());
            return define(id, VELMORA_TRY(readLosslessBitmap(r, tag.code == 36)));
        }
        case 10: {
            CharacterId id = VELMORA_TRY(r.u16());
            return define(id, VELMORA_TRY(readFont1(r)));
        }
        case 48:
        case 75: {
            CharacterId id = VELMORA_TRY(r.u16());
            return define(id, VELMORA_TRY(readFont2(r, tag.code == 48 ? 2 : 3)));
        }
        case 13:
        case 62: {
            CharacterId id = VELMORA_TRY(r.u16());
            // Changes the font already in the character map, so it must have been defined before
            // this tag.
            auto it = m_movie.characters.find(id);
            Font* font = it == m_movie.characters.end() ? nullptr : std::get_if<Font>(&it->second);
            if (!font)
                return Error::make("font info for unknown font " + std::to_string(id));
            return applyFontInfo(r, *font, tag.code == 13 ? 1 : 2);
        }
        case 11:
        case 33: {
            CharacterId id = VELMORA_TRY(r.u16());
            return define(id, VELMORA_TRY(readStaticText(r, tag.code == 11 ? 1 : 2)));
        }
        case 37: {
            CharacterId id = VELMORA_TRY(r.u16());
            return define(id, VELMORA_TRY(readEditText(r)));
        }
        case 7:
        case 34: {
            CharacterId id = VELMORA_TRY(r.u16());
            return define(id, VELMORA_TRY(readButton(r, tag.code == 7 ? 1 : 2)));
        }
        case 14: {
            CharacterId id = VELMORA_TRY(r.u16());
            return define(id, VELMORA_TRY(readSound(r)));
        }
        case 17: {
            // DefineButtonSound: four (sound id, SOUNDINFO) pairs, the info
            // present only where the id is not 0.
            CharacterId id = VELMORA_TRY(r.u16());
            auto it = m_movie.characters.find(id);
            Button* button = it == m_movie.characters.end() ? nullptr : std::get_if<Button>(&it->second);
            if (!button)
                return Error::make("button sound for unknown button " + std::to_string(id));
            // Slots are filled in order. An id of 0 leaves its slot untouched, and an error
            // partway keeps the slots filled before it.
            for (auto& slot : button->sounds) {
                CharacterId soundId = VELMORA_TRY(r.u16());
                if (soundId == 0)
                    continue;
                StartSound start;
                start.soundId = soundId;
                start.info = VELMORA_TRY(readSoundInfo(r));
                slot = std::move(start);
            }
            return {};
        }
        case 60: {
            CharacterId id = VELMORA_TRY(r.u16());
            return define(id, VELMORA_TRY(readVideoStream(r)));
        }
        case 39:
            return parseSprite(tag, r);
        case 69: {
            std::uint8_t flags = VELMORA_TRY(r.u8());
            // Each mask picks one bit. Flags of 0x19, for example, set hasMetadata (0x10),
            // actionScript3 (0x08) and useNetwork (0x01).
            m_movie.fileAttributes.useDirectBlit = flags & 0x40;
            m_movie.fileAttributes.useGpu = flags & 0x20;
            m_movie.fileAttributes.hasMetadata = flags & 0x10;
            m_movie.fileAttributes.actionScript3 = flags & 0x08;
            m_movie.fileAttributes.useNetwork = flags & 0x01;
            return {};
        }
        case 56: {
            // ExportAssets: "Count UI16, then Count times Tag UI16, Name STRING".
            // The tag stays among the unknown ones too, for readers of its
            // raw form.
            std::uint16_t count = VELMORA_TRY(r.u16());
            // Also ends when the body does: a count of 3 with just two entries present yields two
            // exports and no error.
            for (std::uint16_t i = 0; i < count && r.remaining() > 0; ++i) {
                CharacterId id = VELMORA_TRY(r.u16());
                std::string name = VELMORA_TRY(r.string());
                // The length is taken here because the next line moves the name away.
                m_spent += name.size() + sizeof(CharacterId);
                // The number of finished root frames is also the zero-based index of the frame
                // being built: after two ShowFrames an export is recorded for frame 2.
                m_movie.exports.push_back({ std::move(name), id, m_movie.root.frames.size() });
            }
            keepOpaque(tag);
            return {};
        }
        case 77:
            m_movie.metadata = VELMORA_TRY(r.string());
            m_spent += m_movie.metadata.size();
            return {};
        default:
            // Unrecognised tags are kept as raw bytes and are not treated as errors.
            keepOpaque(tag);
            return {};
        }
    }

    Result<void> parseSprite(const Tag& tag, BitReader& r)
    {
        CharacterId id = VELMORA_TRY(r.u16());
        Sprite sprite;
        sprite.timeline.declaredFrameCount = VELMORA_TRY(r.u16());
        // Offset of the sprite's first inner tag in the whole file. With a base of 20, a tag
        // offset of 100, a 6-byte header and 4 bytes read for id and frame count, it is 130.
        std::size_t bodyOffset = m_base + tag.offset + tag.headerSize + r.position();
        // A sprite without an End tag is still defined, with the frames it completed, so the
        // result is not tested.
        parseTags(r.rest(), bodyOffset, sprite.timeline, Scope::Sprite);
        // The id enters the map after the inner tags are parsed. If it is already taken, the new
        // timeline is thrown away and the first character stays.
        return define(id, std::move(sprite));
    }

    void keepOpaque(const Tag& tag)
    {
        // Tag bodies are views into the file data, so the bytes are copied for the model and their
        // size is charged.
        m_spent += sizeof(OpaqueTag) + tag.body.size();
        m_movie.unknownTags.push_back({ tag.code, std::vector<std::uint8_t>(tag.body.begin(), tag.body.end()) });
    }

    // The movie and the limits are held by reference and must outlive the parser.
    Movie& m_movie;
    const LoadLimits& m_limits;
    // Stays the root offset while a sprite is parsed; the sprite's own base travels as an argument
    // of parseTags.
    std::size_t m_base { 0 };
    // Only ever grows, even when data is replaced or discarded, so it measures work done rather
    // than memory in use.
    std::size_t m_spent { 0 };
    bool m_budgetReported { false };
    bool m_backgroundSeen { false };
};

}

namespace {

// Strings of SWF 5 and earlier are in the player's code page; the model
// holds UTF-8.
void convertTimeline(Timeline& timeline, const LegacyText& legacy)
{
    // Rewrites labels and instance names in place.
    for (Frame& frame : timeline.frames) {
        for (std::string& label : frame.labels)
            label = legacy.toUtf8(label);
        for (ControlTag& tag : frame.tags)
            if (auto* place = std::get_if<PlaceObject>(&tag); place && place->name)
                place->name = legacy.toUtf8(*place->name);
    }
}

void convertLegacyStrings(Movie& movie)
{
    const LegacyText legacy;
    convertTimeline(movie.root, legacy);
    // Sprites do not nest, so one pass over the characters reaches each timeline besides the root.
    for (auto& [id, character] : movie.characters) {
        if (auto* sprite = std::get_if<Sprite>(&character)) {
            convertTimeline(sprite->timeline, legacy);
        } else if (auto* field = std::get_if<EditText>(&character)) {
            field->variableName = legacy.toUtf8(field->variableName);
            if (field->initialText)
                field->initialText = legacy.toUtf8(*field->initialText);
        } else if (auto* font = std::get_if<Font>(&character)) {
            font->name = legacy.toUtf8(font->name);
        }
    }
}

}

Result<Movie> parseMovie(std::span<const std::uint8_t> file, const LoadLimits& limits)
{
    // A file that cannot be unpacked fails here as a whole; later problems are recorded in the
    // movie instead.
    UncompressedMovie raw = VELMORA_TRY(decodeMovie(file, limits));
    Movie movie;
    movie.header = raw.header;
    movie.truncated = raw.truncated;
    // Must be set before parsing, because the End tag compares it with the frames completed so
    // far.
    movie.root.declaredFrameCount = raw.header.frameCount;
    MovieParser parser(movie, limits, raw.firstTagOffset);
    // The tag bodies point into raw.bytes, so raw has to stay alive and unchanged until parsing is
    // done.
    auto tags = std::span<const std::uint8_t>(raw.bytes).subspan(raw.firstTagOffset);
    bool ended = parser.parseTags(tags, raw.firstTagOffset, movie.root, Scope::Root);
    if (!ended)
        movie.truncated = true;
    // Runs once, after all strings are in place. A second run would treat the UTF-8 bytes as
    // legacy text and convert them again.
    if (movie.header.version <= 5)
        convertLegacyStrings(movie);
    return movie;
}

}
