#pragma once
// How much of FFmpeg's own logging reaches standard error.

namespace velmora::media {

// FFmpeg's decoders complain on standard error about every damaged packet.
// A player meets damaged files all the time and reports what matters through
// its own errors, so by default only FFmpeg's fatal messages are printed.
// VELMORA_FFMPEG_LOG asks for more: quiet, panic, fatal, error, warning,
// info, verbose or debug. Safe to call from any thread, any number of times.
void configureLibraryLog();

}
