#pragma once
// From the name the host writes to Movie to a loaded SWF: the name as a
// local path, the file read with a size limit and parsed, and what kind of
// movie it is.

#include "StageMessage.h"

#include <velmora/base/Result.h>
#include <velmora/swf/Player.h>

#include <QString>

#include <cstdint>
#include <memory>
#include <string>

namespace velmora::control {

// Files larger than this are refused before reading; the parser's own
// limits then bound what decompression may produce.
inline constexpr std::size_t kMaxMovieFileSize = 256u * 1024 * 1024;

// `name` is a path or a file: URL.
QString localPath(const QString& name);

// Where movies keep their shared objects: $XDG_DATA_HOME (or
// ~/.local/share) /velmora/shared-objects; "" when there is no home.
std::string sharedObjectRoot();

// True when `name` names a regular file, the only thing worth loading.
bool isMovieFile(const QString& name);

// True when `name` points at a place in the file system: a file: URL or a
// path with a folder in it. A bare name such as the host's idle marker
// ("1.sww") asks for nothing, and finding nothing there is no fault to show.
bool namesAPlace(const QString& name);

enum class MediaKind {
    Movie, // a SWF file: FWS, CWS or ZWS
    Video, // an FLV file
};

// Why the file at `path` cannot be played as `expected`, judged from the
// file system and the file's first bytes; nothing when it may well play.
std::optional<StageMessage> checkMediaFile(const QString& path, MediaKind expected);

// The notice for a file that cannot be played: the kind, with the file's name.
StageNotice noticeFor(StageMessage kind, const QString& path);

// Errors when the name is no regular file or the file is no SWF movie.
// `host` hears the sounds of the first frame already.
// `firstFrame` says when the first frame's actions run.
Result<std::unique_ptr<swf::Player>> loadMovieFile(
    const QString& name, swf::PlayerHost* host, swf::FirstFrame firstFrame = swf::FirstFrame::OnLoad);

// The movie exports the FLV player marker.
bool isFlvPlayerMovie(const swf::Movie& movie);

}
