/*
 * Walks an FLV file tag by tag, searches past damaged stretches and seeks to key frames. open()
 * reads the header and the metadata and leaves m_position at the first tag. parseAt() is the
 * shared step: next() uses it with payloads to deliver tags, scanUntil() with headers only to
 * extend the seek index. m_indexedEnd marks how far the file is indexed without a gap; it moves
 * only on a parse at exactly that offset, so reading on after a seek does not pass for a full
 * index. seekToKeyframe() sets m_position for the next() that follows.
 */
#include <velmora/flv/FlvDemuxer.h>

#include <algorithm>
#include <array>

namespace velmora::flv {

namespace {

// On disk a tag is 11 header bytes, its data, then a 4-byte back-pointer holding the size of
// header and data together.
constexpr std::uint64_t kTagHeaderSize = 11;
constexpr std::uint64_t kBackPointerSize = 4;
// How far a search for the next tag goes before it gives the rest up.
constexpr std::uint64_t kMaxResyncDistance = 8u << 20;
// onMetaData comes first in practice; do not look far for it.
constexpr int kMetadataSearchTags = 16;

std::uint32_t be24(const std::uint8_t* p) { return (std::uint32_t(p[0]) << 16) | (std::uint32_t(p[1]) << 8) | p[2]; }
std::uint32_t be32(const std::uint8_t* p) { return (std::uint32_t(p[0]) << 24) | be24(p + 1); }

bool knownTagType(std::uint8_t type) { return type == 8 || type == 9 || type == 18; }

struct RawHeader {
    std::uint8_t type { 0 };
    bool filtered { false };
    bool reservedBitsSet { false };
    std::uint32_t dataSize { 0 };
    std::int64_t timestampMs { 0 };
    std::uint32_t streamId { 0 };
};

// Needs 11 readable bytes and judges nothing; the callers test the fields. Time bytes 00 00 28
// with an upper byte of 01 give 0x01000028, or 16777256 ms; an upper byte of 80 or more gives a
// negative time.
RawHeader decodeHeader(const std::uint8_t* p)
{
    RawHeader header;
    header.reservedBitsSet = (p[0] & 0xC0) != 0;
    header.filtered = (p[0] & 0x20) != 0;
    header.type = p[0] & 0x1F;
    header.dataSize = be24(p + 1);
    // Lower 24 bits, then the upper 8 bits: together a signed 32-bit value.
    header.timestampMs = static_cast<std::int32_t>(be24(p + 4) | (std::uint32_t(p[7]) << 24));
    header.streamId = be24(p + 8);
    return header;
}

}

FlvDemuxer::FlvDemuxer(std::unique_ptr<ByteSource> source)
    : m_source(std::move(source))
{
}

Result<std::unique_ptr<FlvDemuxer>> FlvDemuxer::openFile(const std::string& path)
{
    auto source = FileSource::open(path);
    if (!source.ok())
        return source.error();
    return open(source.release_value());
}

// Only a bad header makes this fail; a file without metadata still opens.
Result<std::unique_ptr<FlvDemuxer>> FlvDemuxer::open(std::unique_ptr<ByteSource> source)
{
    if (!source)
        return Error::make("no data");
    std::unique_ptr<FlvDemuxer> demuxer(new FlvDemuxer(std::move(source)));
    if (auto header = demuxer->readHeader(); !header.ok())
        return header.error();
    demuxer->readMetadata();
    return demuxer;
}

Result<void> FlvDemuxer::readHeader()
{
    std::array<std::uint8_t, 9> bytes {};
    std::size_t got = m_source->readAt(0, bytes);
    if (got == 0)
        return Error::make("the file is empty");
    if (got < 3 || bytes[0] != 'F' || bytes[1] != 'L' || bytes[2] != 'V')
        return Error::make("not an FLV file (no FLV signature)");
    if (got < bytes.size())
        return Error::make("the FLV header is cut off");
    m_header.version = bytes[3];
    m_header.hasAudio = (bytes[4] & 0x04) != 0;
    m_header.hasVideo = (bytes[4] & 0x01) != 0;
    std::uint64_t dataOffset = be32(bytes.data() + 5);
    // Version 1 headers are 9 bytes; a nonsense offset is ignored rather
    // than followed.
    if (dataOffset < 9 || dataOffset > m_source->size())
        dataOffset = 9;
    m_header.dataOffset = dataOffset;
    // A back-pointer also stands between the header and the first tag, so with a data offset of 9
    // the first tag is at 13.
    m_firstTag = dataOffset + kBackPointerSize;
    m_position = m_firstTag;
    m_indexedEnd = m_firstTag;
    return {};
}

// Walks with an offset of its own and leaves m_position alone, so next() still delivers the tags
// looked at here. Skipped tags count toward the limit too.
void FlvDemuxer::readMetadata()
{
    std::uint64_t offset = m_firstTag;
    FlvTag tag;
    for (int count = 0; count < kMetadataSearchTags; ++count) {
        std::uint64_t next = 0;
        Parse parsed = parseAt(offset, Payload::HeaderOnly, tag, next);
        if (parsed == Parse::Garbage || parsed == Parse::End)
            break;
        // The first parse leaves the payload out, so large audio and video tags are stepped over
        // without being read; only a script tag is parsed again in full.
        if (parsed == Parse::Ok && tag.type == TagType::Script) {
            (void)parseAt(offset, Payload::Read, tag, next);
            if (auto call = readScriptCall(tag.payload); call.ok() && isMetadataCall(call.value())) {
                m_metadata = metadataFromCall(call.value());
                break;
            }
        }
        offset = next;
    }
    // A cut-off tag met while looking ahead is not reported yet; next() sets the flag again if it
    // gets there.
    m_truncated = false;
}

// Ok and Skip set nextOffset to the following tag; after Garbage or End it must not be used. Only
// after Ok is the tag filled in completely.
FlvDemuxer::Parse FlvDemuxer::parseAt(std::uint64_t offset, Payload payload, FlvTag& out, std::uint64_t& nextOffset)
{
    const std::uint64_t size = m_source->size();
    if (offset >= size)
        return Parse::End;
    // The five extra bytes hold the longest set of fields, AVC's, so one read fetches the header
    // and the fields.
    std::array<std::uint8_t, kTagHeaderSize + 5> bytes {};
    std::size_t got = m_source->readAt(offset, bytes);
    if (got < kTagHeaderSize) {
        m_truncated = true;
        return Parse::End;
    }
    RawHeader header = decodeHeader(bytes.data());
    if (header.reservedBitsSet || !knownTagType(header.type) || header.streamId != 0)
        return Parse::Garbage;
    std::uint64_t bodyStart = offset + kTagHeaderSize;
    if (bodyStart + header.dataSize > size) {
        m_truncated = true;
        return Parse::End;
    }
    // The back-pointer is stepped over unread. If the last one is missing, this lies past the end
    // and the next parse returns End.
    nextOffset = bodyStart + header.dataSize + kBackPointerSize;
    if (header.filtered)
        return Parse::Skip; // encrypted: nothing we can play

    out.type = static_cast<TagType>(header.type);
    out.timestampMs = header.timestampMs;
    out.fileOffset = offset;
    out.payload.clear();
    const std::uint8_t* body = bytes.data() + kTagHeaderSize;
    std::size_t available = got - kTagHeaderSize;
    std::uint32_t fieldBytes = 0;
    if (out.type == TagType::Audio) {
        // The buffer may already hold bytes from behind this tag, so dataSize, not the buffer,
        // decides which fields exist.
        if (header.dataSize < 1)
            return Parse::Skip;
        // For example 0xAF is format 10 (AAC), rate index 3, sixteen bits, stereo.
        out.audio.soundFormat = body[0] >> 4;
        out.audio.rateIndex = (body[0] >> 2) & 3;
        out.audio.sixteenBit = (body[0] & 2) != 0;
        out.audio.stereo = (body[0] & 1) != 0;
        out.audio.aacSequenceHeader = false;
        fieldBytes = 1;
        if (out.audio.soundFormat == 10) {
            if (header.dataSize < 2)
                return Parse::Skip;
            out.audio.aacSequenceHeader = body[1] == 0;
            fieldBytes = 2;
        }
    } else if (out.type == TagType::Video) {
        if (header.dataSize < 1)
            return Parse::Skip;
        unsigned frameType = body[0] >> 4;
        if (frameType < 1 || frameType > 5)
            return Parse::Skip;
        // For example 0x17 is a key frame (1) of codec 7 (AVC).
        out.video.frameType = static_cast<VideoFrameType>(frameType);
        out.video.codecId = body[0] & 0x0F;
        // The caller may reuse one FlvTag for many tags, so values left by an earlier AVC tag must
        // be cleared.
        out.video.avcPacketType = AvcPacketType::Nalu;
        out.video.compositionTimeMs = 0;
        fieldBytes = 1;
        if (out.video.codecId == 7 && out.video.frameType != VideoFrameType::InfoOrCommand) {
            if (header.dataSize < 5 || available < 5)
                return Parse::Skip;
            if (body[1] > 2)
                return Parse::Skip;
            out.video.avcPacketType = static_cast<AvcPacketType>(body[1]);
            // SI24: sign-extend the 24-bit value.
            std::int32_t offsetMs = static_cast<std::int32_t>(be24(body + 2) << 8) >> 8;
            // The bytes FF FF D8 give -40 ms. Only picture data keeps its offset; for the other
            // packet types it is zero.
            out.video.compositionTimeMs = out.video.avcPacketType == AvcPacketType::Nalu ? offsetMs : 0;
            fieldBytes = 5;
        }
    }
    if (payload == Payload::Read && header.dataSize > fieldBytes) {
        out.payload.resize(header.dataSize - fieldBytes);
        // The size check above passed, so a short read here means that the file shrank or could
        // not be read.
        if (m_source->readAt(bodyStart + fieldBytes, out.payload) != out.payload.size()) {
            m_truncated = true;
            return Parse::End;
        }
    }
    return Parse::Ok;
}

// Stricter than parseAt(), because resync() tries it on arbitrary bytes: an empty tag is refused
// too, and the size must be confirmed by what follows the tag.
bool FlvDemuxer::plausibleTagAt(std::uint64_t offset) const
{
    std::array<std::uint8_t, kTagHeaderSize> bytes {};
    if (m_source->readAt(offset, bytes) != bytes.size())
        return false;
    RawHeader header = decodeHeader(bytes.data());
    if (header.reservedBitsSet || !knownTagType(header.type) || header.streamId != 0 || header.dataSize == 0)
        return false;
    std::uint64_t end = offset + kTagHeaderSize + header.dataSize;
    if (end > m_source->size())
        return false;
    if (end == m_source->size())
        return true; // the last tag, its back-pointer lost
    // The back-pointer after the tag must agree with the tag's size: random
    // bytes almost never do.
    std::array<std::uint8_t, 4> back {};
    if (m_source->readAt(end, back) != back.size())
        return false;
    // A tag with 100 data bytes must be followed by the number 111.
    return be32(back.data()) == header.dataSize + kTagHeaderSize;
}

// Finds the next believable tag but does not move m_position; that is left to the caller. Callers
// start one byte past the bad offset. Each search is counted, whether it finds a tag or not.
std::optional<std::uint64_t> FlvDemuxer::resync(std::uint64_t from)
{
    ++m_resyncs;
    const std::uint64_t size = m_source->size();
    const std::uint64_t limit = std::min(size, from + kMaxResyncDistance);
    std::vector<std::uint8_t> window(64 * 1024);
    for (std::uint64_t base = from; base + kTagHeaderSize <= limit;) {
        std::size_t got = m_source->readAt(base, window);
        if (got < kTagHeaderSize)
            break;
        // A header must fit in the window whole. A full window of 65536 bytes gives 65526
        // candidates, and the next window starts at the first offset not tried, so a header across
        // the border is not missed.
        std::size_t candidates = got - kTagHeaderSize + 1;
        for (std::size_t i = 0; i < candidates; ++i) {
            const std::uint8_t* p = window.data() + i;
            // A cheap test in memory before plausibleTagAt() reads the file. It compares the whole
            // first byte, so a filtered tag is not a place to resume.
            if (!knownTagType(p[0]) || p[8] != 0 || p[9] != 0 || p[10] != 0)
                continue;
            if (plausibleTagAt(base + i))
                return base + i;
        }
        base += candidates;
    }
    return std::nullopt;
}

void FlvDemuxer::remember(const FlvTag& tag, std::uint64_t nextOffset)
{
    // Points are added from anywhere in the file, but only a tag that starts right at the indexed
    // end extends the gapless part. Tag times may go back, so the latest one is kept.
    if (tag.fileOffset == m_indexedEnd) {
        m_indexedEnd = nextOffset;
        m_indexedEndTimestamp = std::max(m_indexedEndTimestamp, tag.timestampMs);
    }
    // Key frames are indexed by presentation time: with B-frames an AVC key
    // frame shows later than its tag's time, after pictures that belong to
    // the frames before it.
    if (tag.type == TagType::Video && tag.video.seekable())
        m_index.addVideo({ tag.timestampMs + tag.video.compositionTimeMs, tag.fileOffset });
    else if (tag.type == TagType::Audio && !tag.audio.aacSequenceHeader)
        m_index.addAudio({ tag.timestampMs, tag.fileOffset });
}

// Passes over skipped tags and damage until it has a tag to deliver or the file ends.
ReadStatus FlvDemuxer::next(FlvTag& out)
{
    for (;;) {
        std::uint64_t nextOffset = 0;
        std::uint64_t offset = m_position;
        switch (parseAt(offset, Payload::Read, out, nextOffset)) {
        case Parse::Ok:
            remember(out, nextOffset);
            m_position = nextOffset;
            return ReadStatus::Tag;
        case Parse::Skip:
            if (offset == m_indexedEnd)
                m_indexedEnd = nextOffset;
            m_position = nextOffset;
            continue;
        case Parse::Garbage: {
            auto found = resync(offset + 1);
            if (!found) {
                // At the end of the file a further call returns End at once instead of repeating
                // the search.
                m_position = m_source->size();
                if (offset == m_indexedEnd)
                    m_indexComplete = true;
                return ReadStatus::End;
            }
            // The damaged stretch counts as indexed, since nothing in it can be played.
            if (offset == m_indexedEnd)
                m_indexedEnd = *found;
            m_position = *found;
            continue;
        }
        case Parse::End:
            if (offset == m_indexedEnd)
                m_indexComplete = true;
            return ReadStatus::End;
        }
    }
}

void FlvDemuxer::rewind() { m_position = m_firstTag; }

// Indexes on from m_indexedEnd until a tag is later than the time asked, or the file ends. That
// later tag is indexed as well. The read position does not change.
void FlvDemuxer::scanUntil(std::int64_t timestampMs)
{
    FlvTag tag;
    while (!m_indexComplete) {
        std::uint64_t offset = m_indexedEnd;
        std::uint64_t nextOffset = 0;
        Parse parsed = parseAt(offset, Payload::HeaderOnly, tag, nextOffset);
        if (parsed == Parse::Ok) {
            remember(tag, nextOffset);
            if (tag.timestampMs > timestampMs)
                return;
        } else if (parsed == Parse::Skip) {
            m_indexedEnd = nextOffset;
        } else if (parsed == Parse::Garbage) {
            auto found = resync(offset + 1);
            if (!found)
                m_indexComplete = true;
            else
                m_indexedEnd = *found;
        } else {
            m_indexComplete = true;
        }
    }
}

std::optional<SeekPoint> FlvDemuxer::checkedMetadataPoint(std::int64_t timestampMs)
{
    const MetadataKeyframe* candidate = nullptr;
    // The pairs are in order of time, so the last match is the latest key frame at or before the
    // target.
    for (const auto& keyframe : m_metadata.keyframes) {
        if (keyframe.seconds * 1000.0 <= static_cast<double>(timestampMs))
            candidate = &keyframe;
    }
    if (!candidate || candidate->filePosition < m_firstTag)
        return std::nullopt;
    FlvTag tag;
    std::uint64_t nextOffset = 0;
    if (parseAt(candidate->filePosition, Payload::HeaderOnly, tag, nextOffset) != Parse::Ok)
        return std::nullopt;
    // The tag may differ from the metadata by up to a second: a hint of 12.0 s accepts a tag at
    // 12.4 s but not one at 14 s.
    bool near = std::abs(static_cast<double>(tag.timestampMs) - candidate->seconds * 1000.0) <= 1000.0;
    if (tag.type != TagType::Video || !tag.video.seekable() || !near || tag.timestampMs > timestampMs)
        return std::nullopt;
    // The picture's own time must also be no later than the target: a tag at 5000 ms with an 80 ms
    // offset shows at 5080 and is refused for a target of 5040.
    SeekPoint point { tag.timestampMs + tag.video.compositionTimeMs, tag.fileOffset };
    if (point.timestampMs > timestampMs)
        return std::nullopt;
    m_index.addVideo(point);
    return point;
}

// Returns the time of the point it moved to, which can lie well before the time asked for.
std::int64_t FlvDemuxer::seekToKeyframe(std::int64_t timestampMs)
{
    std::optional<SeekPoint> fromMetadata;
    // Within the indexed part the index alone answers. Beyond it a confirmed metadata point spares
    // the scan, which has to visit every tag header on the way.
    if (!m_indexComplete && timestampMs > m_indexedEndTimestamp) {
        fromMetadata = checkedMetadataPoint(timestampMs);
        if (!fromMetadata)
            scanUntil(timestampMs);
    }
    auto best = m_index.atOrBefore(timestampMs);
    // The index may already hold a later point than the metadata's, left by reading after an
    // earlier seek; the later of the two wins.
    if (fromMetadata && (!best || fromMetadata->timestampMs > best->timestampMs))
        best = fromMetadata;
    // With no point early enough, reading starts over from the first tag.
    if (!best) {
        m_position = m_firstTag;
        return 0;
    }
    m_position = best->fileOffset;
    return best->timestampMs;
}

// Works back from the file's end without a scan: in a file of 1000 bytes whose last four say 111,
// the last tag starts at 885. Any disagreement gives no answer rather than a guess.
std::optional<std::int64_t> FlvDemuxer::lastTimestampMs() const
{
    const std::uint64_t size = m_source->size();
    if (size < m_firstTag + kTagHeaderSize + kBackPointerSize)
        return std::nullopt;
    std::array<std::uint8_t, 4> back {};
    if (m_source->readAt(size - kBackPointerSize, back) != back.size())
        return std::nullopt;
    std::uint64_t tagSize = be32(back.data());
    // The tag may not start before the first tag's place; this also keeps the subtraction below
    // from wrapping.
    if (tagSize < kTagHeaderSize || tagSize > size - kBackPointerSize - m_firstTag)
        return std::nullopt;
    std::uint64_t offset = size - kBackPointerSize - tagSize;
    std::array<std::uint8_t, kTagHeaderSize> bytes {};
    if (m_source->readAt(offset, bytes) != bytes.size())
        return std::nullopt;
    RawHeader header = decodeHeader(bytes.data());
    // The header found must name the same size as the back-pointer that led to it, or the two do
    // not belong together.
    if (!knownTagType(header.type) || header.dataSize + kTagHeaderSize != tagSize || header.timestampMs < 0)
        return std::nullopt;
    return header.timestampMs;
}

}
