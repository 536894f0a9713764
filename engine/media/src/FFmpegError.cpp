/*
 * Joins the caller's text and av_strerror()'s with a colon; unknown codes get a generic message.
 */
#include "FFmpegError.h"

extern "C" {
#include <libavutil/error.h>
}

namespace velmora::media {

Error ffmpegError(const std::string& what, int code)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return Error::make(what + ": " + text);
}

}
