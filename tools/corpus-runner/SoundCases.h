#pragma once
// Cases that compare a movie's sound with reference PCM.

#include "Case.h"

namespace velmora::conformance {

// swfdec/sound/NAME.swf against NAME.swf.FRAME.N.raw: the Nth sound started
// in that frame (frame 1 is the first frame shown), over 10 frames.
CaseList collectSwfdecSoundCases(const std::string& corpusDir);

}
