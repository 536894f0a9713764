#pragma once
// Reads an FLV file tag by tag. Nothing in the file is trusted: a size that
// runs past the end stops reading cleanly (a truncated file plays up to
// there), and bytes that are not a tag make the reader look for the next
// plausible tag (a bounded search), so garbage costs time and memory in
// proportion to its size at most. Every tag read adds to a seek index.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include <velmora/base/Result.h>
#include <velmora/flv/ByteSource.h>
#include <velmora/flv/FlvMetadata.h>
#include <velmora/flv/FlvTag.h>
#include <velmora/flv/KeyframeIndex.h>

namespace velmora::flv {

struct FlvHeader {
    std::uint8_t version { 1 };
    bool hasAudio { false }; // as the header claims; tags decide
    bool hasVideo { false };
    std::uint64_t dataOffset { 9 };
};

enum class ReadStatus : std::uint8_t {
    Tag,
    End,
};

class FlvDemuxer {
public:
    static Result<std::unique_ptr<FlvDemuxer>> open(std::unique_ptr<ByteSource>);
    static Result<std::unique_ptr<FlvDemuxer>> openFile(const std::string& path);

    const FlvHeader& header() const { return m_header; }
    // From the first onMetaData call near the start of the file.
    const FlvMetadata& metadata() const { return m_metadata; }

    // The next audio, video or script tag. Encrypted tags and tags too short
    // for their own header fields are passed over.
    ReadStatus next(FlvTag& out);
    // Back to the first tag.
    void rewind();
    // Moves to the latest seek point whose picture shows at or before the
    // time and returns that presentation time (0 and the first tag when there is none). Unknown parts of the
    // file are scanned, reading tag headers only, to find it.
    std::int64_t seekToKeyframe(std::int64_t timestampMs);

    // The timestamp of the last tag in the file, read through the final
    // back-pointer; nullopt when that is missing or broken.
    std::optional<std::int64_t> lastTimestampMs() const;

    const KeyframeIndex& index() const { return m_index; }
    unsigned resyncCount() const { return m_resyncs; }
    bool truncated() const { return m_truncated; }
    std::uint64_t position() const { return m_position; }

private:
    enum class Parse : std::uint8_t {
        Ok,
        Skip,    // a well-formed tag we do not deliver
        Garbage, // not a tag: resynchronise
        End,     // clean end of data, or a tag cut off by the end
    };
    enum class Payload : std::uint8_t {
        Read,
        HeaderOnly,
    };

    explicit FlvDemuxer(std::unique_ptr<ByteSource>);
    Result<void> readHeader();
    void readMetadata();
    Parse parseAt(std::uint64_t offset, Payload, FlvTag& out, std::uint64_t& nextOffset);
    bool plausibleTagAt(std::uint64_t offset) const;
    std::optional<std::uint64_t> resync(std::uint64_t from);
    void remember(const FlvTag&, std::uint64_t nextOffset);
    void scanUntil(std::int64_t timestampMs);
    std::optional<SeekPoint> checkedMetadataPoint(std::int64_t timestampMs);

    std::unique_ptr<ByteSource> m_source;
    FlvHeader m_header;
    FlvMetadata m_metadata;
    KeyframeIndex m_index;
    std::uint64_t m_firstTag { 13 };
    std::uint64_t m_position { 13 };
    // Tags from the first up to m_indexedEnd have all been seen by the index.
    std::uint64_t m_indexedEnd { 13 };
    std::int64_t m_indexedEndTimestamp { 0 };
    bool m_indexComplete { false };
    unsigned m_resyncs { 0 };
    bool m_truncated { false };
};

}
