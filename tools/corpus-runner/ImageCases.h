#pragma once
// Cases that compare rendered frames with reference images.

#include "Case.h"
#include "ImageCompare.h"
#include "MovieCapture.h"

namespace velmora::conformance {

// swfdec/image/NAME.swf against NAME.swf.png after 10 frames.
CaseList collectSwfdecImageCases(const std::string& corpusDir);
// ruffle/**/test.toml with [image_comparisons.*].
CaseList collectRuffleImageCases(const std::string& corpusDir);
// The ActionScript 3 movies of ruffle-avm2/ that have reference pictures.
CaseList collectRuffleAvm2ImageCases(const std::string& corpusDir);

struct ImageCheck {
    std::string name;          // reference is NAME.expected.png (ruffle) or a full file name
    std::string referencePath; // absolute
    int frames { 1 };          // frames run before the capture
    std::vector<Tolerance> tolerances; // all must hold
};

// Runs the movie once, capturing each check's frame, and compares.
Outcome runImageChecks(const std::string& id, const std::string& moviePath, const std::vector<ImageCheck>& checks,
    const CaptureSettings& capture, const RunSettings& settings);

}
