#include "As3Scripts.h"

#include <velmora/swf/BitReader.h>

#include <span>

namespace velmora::swf {

namespace {

// DoABC (82): UI32 flags (1: lazy initialise), a name, then the ABC file.
// DoABC without flags (72): the ABC file alone.
constexpr std::uint16_t tagDoAbc = 82;
constexpr std::uint16_t tagDoAbcPlain = 72;
constexpr std::uint16_t tagSymbolClass = 76;

bool hasAbc(const Movie& movie)
{
    for (const OpaqueTag& tag : movie.unknownTags)
        if (tag.code == tagDoAbc || tag.code == tagDoAbcPlain)
            return true;
    return false;
}

}

std::unique_ptr<As3Scripts> As3Scripts::forMovie(const Movie& movie, PlaybackContext& context)
{
    if (!hasAbc(movie))
        return nullptr;
    return std::unique_ptr<As3Scripts>(new As3Scripts(movie, context));
}

As3Scripts::As3Scripts(const Movie& movie, PlaybackContext& context)
    : m_movie(movie)
    , m_context(context)
    , m_runtime(avm2::Runtime::create(*this))
{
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
}

void As3Scripts::trace(const std::string& line)
{
    if (m_context.host)
        m_context.host->trace(line);
}

void As3Scripts::uncaughtError(const std::string& text)
{
    if (m_context.host)
        m_context.host->scriptError(text);
}

}
