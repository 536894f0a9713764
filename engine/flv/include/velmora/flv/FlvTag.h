#pragma once
// One tag of an FLV file, with the audio or video header fields decoded and
// the codec payload that follows them.

#include <cstdint>
#include <vector>

namespace velmora::flv {

enum class TagType : std::uint8_t {
    Audio = 8,
    Video = 9,
    Script = 18,
};

struct AudioTagHeader {
    unsigned soundFormat { 0 }; // SoundFormat id (upper 4 bits)
    unsigned rateIndex { 0 };   // 0..3: 5.5, 11, 22, 44 kHz
    bool sixteenBit { true };
    bool stereo { false };
    bool aacSequenceHeader { false }; // AAC only: payload is the AudioSpecificConfig
};

enum class VideoFrameType : std::uint8_t {
    Key = 1,
    Inter = 2,
    DisposableInter = 3,
    GeneratedKey = 4,
    InfoOrCommand = 5,
};

enum class AvcPacketType : std::uint8_t {
    SequenceHeader = 0,
    Nalu = 1,
    EndOfSequence = 2,
};

struct VideoTagHeader {
    VideoFrameType frameType { VideoFrameType::Inter };
    unsigned codecId { 0 };
    AvcPacketType avcPacketType { AvcPacketType::Nalu }; // AVC only
    std::int32_t compositionTimeMs { 0 };                  // AVC only

    // A frame a decoder can start from (for AVC: a key frame's picture, not
    // its sequence header).
    bool seekable() const
    {
        return frameType == VideoFrameType::Key && (codecId != 7 || avcPacketType == AvcPacketType::Nalu);
    }
};

struct FlvTag {
    TagType type { TagType::Script };
    std::int64_t timestampMs { 0 };
    std::uint64_t fileOffset { 0 }; // of the tag's 11-byte header
    AudioTagHeader audio;
    VideoTagHeader video;
    std::vector<std::uint8_t> payload; // after the audio/video header fields
};

}
