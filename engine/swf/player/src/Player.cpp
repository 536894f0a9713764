#include <velmora/swf/Parser.h>
#include <velmora/swf/Player.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

namespace velmora::swf {

Player::Player(std::unique_ptr<Movie> movie, PlayerHost* host, const script::ScriptLimits& scriptLimits)
    : m_movie(std::move(movie))
{
    m_context.movie = m_movie.get();
    m_context.host = host;
    m_fonts = std::make_unique<text::FontBook>(m_movie.get());
    m_context.fonts = m_fonts.get();
    if (host)
        host->movieLoaded(*m_movie);
    m_scripts = std::make_unique<script::MovieScripts>(m_context, scriptLimits);
    m_context.scripts = m_scripts.get();
    m_root = std::make_unique<TimelineInstance>(m_context, m_movie->root, 0, 0);
    m_scripts->setRoot(m_root.get());
    m_root->start();
    m_scripts->runPending();
}

Player::~Player()
{
    if (m_context.host)
        m_context.host->stopAllSounds();
    // The root (and every sprite timeline under it) goes before the context
    // and the movie it refers to.
    m_root.reset();
}

Result<std::unique_ptr<Player>> Player::load(std::vector<std::uint8_t> bytes, PlayerHost* host, const LoadLimits& limits,
    const script::ScriptLimits& scriptLimits)
{
    Movie parsed = VELMORA_TRY(parseMovie(bytes, limits));
    bytes.clear();
    bytes.shrink_to_fit();
    auto movie = std::make_unique<Movie>(std::move(parsed));
    return std::unique_ptr<Player>(new Player(std::move(movie), host, scriptLimits));
}

namespace {

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

Result<std::vector<std::uint8_t>> readFile(const std::string& path, std::size_t maxSize)
{
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "rb"));
    if (!file)
        return Error::make("cannot open " + path + ": " + std::strerror(errno));
    std::vector<std::uint8_t> bytes;
    std::uint8_t chunk[65536];
    while (std::size_t n = std::fread(chunk, 1, sizeof chunk, file.get())) {
        if (bytes.size() + n > maxSize)
            return Error::make(path + " is larger than " + std::to_string(maxSize) + " bytes");
        bytes.insert(bytes.end(), chunk, chunk + n);
    }
    if (std::ferror(file.get()))
        return Error::make("cannot read " + path);
    return bytes;
}

}

Result<std::unique_ptr<Player>> Player::loadFile(const std::string& path, PlayerHost* host, std::size_t maxFileSize)
{
    auto bytes = VELMORA_TRY(readFile(path, maxFileSize));
    return load(std::move(bytes), host);
}

}
