#pragma once
// Parsing a whole movie. A malformed tag becomes a TagError in Movie::errors
// and the rest of the movie is kept; only a file that is not a SWF at all (or
// whose header is cut short) fails as a whole.

#include <velmora/base/Result.h>
#include <velmora/swf/Movie.h>

#include <cstdint>
#include <span>

namespace velmora::swf {

Result<Movie> parseMovie(std::span<const std::uint8_t> file, const LoadLimits& limits = {});

}
