#include "MovieLoader.h"

#include "MovieFile.h"
#include "SwfMovie.h"

namespace velmora::control {

std::unique_ptr<LoadedMovie> openMovie(const QString& name, MovieHost& host)
{
    auto movie = readMovieFile(name);
    // A name that is no file, or a file that is no movie, loads nothing:
    // the stage stays empty and every request is accepted.
    if (!movie)
        return nullptr;
    auto facts = scanMovieFacts(movie.value());
    return std::make_unique<SwfMovie>(movie.release_value(), facts, host);
}

}
