/*
 * Answers both questions through the error_code overloads, so a failing file-system call gives
 * false or an empty path instead of throwing.
 */
#include <velmora/platform/Files.h>

#include <system_error>

namespace velmora::platform {

bool FileExists(const std::filesystem::path& path)
{
    if (path.empty())
        return false;
    std::error_code error;
    return std::filesystem::is_regular_file(path, error) && !error;
}

std::filesystem::path ProgramFolder()
{
    std::error_code error;
    auto self = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error)
        return {};
    return self.parent_path();
}

}
