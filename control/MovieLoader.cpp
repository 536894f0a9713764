#include "MovieLoader.h"

#include "MovieFile.h"
#include "SwfMovie.h"
#include "VideoPlayerMovie.h"

namespace velmora::control {

std::unique_ptr<LoadedMovie> openMovie(const QString& name, MovieHost& host)
{
    // A name that is no file, or a file that is no movie, loads nothing:
    // the stage stays empty and every request is accepted.
    if (!isMovieFile(name))
        return nullptr;
    auto movie = SwfMovie::load(name, host);
    if (!movie)
        return nullptr;
    if (isFlvPlayerMovie(movie.value()->movie())) {
        auto stage = movie.value()->stageSize();
        auto colour = movie.value()->backgroundColor();
        return std::make_unique<VideoPlayerMovie>(stage, colour, host);
    }
    return movie.release_value();
}

}
