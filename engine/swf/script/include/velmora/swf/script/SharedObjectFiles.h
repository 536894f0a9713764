#pragma once
// The files of shared objects (SharedObject.getLocal of either script
// engine): one file per name in the movie's own folder.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace velmora::swf::script {

// Names of letters, digits and _ - . / with no empty, "." or ".." part:
// a name never leaves its folder.
bool validSharedObjectName(const std::string& name);
// The file's bytes; nullopt when it is missing, unreadable or larger than
// `maxBytes`.
std::optional<std::vector<std::uint8_t>> readSharedObjectFile(const std::string& path, std::size_t maxBytes);
// Writes to a temporary file beside `path`, flushes it to disk and renames
// it over `path`: a reader sees the old file or the new one whole.
bool writeFileAtomically(const std::string& path, const std::vector<std::uint8_t>& bytes);

}
