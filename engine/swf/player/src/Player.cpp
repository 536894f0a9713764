#include <velmora/swf/Parser.h>
#include <velmora/swf/Player.h>

#include "As3Scripts.h"

#include <cerrno>
#include <cstring>
#include <memory>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace velmora::swf {

Player::Player(std::unique_ptr<Movie> movie, PlayerHost* host, const script::ScriptLimits& scriptLimits, FirstFrame firstFrame,
    const MovieEnvironment& environment)
    : m_movie(std::move(movie))
{
    m_context.movie = m_movie.get();
    m_context.host = host;
    m_fonts = std::make_unique<text::FontBook>(m_movie.get());
    m_context.fonts = m_fonts.get();
    if (host)
        host->movieLoaded(*m_movie);
    m_scripts = std::make_unique<script::MovieScripts>(m_context, scriptLimits);
    if (!environment.moviePath.empty())
        m_scripts->setMoviePath(environment.moviePath);
    m_scripts->setSharedObjectRoot(environment.sharedObjectRoot);
    m_context.scripts = m_scripts.get();
    m_root = std::make_unique<TimelineInstance>(m_context, m_movie->root, 0, 0);
    m_scripts->setRoot(m_root.get());
    m_input = std::make_unique<input::InputDispatcher>(*m_movie, *m_root, m_context);
    m_input->setScripts(m_scripts.get());
    m_fieldInput = std::make_unique<script::FieldInput>(*m_scripts);
    m_input->setTextInput(m_fieldInput.get());
    m_scripts->setInput(m_input.get());
    m_as3 = As3Scripts::forMovie(*m_movie, m_context, *m_root, *m_input, *m_scripts, environment);
    if (m_as3)
        m_input->setScripts(m_as3.get());
    m_root->start();
    m_firstFramePending = true;
    if (firstFrame == FirstFrame::OnLoad)
        showFirstFrame();
}

void Player::startAs3()
{
    // May be called before every step, since As3Scripts::start returns at once after the first
    // time.
    if (m_as3)
        m_as3->start();
}

void Player::advance()
{
    // Waiting actions run before the root moves, so a stop() in the first frame keeps this same
    // tick from leaving it.
    showFirstFrame();
    m_scripts->beginTick();
    if (m_as3)
        m_as3->beforeAdvance();
    m_root->advance(m_looping);
    m_scripts->runPending();
    if (m_as3)
        m_as3->afterAdvance();
    m_input->frameDone();
}

Player::~Player()
{
    if (m_as3) {
        // Shared objects are written while the runtime, root and scripts still exist. The
        // dispatcher is then pointed back at the other scripts, or it would keep a pointer to the
        // object deleted next.
        m_as3->closing();
        m_input->setScripts(m_scripts.get());
    }
    m_as3.reset();
    m_scripts->movieClosing();
    if (m_context.host)
        m_context.host->stopAllSounds();
    // The scripts let go of the dispatcher before it is deleted, and the dispatcher goes before
    // the root it refers to.
    m_scripts->setInput(nullptr);
    m_input.reset();
    // The root (and every sprite timeline under it) goes before the context
    // and the movie it refers to.
    m_root.reset();
}

Result<std::unique_ptr<Player>> Player::load(std::vector<std::uint8_t> bytes, PlayerHost* host, const LoadLimits& limits,
    const script::ScriptLimits& scriptLimits, FirstFrame firstFrame, const MovieEnvironment& environment)
{
    Movie parsed = VELMORA_TRY(parseMovie(bytes, limits));
    MovieEnvironment where = environment;
    where.fileBytes = bytes.size();
    bytes.clear();
    bytes.shrink_to_fit();
    auto movie = std::make_unique<Movie>(std::move(parsed));
    return std::unique_ptr<Player>(new Player(std::move(movie), host, scriptLimits, firstFrame, where));
}

namespace {

// Closes the file on every way out of readFile, including the early errors; -1 marks a failed open
// and is left alone.
struct Descriptor {
    int fd { -1 };
    ~Descriptor()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

// Only a regular file is read. It is opened without waiting, so that a FIFO
// or a device under a movie's name cannot hold the caller up, and checked
// on the open descriptor, so that nothing can be swapped in between.
Result<std::vector<std::uint8_t>> readFile(const std::string& path, std::size_t maxSize)
{
    Descriptor file { ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY) };
    if (file.fd < 0)
        return Error::make("cannot open " + path + ": " + std::strerror(errno));
    struct stat info {};
    if (::fstat(file.fd, &info) != 0 || !S_ISREG(info.st_mode))
        return Error::make(path + " is not a regular file");
    // Refuses a file that is too large before any of it is read or memory is reserved for it.
    if (static_cast<std::uint64_t>(info.st_size) > maxSize)
        return Error::make(path + " is larger than " + std::to_string(maxSize) + " bytes");
    std::vector<std::uint8_t> bytes;
    bytes.reserve(static_cast<std::size_t>(info.st_size));
    std::uint8_t chunk[65536];
    while (true) {
        ssize_t n = ::read(file.fd, chunk, sizeof chunk);
        // A signal can interrupt the read before any data arrives; that is no failure, so it is
        // tried again.
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return Error::make("cannot read " + path + ": " + std::strerror(errno));
        if (n == 0)
            break;
        // The file may grow after its size was checked, so the limit is tested again before each
        // chunk is added. The result never exceeds maxSize.
        if (bytes.size() + static_cast<std::size_t>(n) > maxSize)
            return Error::make(path + " is larger than " + std::to_string(maxSize) + " bytes");
        bytes.insert(bytes.end(), chunk, chunk + n);
    }
    return bytes;
}

}

Result<std::unique_ptr<Player>> Player::loadFile(
    const std::string& path, PlayerHost* host, std::size_t maxFileSize, FirstFrame firstFrame, const std::string& sharedObjectRoot)
{
    auto bytes = VELMORA_TRY(readFile(path, maxFileSize));
    // The path is passed on as the movie's own, which load alone would not know. Load and script
    // limits keep their defaults.
    return load(std::move(bytes), host, {}, {}, firstFrame, MovieEnvironment { path, sharedObjectRoot });
}

}
