#pragma once
// Cases that compare a movie's trace() output with a reference, exactly.

#include "Case.h"
#include "InputScript.h"

#include <cstdint>

namespace velmora::conformance {

// swfdec/trace/NAME.swf (and gnash/, custom/) against NAME.swf.trace after
// 10 frames.
CaseList collectSwfdecTraceCases(const std::string& corpusDir);
// ruffle/avm1/*/ with output.txt, and the other folders of ruffle/ that
// replay user input (input.json), for num_frames (or num_ticks) frames; the
// case id is the path of output.txt (or of each subtest's output).
CaseList collectRuffleTraceCases(const std::string& corpusDir);
// The same for the ActionScript 3 movies under ruffle-avm2/, each with a
// shorter time limit.
CaseList collectRuffleAvm2TraceCases(const std::string& corpusDir);

// Errors no script caught: ActionScript 3's reference log has them among
// the traces (the error's text on a line of its own).
enum class UncaughtErrors : std::uint8_t { Ignored, Traced };

// Plays the movie for `frames` frames (the first shown at load) and returns
// what it traced, one line per call, each ending in a newline.
// `input`: the user's input, delivered frame by frame, its mouse positions in
// device pixels, `scale` of them to a stage pixel.
std::string traceMovie(const std::string& moviePath, int frames, std::string& error,
    const std::vector<InputEvent>& input = {}, double scale = 1.0, UncaughtErrors = UncaughtErrors::Ignored);

}
