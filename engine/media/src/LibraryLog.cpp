/*
 * Sets FFmpeg's log level, which is global to the process, once: the first caller reads the
 * environment and concurrent callers wait for it.
 */
#include "LibraryLog.h"

extern "C" {
#include <libavutil/log.h>
}

#include <cstdlib>
#include <cstring>
#include <mutex>

namespace velmora::media {

namespace {

int levelFromEnvironment()
{
    struct Named {
        const char* name;
        int level;
    };
    static constexpr Named kLevels[] = {
        { "quiet", AV_LOG_QUIET }, { "panic", AV_LOG_PANIC }, { "fatal", AV_LOG_FATAL }, { "error", AV_LOG_ERROR },
        { "warning", AV_LOG_WARNING }, { "info", AV_LOG_INFO }, { "verbose", AV_LOG_VERBOSE }, { "debug", AV_LOG_DEBUG },
    };
    if (const char* wanted = std::getenv("VELMORA_FFMPEG_LOG")) {
        for (const Named& named : kLevels) {
            if (std::strcmp(wanted, named.name) == 0)
                return named.level;
        }
    }
    // Reached when the variable is unset or matches no name exactly; the comparison is
    // case-sensitive, so "Debug" ends here too.
    return AV_LOG_FATAL;
}

}

void configureLibraryLog()
{
    static std::once_flag once;
    std::call_once(once, [] { av_log_set_level(levelFromEnvironment()); });
}

}
