#include <velmora/swf/PixelBitmap.h>

#include <atomic>

namespace velmora::swf {

namespace {

std::uint64_t nextRevision()
{
    static std::atomic<std::uint64_t> counter { 0 };
    return ++counter;
}

}

PixelBitmap::PixelBitmap()
    : m_revision(nextRevision())
{
}

void PixelBitmap::touch() { m_revision = nextRevision(); }

}
