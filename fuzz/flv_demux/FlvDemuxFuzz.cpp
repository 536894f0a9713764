// Fuzz target: any bytes as an FLV file. Opens it, reads every tag, parses
// script data as AMF0, seeks to times taken from the input and reads on.
// Must never crash, hang or use memory beyond the input's scale.

#include <velmora/flv/Amf0.h>
#include <velmora/flv/FlvDemuxer.h>
#include <velmora/flv/FlvMetadata.h>

#include <cstddef>
#include <cstdint>
#include <vector>

using namespace velmora::flv;

namespace {

void readSome(FlvDemuxer& demuxer, int limit)
{
    FlvTag tag;
    for (int count = 0; count < limit && demuxer.next(tag) == ReadStatus::Tag; ++count) {
        if (tag.type == TagType::Script) {
            auto call = readScriptCall(tag.payload);
            if (call.ok() && isMetadataCall(call.value()))
                (void)metadataFromCall(call.value());
        }
    }
}

}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::vector<std::uint8_t> bytes(data, data + size);
    auto demuxer = FlvDemuxer::open(std::make_unique<MemorySource>(std::move(bytes)));
    if (!demuxer.ok())
        return 0;
    FlvDemuxer& reader = *demuxer.value();
    (void)reader.lastTimestampMs();
    readSome(reader, 100000);
    // Seek targets from the last bytes of the input: forwards, backwards,
    // negative, far beyond the end.
    for (std::size_t i = 0; i < 4 && i * 2 + 1 < size; ++i) {
        auto raw = static_cast<std::int16_t>((data[size - 1 - i * 2] << 8) | data[size - 2 - i * 2]);
        reader.seekToKeyframe(static_cast<std::int64_t>(raw) * 16);
        readSome(reader, 64);
    }
    reader.rewind();
    readSome(reader, 16);
    return 0;
}
