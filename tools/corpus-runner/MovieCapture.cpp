#include "MovieCapture.h"

namespace velmora::conformance {

Result<std::vector<swf::render::CairoSurface>> captureMovie(const std::string&, const std::vector<int>&, CaptureSize)
{
    return Error::make("no player yet");
}

}
