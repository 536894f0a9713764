#include "MovieLoader.h"

#include "MovieFile.h"
#include "SwfMovie.h"

namespace velmora::control {

std::unique_ptr<LoadedMovie> openMovie(const QString& name, MovieHost& host)
{
    auto player = loadMovieFile(name);
    // A name that is no file, or a file that is no movie, loads nothing:
    // the stage stays empty and every request is accepted.
    if (!player)
        return nullptr;
    return std::make_unique<SwfMovie>(player.release_value(), host);
}

}
