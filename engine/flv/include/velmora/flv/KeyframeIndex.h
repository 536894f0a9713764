#pragma once
// Seek points found while reading: for each, the time and the file offset of
// its tag. Video key frames when the file has video; otherwise audio tags at
// least a second apart, so a sound-only file seeks without a full scan.

#include <cstdint>
#include <optional>
#include <vector>

namespace velmora::flv {

struct SeekPoint {
    std::int64_t timestampMs { 0 };
    std::uint64_t fileOffset { 0 };
};

class KeyframeIndex {
public:
    void addVideo(SeekPoint);
    void addAudio(SeekPoint);
    // The latest point at or before the time, from the video points when there
    // are any.
    std::optional<SeekPoint> atOrBefore(std::int64_t timestampMs) const;
    bool hasVideo() const { return !m_video.empty(); }
    std::size_t size() const { return m_video.size() + m_audio.size(); }

private:
    static void insert(std::vector<SeekPoint>&, SeekPoint);
    std::vector<SeekPoint> m_video; // sorted by file offset
    std::vector<SeekPoint> m_audio;
};

}
