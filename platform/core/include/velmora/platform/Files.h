#pragma once
// File-system questions the player asks about its own files.

#include <filesystem>

namespace velmora::platform {

// True when `path` names an existing regular file (links are followed). A
// folder, a device, a missing path or any error reading it gives false.
bool FileExists(const std::filesystem::path& path);

// The folder that holds the running program's own file (from /proc/self/exe),
// without a trailing separator. Empty if the system does not say.
std::filesystem::path ProgramFolder();

}
