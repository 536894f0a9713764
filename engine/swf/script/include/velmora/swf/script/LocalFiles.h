#pragma once
// The files a movie may read: those in its own folder and below, named by a
// relative path or a file: address inside that folder. Anything else fails
// (as the reference player's local-file sandbox does) without a read outside
// the folder; network addresses are not fetched.

#include <velmora/swf/script/ScriptHost.h>

#include <cstddef>
#include <string>

namespace velmora::swf::script {

class LocalFiles {
public:
    // No folder: every read fails.
    LocalFiles() = default;
    // `moviePath` is the movie file; its folder is the one readable.
    explicit LocalFiles(const std::string& moviePath);

    static constexpr std::size_t defaultMaxBytes = 64u << 20;
    LoadedFile read(const std::string& url, std::size_t maxBytes = defaultMaxBytes) const;
    // The absolute path that `url` names inside the folder, or "" when it
    // names nothing there.
    std::string resolve(const std::string& url) const;
    const std::string& folder() const { return m_folder; }
    const std::string& moviePath() const { return m_moviePath; }

private:
    std::string m_folder; // canonical, no trailing slash
    std::string m_moviePath;
};

}
