#pragma once
// Keeps one stream's timestamps usable when the file's are not. A damaged
// tag can carry any time at all (days ahead, far negative); played as it is,
// the picture would wait for it forever. A time that leaps more than
// kMaxLeapMs from the stream's last good one is taken as broken and replaced
// by that last time, unless the tags after it agree with it: then the file's
// timeline itself jumped (streams joined end to end) and the rest is shifted
// to carry on smoothly from where the stream was.

#include <cstdint>

namespace velmora::flv {

class TimestampRepair {
public:
    // Far above any real gap between two tags of one stream (slide shows
    // run a frame every few seconds).
    static constexpr std::int64_t kMaxLeapMs = 10000;
    // Tags that must agree with a leap before it is believed.
    static constexpr int kAgreeingTags = 3;

    std::int64_t repair(std::int64_t timestampMs);
    void reset() { *this = TimestampRepair(); }

private:
    bool m_started { false };
    std::int64_t m_last { 0 };
    std::int64_t m_offset { 0 };
    int m_outliers { 0 };
    std::int64_t m_lastOutlier { 0 };
};

}
