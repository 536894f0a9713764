#pragma once
// Plays a movie headless and captures frames as images.

#include <string>
#include <vector>

#include "InputScript.h"

#include <velmora/base/Result.h>
#include <velmora/swf/render/Cairo.h>
#include <velmora/swf/render/Paint.h>

namespace velmora::conformance {

struct CaptureSettings {
    int width { 0 }; // 0x0: the stage size
    int height { 0 };
    swf::render::Quality quality { swf::render::Quality::High };
    // The user's input, delivered frame by frame.
    std::vector<InputEvent> input;
};

// `frames` lists, in increasing order, after how many frames to capture:
// 1 is the first frame as shown once the movie has loaded, n is after n - 1
// further frame ticks.
Result<std::vector<swf::render::CairoSurface>> captureMovie(const std::string& moviePath, const std::vector<int>& frames,
    const CaptureSettings& settings);

}
