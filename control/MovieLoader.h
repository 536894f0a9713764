#pragma once
// Turns the name written to Movie (or given to LoadMovie) into what layer 0
// holds: nothing when the name is no readable SWF file, the built-in video
// player when the file is the FLV player movie, else the SWF movie itself.

#include "LoadedMovie.h"

#include <memory>

namespace velmora::control {

// `name` is a local path or a file: URL.
std::unique_ptr<LoadedMovie> openMovie(const QString& name, MovieHost& host);

}
