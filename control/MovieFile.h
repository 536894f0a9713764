#pragma once
// Reading a movie file from disk: the name as the host wrote it, turned into
// a local path, read with a size limit and decoded into an uncompressed SWF.

#include <velmora/base/Result.h>
#include <velmora/swf/Header.h>

#include <QString>

#include <cstdint>
#include <optional>

namespace velmora::control {

// Files larger than this are refused before reading; the decoder's own
// limit then bounds what decompression may produce.
inline constexpr std::int64_t kMaxMovieFileSize = 256ll * 1024 * 1024;

// What the control learns from a movie's tags before it plays it.
struct MovieFacts {
    // SetBackgroundColor, when the movie has one.
    std::optional<std::uint32_t> background;
    // The movie exports the FLV player marker.
    bool isFlvPlayer { false };
};

// `name` is a path or a file: URL. Errors when it names no regular file, the
// file is too large or is no SWF file.
Result<swf::UncompressedMovie> readMovieFile(const QString& name);

MovieFacts scanMovieFacts(const swf::UncompressedMovie& movie);

}
