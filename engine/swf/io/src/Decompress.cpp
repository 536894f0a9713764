#include <velmora/swf/Decompress.h>

#include <algorithm>
#include <lzma.h>
#include <memory>
#include <zlib.h>

namespace velmora::swf {

namespace {

// Output grows in steps as data actually arrives, so a header that promises a
// huge size costs nothing until the compressed stream delivers it.
constexpr std::size_t growthStep = 1u << 20;

void growFor(std::vector<std::uint8_t>& out, std::size_t used, std::size_t limit)
{
    if (used < out.size())
        return;
    std::size_t next = std::min(limit, std::max(used + growthStep, used * 2));
    out.resize(next);
}

struct ZlibStream {
    z_stream stream {};
    bool initialised { false };
    ~ZlibStream()
    {
        if (initialised)
            inflateEnd(&stream);
    }
};

struct LzmaStream {
    lzma_stream stream = LZMA_STREAM_INIT;
    ~LzmaStream() { lzma_end(&stream); }
};

}

Result<Inflated> inflateZlib(std::span<const std::uint8_t> input, std::size_t expectedSize, std::size_t maxSize)
{
    std::size_t limit = std::min(expectedSize, maxSize);
    ZlibStream z;
    if (inflateInit(&z.stream) != Z_OK)
        return Error::make("zlib initialisation failed");
    z.initialised = true;

    Inflated result;
    std::size_t used = 0;
    z.stream.next_in = const_cast<Bytef*>(input.data());
    // Inputs beyond 4 GiB cannot reach here: files are capped far below.
    z.stream.avail_in = static_cast<uInt>(std::min<std::size_t>(input.size(), 0xffffffffu));
    int status = Z_OK;
    while (used < limit) {
        growFor(result.bytes, used, limit);
        z.stream.next_out = result.bytes.data() + used;
        z.stream.avail_out = static_cast<uInt>(std::min<std::size_t>(result.bytes.size() - used, 0x40000000u));
        std::size_t before = z.stream.avail_out;
        status = inflate(&z.stream, Z_NO_FLUSH);
        used += before - z.stream.avail_out;
        if (status == Z_STREAM_END)
            break;
        if (status == Z_BUF_ERROR && z.stream.avail_in == 0)
            break; // input ran out: a truncated file
        if (status != Z_OK) {
            if (used == 0)
                return Error::make(std::string("zlib data is corrupt: ") + (z.stream.msg ? z.stream.msg : "unknown error"));
            break;
        }
    }
    result.bytes.resize(used);
    result.complete = used >= expectedSize;
    return result;
}

Result<Inflated> inflateLzma(std::span<const std::uint8_t> propertiesAndStream, std::size_t expectedSize, std::size_t maxSize)
{
    if (propertiesAndStream.size() < 5)
        return Error::make("LZMA data too short for its properties");
    std::size_t limit = std::min(expectedSize, maxSize);

    // liblzma's ".lzma" decoder wants 5 property bytes and a 64-bit size; the
    // SWF stores only the properties, so the header is rebuilt with the size
    // that the SWF header declares. With a known size the decoder stops there
    // whether or not the stream carries an end marker.
    std::uint8_t alone[13];
    std::copy_n(propertiesAndStream.data(), 5, alone);
    std::uint64_t size = expectedSize;
    for (int i = 0; i < 8; ++i)
        alone[5 + i] = static_cast<std::uint8_t>(size >> (8 * i));

    LzmaStream l;
    // The memory limit bounds the dictionary a hostile header may ask for.
    if (lzma_alone_decoder(&l.stream, 256u * 1024 * 1024) != LZMA_OK)
        return Error::make("LZMA initialisation failed");

    Inflated result;
    std::size_t used = 0;
    l.stream.next_in = alone;
    l.stream.avail_in = sizeof alone;
    bool headerFed = false;
    while (used < limit) {
        if (l.stream.avail_in == 0 && !headerFed) {
            l.stream.next_in = propertiesAndStream.data() + 5;
            l.stream.avail_in = propertiesAndStream.size() - 5;
            headerFed = true;
        }
        growFor(result.bytes, used, limit);
        l.stream.next_out = result.bytes.data() + used;
        l.stream.avail_out = result.bytes.size() - used;
        std::size_t before = l.stream.avail_out;
        lzma_ret status = lzma_code(&l.stream, headerFed ? LZMA_FINISH : LZMA_RUN);
        used += before - l.stream.avail_out;
        if (status == LZMA_STREAM_END)
            break;
        if (status == LZMA_OK)
            continue;
        if (status == LZMA_BUF_ERROR && headerFed && l.stream.avail_in == 0)
            break; // truncated
        if (used == 0)
            return Error::make("LZMA data is corrupt (code " + std::to_string(static_cast<int>(status)) + ")");
        break;
    }
    result.bytes.resize(used);
    result.complete = used >= expectedSize;
    return result;
}

}
