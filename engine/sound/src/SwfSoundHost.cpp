/*
 * Feeds the sound tags of a movie's timelines to m_player, in the player's own types. movieLoaded
 * has to come first: it sets the movie, rebuilds the name table and empties the block cache that
 * the later calls use. An event sound comes in as a pointer or is looked up by name, then goes to
 * the player keyed by character id. A stream block leads from its head's address to the owning
 * timeline, whose blocks the player can then read by frame. The block objects refer into the
 * movie, so the movie must outlive their use.
 */
#include <velmora/sound/SwfSoundHost.h>

#include <span>

namespace velmora::sound {

namespace {

// The stream blocks of one timeline, frame by frame.
class TimelineBlocks final : public StreamBlocks {
public:
    explicit TimelineBlocks(const swf::Timeline& timeline)
        : m_timeline(timeline)
    {
    }
    uint32_t frameCount() const override { return static_cast<uint32_t>(m_timeline.frames.size()); }
    std::optional<std::span<const uint8_t>> block(uint32_t frame) const override
    {
        // The player may ask past the end; that gives the same nullopt as a frame without a block.
        if (frame >= m_timeline.frames.size())
            return std::nullopt;
        // The first block in the frame wins; a second one in the same frame is ignored.
        for (const auto& tag : m_timeline.frames[frame].tags) {
            if (auto* block = std::get_if<swf::SoundStreamBlock>(&tag))
                return std::span<const uint8_t>(block->data);
        }
        return std::nullopt;
    }

private:
    const swf::Timeline& m_timeline;
};

// Only the block the timeline entered: for a head whose timeline cannot be
// found, the sound plays frame by frame as the timeline enters them.
class SingleBlock final : public StreamBlocks {
public:
    SingleBlock(const swf::SoundStreamBlock& block, uint32_t frame)
        : m_block(block)
        , m_frame(frame)
    {
    }
    // Keeps m_frame a valid index: for frame 7 the count is 8, and frames 0 to 6 report no block.
    uint32_t frameCount() const override { return m_frame + 1; }
    std::optional<std::span<const uint8_t>> block(uint32_t frame) const override
    {
        if (frame != m_frame)
            return std::nullopt;
        return std::span<const uint8_t>(m_block.data);
    }

private:
    const swf::SoundStreamBlock& m_block;
    uint32_t m_frame;
};

const swf::Timeline* findTimeline(const swf::Movie& movie, const swf::SoundStreamHead& head)
{
    // Compares addresses, not contents, so the head must be the object stored in the movie; an
    // equal copy finds nothing. The first test keeps an empty optional from being dereferenced.
    auto owns = [&head](const swf::Timeline& t) { return t.soundStreamHead && &*t.soundStreamHead == &head; };
    if (owns(movie.root))
        return &movie.root;
    for (const auto& [id, character] : movie.characters) {
        if (auto* sprite = std::get_if<swf::Sprite>(&character); sprite && owns(sprite->timeline))
            return &sprite->timeline;
    }
    return nullptr;
}

// Names given to characters by SymbolClass and ExportAssets.
std::map<std::string, swf::CharacterId> symbolClasses(const swf::Movie& movie)
{
    std::map<std::string, swf::CharacterId> classes;
    for (const auto& tag : movie.unknownTags) {
        // SymbolClass (76) and ExportAssets (56) share their layout: Count
        // UI16, then Count times Tag UI16 and Name STRING. Scripts' Sound
        // objects attach sounds by either name.
        if (tag.code != 76 && tag.code != 56)
            continue;
        const auto& b = tag.body;
        size_t at = 2;
        size_t count = b.size() >= 2 ? static_cast<size_t>(b[0] | (b[1] << 8)) : 0;
        // Needs two id bytes and at least one byte of name, so a count larger than the data just
        // ends the loop. Body 01 00 05 00 'a' 00 gives id 5, the name from offset 4 to 5, and then
        // at = 6.
        while (count-- > 0 && at + 2 < b.size()) {
            auto const id = static_cast<swf::CharacterId>(b[at] | (b[at + 1] << 8));
            at += 2;
            size_t end = at;
            while (end < b.size() && b[end] != 0)
                ++end;
            // A name without its closing zero is dropped, and the rest of the tag with it.
            if (end == b.size())
                break;
            // emplace keeps the first id when a name occurs twice, across tags too.
            classes.emplace(std::string(b.begin() + static_cast<std::ptrdiff_t>(at), b.begin() + static_cast<std::ptrdiff_t>(end)), id);
            at = end + 1;
        }
    }
    return classes;
}

}

SoundCoding soundCoding(const swf::SoundParams& params)
{
    return SoundCoding { static_cast<int>(params.format), params.rateCode, params.is16Bit, params.stereo };
}

SoundStyle soundStyle(const swf::SoundInfo& info)
{
    SoundStyle style;
    style.syncStop = info.syncStop;
    style.syncNoMultiple = info.syncNoMultiple;
    style.inPoint = info.inPoint;
    style.outPoint = info.outPoint;
    style.loopCount = info.loopCount;
    for (const auto& point : info.envelope)
        style.envelope.push_back({ point.position44, point.leftLevel, point.rightLevel });
    return style;
}

void SwfSoundHost::movieLoaded(const swf::Movie& movie)
{
    m_player.newMovie(movie.header.frameRate);
    m_movie = &movie;
    // The keys are head addresses, which a new movie may reuse; a stale entry would then hand out
    // blocks of the old one.
    m_blocks.clear();
    m_classes = symbolClasses(movie);
}

const swf::Sound* SwfSoundHost::soundByClassName(const std::string& name) const
{
    auto it = m_classes.find(name);
    if (it == m_classes.end() || !m_movie)
        return nullptr;
    return m_movie->get<swf::Sound>(it->second);
}

void SwfSoundHost::startSound(const swf::StartSound& start, const swf::Sound* sound)
{
    swf::CharacterId id = start.soundId;
    if (!sound && !start.className.empty()) {
        sound = soundByClassName(start.className);
        // The player caches and stops sounds by this id, so a sound found by name must carry its
        // own id instead of the tag's soundId. at() cannot throw here, as the lookup just found
        // the name.
        if (sound)
            id = m_classes.at(start.className);
    }
    if (!sound)
        return;
    SwfSoundPlayer::SoundData data { id, soundCoding(sound->params), sound->data, sound->sampleCount };
    m_player.startSound(data, soundStyle(start.info));
}

void SwfSoundHost::soundStreamHead(swf::StreamId id, const swf::SoundStreamHead&)
{
    // The timeline (re)starts its stream: the next block begins it afresh.
    m_player.stopStream(id);
}

// Gives the blocks of the timeline that owns the head, searched for once and then shared. A failed
// search is not cached, so it is repeated at the next block.
std::shared_ptr<const StreamBlocks> SwfSoundHost::blocksFor(const swf::SoundStreamHead& head)
{
    auto it = m_blocks.find(&head);
    if (it != m_blocks.end())
        return it->second;
    const swf::Timeline* timeline = m_movie ? findTimeline(*m_movie, head) : nullptr;
    if (!timeline)
        return nullptr;
    auto blocks = std::make_shared<TimelineBlocks>(*timeline);
    m_blocks.emplace(&head, blocks);
    return blocks;
}

void SwfSoundHost::soundStreamBlock(
    swf::StreamId id, const swf::SoundStreamHead& head, const swf::SoundStreamBlock& block, std::uint32_t frame)
{
    auto blocks = blocksFor(head);
    if (!blocks)
        blocks = std::make_shared<SingleBlock>(block, frame);
    m_player.streamFrameEntered(id, soundCoding(head.stream), head.latencySeek, std::move(blocks), frame);
}

void SwfSoundHost::soundStreamStop(swf::StreamId id)
{
    m_player.stopStream(id);
}

void SwfSoundHost::stopAllSounds()
{
    m_player.stopAll();
}

}
