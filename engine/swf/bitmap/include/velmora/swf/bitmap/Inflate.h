#pragma once
// zlib inflation with an output cap, for the compressed pixel and alpha
// planes. The cap is the size the caller expects: a stream that would expand
// beyond it is cut there, so a "zlib bomb" costs nothing.

#include <velmora/swf/bitmap/Bitmap.h>

namespace velmora::swf::bitmap {

// Inflates at most maxOutput bytes. A stream that ends early returns what it
// produced (callers check that they got enough); a corrupt stream is an error.
Result<std::vector<uint8_t>> inflateCapped(Bytes input, std::size_t maxOutput);

}
