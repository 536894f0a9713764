/*
 * Keeps a stream's timestamps continuous by adding an offset that changes only when several
 * outliers in a row agree with each other. A lone outlier gets the last good time instead.
 */
#include <velmora/flv/TimestampRepair.h>

namespace velmora::flv {

namespace {
std::int64_t distance(std::int64_t a, std::int64_t b) { return a > b ? a - b : b - a; }
}

std::int64_t TimestampRepair::repair(std::int64_t timestampMs)
{
    if (!m_started) {
        m_started = true;
        m_last = timestampMs;
        return timestampMs;
    }
    std::int64_t shifted = timestampMs + m_offset;
    if (distance(shifted, m_last) <= kMaxLeapMs) {
        m_last = shifted;
        m_outliers = 0;
        return shifted;
    }
    // Out of line. Does it continue the previous outlier?
    if (m_outliers > 0 && distance(timestampMs, m_lastOutlier) <= kMaxLeapMs)
        ++m_outliers;
    else
        m_outliers = 1;
    m_lastOutlier = timestampMs;
    if (m_outliers >= kAgreeingTags) {
        // Maps the new run onto the last good time: with m_last 5000 and a tag at 90000 the offset
        // is -85000, so a tag at 90040 becomes 5040.
        m_offset = m_last - timestampMs;
        m_outliers = 0;
        return m_last;
    }
    return m_last;
}

}
