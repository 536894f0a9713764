#pragma once
// Turns an FFmpeg error code into one of our errors, with FFmpeg's own text.

#include <string>
#include <velmora/base/Result.h>

namespace velmora::media {

Error ffmpegError(const std::string& what, int code);

}
