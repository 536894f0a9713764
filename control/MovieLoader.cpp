#include "MovieLoader.h"

#include "MovieFile.h"
#include "SwfMovie.h"
#include "VideoPlayerMovie.h"

namespace velmora::control {

OpenedMovie openMovie(const QString& name, MovieHost& host)
{
    // A bare name that is no file (the host's idle marker) quietly loads
    // nothing. A path that cannot be played loads nothing either, and the
    // stage says why. Every request is accepted in both cases.
    if (!isMovieFile(name) && !namesAPlace(name))
        return {};
    const QString path = localPath(name);
    if (auto problem = checkMediaFile(path, MediaKind::Movie))
        return { nullptr, noticeFor(*problem, path) };
    auto movie = SwfMovie::load(name, host);
    if (!movie)
        return { nullptr, noticeFor(StageMessage::Damaged, path) };
    // Cut off before its first frame was complete: nothing of it would show.
    // A movie cut later plays the frames it has.
    if (movie.value()->movie().truncated && movie.value()->movie().root.frames.empty())
        return { nullptr, noticeFor(StageMessage::Damaged, path) };
    if (isFlvPlayerMovie(movie.value()->movie())) {
        auto stage = movie.value()->stageSize();
        auto colour = movie.value()->backgroundColor();
        return { std::make_unique<VideoPlayerMovie>(stage, colour, host), std::nullopt };
    }
    return { movie.release_value(), std::nullopt };
}

}
