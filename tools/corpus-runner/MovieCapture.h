#pragma once
// Plays a movie headless and captures frames as images.

#include <optional>
#include <string>
#include <vector>

#include <velmora/base/Result.h>
#include <velmora/swf/render/Cairo.h>

namespace velmora::conformance {

struct CaptureSize {
    int width { 0 };
    int height { 0 };
};

// `frames` lists, in increasing order, after how many frames to capture
// (1 = the first frame as displayed). A size of 0x0 means the stage size.
Result<std::vector<swf::render::CairoSurface>> captureMovie(const std::string& moviePath, const std::vector<int>& frames,
    CaptureSize size);

}
