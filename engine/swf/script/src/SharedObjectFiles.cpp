// The files of shared objects, for both script engines: which names may
// become files, and reading and writing them safely.

#include <velmora/swf/script/SharedObjectFiles.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

namespace velmora::swf::script {

namespace fs = std::filesystem;

// Names of letters, digits and _ - . / with no empty, "." or ".." part: the
// reference refuses ~%&\;:"',<>?# and spaces, and a name never leaves its folder.
bool validSharedObjectName(const std::string& name)
{
    if (name.empty() || name.size() > 255 || name.front() == '/' || name.back() == '/')
        return false;
    std::size_t start = 0;
    for (std::size_t i = 0; i <= name.size(); ++i) {
        if (i == name.size() || name[i] == '/') {
            std::string part = name.substr(start, i - start);
            if (part.empty() || part == "." || part == "..")
                return false;
            start = i + 1;
            continue;
        }
        unsigned char c = static_cast<unsigned char>(name[i]);
        if (c < 0x20 || std::string_view("~%&\\;:\"',<>?# ").find(static_cast<char>(c)) != std::string_view::npos)
            return false;
    }
    return true;
}

std::optional<std::vector<std::uint8_t>> readSharedObjectFile(const std::string& path, std::size_t maxBytes)
{
    std::error_code ec;
    auto size = fs::file_size(path, ec);
    if (ec || size > maxBytes)
        return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// Writes `bytes` to a temporary file beside `path`, flushes it to disk and
// renames it over `path`: a reader sees the old file or the new one whole.
bool writeFileAtomically(const std::string& path, const std::vector<std::uint8_t>& bytes)
{
    std::error_code ec;
    fs::create_directories(fs::path(path).parent_path(), ec);
    std::string temporary = path + ".tmp-XXXXXX";
    int fd = mkstemp(temporary.data());
    if (fd < 0)
        return false;
    std::size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += static_cast<std::size_t>(n);
    }
    bool ok = done == bytes.size() && ::fsync(fd) == 0;
    ok = ::close(fd) == 0 && ok;
    if (ok && std::rename(temporary.c_str(), path.c_str()) == 0)
        return true;
    ::unlink(temporary.c_str());
    return false;
}

}
