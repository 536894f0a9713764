/*
 * Turns a URL from a movie into a real path below the movie's own folder and reads the file found
 * there. The constructor fixes that folder once, with its links resolved, and resolve compares
 * every candidate against it in the same form. read opens a file only when resolve returns a path,
 * and reports failure through the result's flag and message. If the constructor cannot find the
 * folder, it stays empty and every URL is refused.
 */
#include <velmora/swf/script/LocalFiles.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace velmora::swf::script {

namespace {

namespace fs = std::filesystem;

int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
}

// Unlike the decoding of form data, "+" is kept, since it is an ordinary character in a file name:
// "a+b%20c" gives "a+b c".
std::string percentDecode(const std::string& s)
{
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '%' && i + 2 < s.size() && hexDigit(s[i + 1]) >= 0 && hexDigit(s[i + 2]) >= 0) {
            out.push_back(static_cast<char>(hexDigit(s[i + 1]) * 16 + hexDigit(s[i + 2])));
            i += 2;
        } else {
            out.push_back(s[i]);
        }
    }
    return out;
}

// "scheme:" at the start (two letters at least, so that "C:" of a Windows
// path is no scheme), lower-cased; "" when there is none.
std::string schemeOf(const std::string& url)
{
    std::size_t i = 0;
    while (i < url.size() && (std::isalnum(static_cast<unsigned char>(url[i])) || url[i] == '+' || url[i] == '-' || url[i] == '.'))
        ++i;
    if (i < 2 || i >= url.size() || url[i] != ':' || !std::isalpha(static_cast<unsigned char>(url[0])))
        return {};
    std::string s = url.substr(0, i);
    for (auto& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

bool inside(const std::string& path, const std::string& folder)
{
    // The slash test keeps out neighbours that share a prefix: with the folder "/m/game",
    // "/m/game/a" passes but "/m/game2/a" does not, nor does the folder itself.
    return path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 && path[folder.size()] == '/';
}

}

LocalFiles::LocalFiles(const std::string& moviePath)
{
    std::error_code ec;
    fs::path movie = fs::absolute(moviePath, ec);
    if (ec)
        return;
    // Resolving links here matters because resolve compares canonical paths; a folder reached
    // through a link would otherwise never match.
    fs::path folder = fs::canonical(movie.parent_path(), ec);
    if (ec)
        return;
    m_folder = folder.string();
    // inside expects the separator right after the folder's name, so the name must not end in one
    // itself.
    while (m_folder.size() > 1 && m_folder.back() == '/')
        m_folder.pop_back();
    m_moviePath = (folder / movie.filename()).string();
}

std::string LocalFiles::resolve(const std::string& url) const
{
    if (m_folder.empty() || url.empty() || url.size() > 4096)
        return {};
    std::string path;
    std::string scheme = schemeOf(url);
    if (scheme == "file") {
        // file:///abs/path or file://localhost/abs/path.
        std::string rest = url.substr(5);
        if (rest.rfind("//", 0) == 0) {
            rest = rest.substr(2);
            std::size_t slash = rest.find('/');
            std::string host = slash == std::string::npos ? rest : rest.substr(0, slash);
            if (!host.empty() && host != "localhost")
                return {};
            rest = slash == std::string::npos ? std::string() : rest.substr(slash);
        }
        // The query is cut off before decoding, so a name holding an encoded %3F keeps its
        // question mark.
        path = percentDecode(rest.substr(0, rest.find_first_of("?#")));
    } else if (!scheme.empty()) {
        return {};
    } else {
        // A query or fragment names no part of a local file.
        path = percentDecode(url.substr(0, url.find_first_of("?#")));
        for (auto& c : path)
            if (c == '\\')
                c = '/';
    }
    // Tested after decoding, because %00 can bring in a zero byte, at which the C string given to
    // open would end early.
    if (path.empty() || path.find('\0') != std::string::npos)
        return {};
    // An absolute path is taken as given and a relative one starts at the movie's folder, but both
    // must pass the same test at the end.
    fs::path candidate = path[0] == '/' ? fs::path(path) : fs::path(m_folder) / path;
    std::error_code ec;
    // Every link and ".." resolved: the real place of the file.
    fs::path real = fs::weakly_canonical(candidate, ec);
    if (ec)
        return {};
    std::string s = real.string();
    return inside(s, m_folder) ? s : std::string();
}

LoadedFile LocalFiles::read(const std::string& url, std::size_t maxBytes) const
{
    std::string path = resolve(url);
    if (path.empty())
        return { false, {}, "not a file in the movie's folder: " + url };
    // resolve has already followed the links, so one found in the last place now makes open fail.
    // O_NONBLOCK keeps open from waiting on a pipe that has no writer.
    int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return { false, {}, "cannot open " + url + ": " + std::strerror(errno) };
    struct stat st {};
    // The check is made on the open descriptor, so it describes the very file that is read, and
    // the size limit holds before any buffer is allocated.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || static_cast<std::size_t>(st.st_size) > maxBytes) {
        ::close(fd);
        return { false, {}, "not a readable file of at most " + std::to_string(maxBytes) + " bytes: " + url };
    }
    LoadedFile file;
    file.bytes.resize(static_cast<std::size_t>(st.st_size));
    std::size_t done = 0;
    while (done < file.bytes.size()) {
        // One read may return less than was asked for, so the loop continues from done and repeats
        // a call interrupted by a signal.
        ssize_t n = ::read(fd, file.bytes.data() + done, file.bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += static_cast<std::size_t>(n);
    }
    ::close(fd);
    // If the file became shorter after its size was taken, the buffer is cut to the bytes that
    // really arrived.
    file.bytes.resize(done);
    file.ok = true;
    return file;
}

}
