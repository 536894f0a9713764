#pragma once
// From the name the host writes to Movie to a loaded SWF: the name as a
// local path, the file read with a size limit and parsed, and what kind of
// movie it is.

#include <velmora/base/Result.h>
#include <velmora/swf/Player.h>

#include <QString>

#include <cstdint>
#include <memory>

namespace velmora::control {

// Files larger than this are refused before reading; the parser's own
// limits then bound what decompression may produce.
inline constexpr std::size_t kMaxMovieFileSize = 256u * 1024 * 1024;

// `name` is a path or a file: URL.
QString localPath(const QString& name);

// True when `name` names a regular file, the only thing worth loading.
bool isMovieFile(const QString& name);

// Errors when the name is no regular file or the file is no SWF movie.
// `host` hears the sounds of the first frame already.
// `firstFrame` says when the first frame's actions run.
Result<std::unique_ptr<swf::Player>> loadMovieFile(
    const QString& name, swf::PlayerHost* host, swf::FirstFrame firstFrame = swf::FirstFrame::OnLoad);

// The movie exports the FLV player marker.
bool isFlvPlayerMovie(const swf::Movie& movie);

}
