#include "As3Scripts.h"

#include <velmora/swf/BitReader.h>
#include <velmora/swf/script/SharedObjectFiles.h>

#include <span>

namespace velmora::swf {

namespace {

// DoABC (82): UI32 flags (1: lazy initialise), a name, then the ABC file.
// DoABC without flags (72): the ABC file alone.
constexpr std::uint16_t tagDoAbc = 82;
constexpr std::uint16_t tagDoAbcPlain = 72;
constexpr std::uint16_t tagSymbolClass = 76;
constexpr std::uint16_t tagDefineBinaryData = 87;

// The reference player runs a movie's ABC only when its FileAttributes
// ask for ActionScript 3; otherwise its DoAction blocks play instead.
bool hasAbc(const Movie& movie)
{
    if (!movie.fileAttributes.actionScript3)
        return false;
    for (const OpaqueTag& tag : movie.unknownTags)
        if (tag.code == tagDoAbc || tag.code == tagDoAbcPlain)
            return true;
    return false;
}

}

std::unique_ptr<As3Scripts> As3Scripts::forMovie(const Movie& movie, PlaybackContext& context, TimelineInstance& root,
    input::InputDispatcher& input, script::MovieScripts& scripts, const MovieEnvironment& environment)
{
    if (!hasAbc(movie))
        return nullptr;
    return std::unique_ptr<As3Scripts>(new As3Scripts(movie, context, root, input, scripts, environment));
}

As3Scripts::As3Scripts(const Movie& movie, PlaybackContext& context, TimelineInstance& root, input::InputDispatcher& input,
    script::MovieScripts& scripts, const MovieEnvironment& environment)
    : m_movie(movie)
    , m_context(context)
    , m_root(root)
    , m_input(input)
    , m_scripts(scripts)
    , m_runtime(avm2::Runtime::create(*this))
{
    m_runtime->attachStage(avm2::Avm2Stage { &context, &root, &movie, &input, environment.moviePath, environment.fileBytes });
}

void As3Scripts::start()
{
    if (m_started)
        return;
    m_started = true;
    for (const OpaqueTag& tag : m_movie.unknownTags) {
        std::span<const std::uint8_t> body(tag.body);
        if (tag.code == tagDoAbc) {
            BitReader r(body);
            auto flags = r.u32();
            auto name = r.string();
            if (!flags.ok() || !name.ok()) {
                uncaughtError("DoABC tag is damaged");
                continue;
            }
            auto loaded = m_runtime->loadAbc(body.subspan(r.position()), flags.value() & 1, name.value());
            if (!loaded.ok())
                uncaughtError("VerifyError: " + loaded.error().message);
        } else if (tag.code == tagDoAbcPlain) {
            auto loaded = m_runtime->loadAbc(body, false);
            if (!loaded.ok())
                uncaughtError("VerifyError: " + loaded.error().message);
        } else if (tag.code == tagDefineBinaryData) {
            // Character id, four reserved bytes, then the data.
            if (body.size() >= 6)
                m_runtime->addBinaryData(std::uint16_t(body[0] | body[1] << 8), { body.begin() + 6, body.end() });
        } else if (tag.code == tagSymbolClass) {
            BitReader r(body);
            auto count = r.u16();
            if (!count.ok())
                continue;
            for (std::uint16_t i = 0; i < count.value(); ++i) {
                auto id = r.u16();
                auto name = r.string();
                if (!id.ok() || !name.ok())
                    break;
                m_runtime->linkSymbol(id.value(), name.value());
            }
        }
    }
    m_runtime->constructDocumentClass();
    m_runtime->constructFrame(avm2::Runtime::FrameKind::First);
}

void As3Scripts::beforeAdvance()
{
    if (!m_started)
        return;
    m_runtime->runTimers();
    m_runtime->rememberFrames();
}

void As3Scripts::afterAdvance()
{
    if (m_started)
        m_runtime->constructFrame(avm2::Runtime::FrameKind::Next);
}

void As3Scripts::closing()
{
    // A movie whose first frame was never shown has run no code, so it has nothing to write.
    if (m_started)
        m_runtime->flushSharedObjects();
}

// The player's clock, which moves on a frame's time each tick: timers and
// getTimer() see the same time as the ActionScript 1/2 side, and a movie
// plays the same however fast frames are made.
double As3Scripts::clockMs()
{
    return m_scripts.clockMs();
}

bool As3Scripts::sharedObjectNameValid(const std::string& name)
{
    return script::validSharedObjectName(name);
}

// The same reader as loadMovie's: the movie's folder and below, no network.
std::optional<std::vector<std::uint8_t>> As3Scripts::loadFile(const std::string& url)
{
    script::LoadedFile file = m_scripts.localFiles().read(url);
    if (!file.ok)
        return std::nullopt;
    return std::move(file.bytes);
}

std::optional<std::vector<std::uint8_t>> As3Scripts::readSharedObject(const std::string& name)
{
    std::string folder = m_scripts.sharedObjectDirectory();
    // The name becomes part of a file path, so it is checked before the path is built. No folder
    // and a bad name give the same answer as having no saved data.
    if (folder.empty() || !script::validSharedObjectName(name))
        return std::nullopt;
    return script::readSharedObjectFile(folder + "/" + name + ".sol", 1600 * 1024);
}

bool As3Scripts::writeSharedObject(const std::string& name, const std::vector<std::uint8_t>& bytes)
{
    std::string folder = m_scripts.sharedObjectDirectory();
    // Without a folder the data lives as long as the movie.
    if (folder.empty())
        return true;
    if (!script::validSharedObjectName(name))
        return false;
    return script::writeFileAtomically(folder + "/" + name + ".sol", bytes);
}

void As3Scripts::mouseBroadcast(input::MouseBroadcast kind, int wheelDelta)
{
    if (!m_started)
        return;
    switch (kind) {
    case input::MouseBroadcast::Down:
        m_runtime->pointer(avm2::PointerAction::Down);
        break;
    case input::MouseBroadcast::Up:
        m_runtime->pointer(avm2::PointerAction::Up);
        break;
    case input::MouseBroadcast::Move:
        m_runtime->pointer(avm2::PointerAction::Move);
        break;
    case input::MouseBroadcast::Wheel:
        // Only the wheel passes its delta on; for the other kinds it is dropped.
        m_runtime->pointer(avm2::PointerAction::Wheel, wheelDelta);
        break;
    }
}

void As3Scripts::keyBroadcast(input::KeyBroadcast kind, const input::KeyEvent& key)
{
    if (!m_started)
        return;
    m_runtime->key(kind == input::KeyBroadcast::Down ? avm2::KeyAction::Down : avm2::KeyAction::Up, key.code, key.character,
        key.modifiers);
}

void As3Scripts::trace(const std::string& line)
{
    // The host is looked up on each call because the player can replace it or set it to null while
    // the movie runs.
    if (m_context.host)
        m_context.host->trace(line);
}

void As3Scripts::uncaughtError(const std::string& text)
{
    if (m_context.host)
        m_context.host->scriptError(text);
}

void As3Scripts::fsCommand(const std::string& command, const std::string& args)
{
    if (m_context.host)
        m_context.host->fsCommand(command, args);
}

}
