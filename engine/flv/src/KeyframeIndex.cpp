#include <velmora/flv/KeyframeIndex.h>

#include <algorithm>

namespace velmora::flv {

namespace {
constexpr std::int64_t kAudioPointSpacingMs = 1000;
}

void KeyframeIndex::insert(std::vector<SeekPoint>& points, SeekPoint point)
{
    // Points usually arrive in file order; a seek backwards re-reads tags
    // already known, which must not add them twice.
    auto at = std::lower_bound(points.begin(), points.end(), point,
        [](const SeekPoint& a, const SeekPoint& b) { return a.fileOffset < b.fileOffset; });
    if (at != points.end() && at->fileOffset == point.fileOffset)
        return;
    points.insert(at, point);
}

void KeyframeIndex::addVideo(SeekPoint point) { insert(m_video, point); }

void KeyframeIndex::addAudio(SeekPoint point)
{
    auto after = std::lower_bound(m_audio.begin(), m_audio.end(), point,
        [](const SeekPoint& a, const SeekPoint& b) { return a.fileOffset < b.fileOffset; });
    if (after != m_audio.begin() && point.timestampMs - std::prev(after)->timestampMs < kAudioPointSpacingMs)
        return;
    if (after != m_audio.end() && after->fileOffset != point.fileOffset
        && after->timestampMs - point.timestampMs < kAudioPointSpacingMs)
        return;
    insert(m_audio, point);
}

std::optional<SeekPoint> KeyframeIndex::atOrBefore(std::int64_t timestampMs) const
{
    const auto& points = m_video.empty() ? m_audio : m_video;
    // Timestamps may go backwards in a broken file, so look at all of them and
    // take the latest in the file among those not after the target.
    std::optional<SeekPoint> best;
    for (const auto& point : points) {
        if (point.timestampMs <= timestampMs)
            best = point;
    }
    return best;
}

}
