#pragma once
// Turns the name written to Movie (or given to LoadMovie) into what layer 0
// holds: nothing when the name is no readable SWF file, the built-in video
// player when the file is the FLV player movie, else the SWF movie itself.

#include "LoadedMovie.h"

#include <memory>
#include <optional>

namespace velmora::control {

struct OpenedMovie {
    std::unique_ptr<LoadedMovie> movie;
    // Why nothing plays, when the name pointed at a file that cannot be.
    std::optional<StageNotice> notice;
};

// `name` is a local path or a file: URL.
OpenedMovie openMovie(const QString& name, MovieHost& host);

}
