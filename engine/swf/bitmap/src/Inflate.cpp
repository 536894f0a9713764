/*
 * Runs zlib over the input into a buffer allocated at the full cap, then trims it to the bytes
 * produced. Reaching the cap ends the loop without an error, even if the stream has more to give.
 */
#include <velmora/swf/bitmap/Inflate.h>

#include <zlib.h>

#include <climits>

namespace velmora::swf::bitmap {

Result<std::vector<uint8_t>> inflateCapped(Bytes input, std::size_t maxOutput)
{
    z_stream stream {};
    if (inflateInit(&stream) != Z_OK)
        return Error::make("zlib initialisation failed");

    std::vector<uint8_t> output(maxOutput);
    stream.next_in = const_cast<Bytef*>(input.data());
    stream.next_out = output.data();
    std::size_t inputLeft = input.size();
    std::size_t outputLeft = output.size();
    int status = Z_OK;
    // zlib counts in uInt; feed it in slices so sizes beyond 4 GiB stay correct.
    while (status == Z_OK && outputLeft > 0) {
        stream.avail_in = uInt(std::min<std::size_t>(inputLeft, UINT_MAX));
        stream.avail_out = uInt(std::min<std::size_t>(outputLeft, UINT_MAX));
        uInt inBefore = stream.avail_in;
        uInt outBefore = stream.avail_out;
        status = inflate(&stream, Z_NO_FLUSH);
        // zlib lowers avail_in and avail_out as it works, so the differences are the bytes used
        // and written in this round.
        inputLeft -= inBefore - stream.avail_in;
        outputLeft -= outBefore - stream.avail_out;
        if (status == Z_BUF_ERROR && inputLeft == 0)
            break; // truncated input: keep what was produced
        if (status == Z_BUF_ERROR && inBefore == stream.avail_in && outBefore == stream.avail_out)
            break;
        if (status == Z_BUF_ERROR)
            status = Z_OK;
    }
    inflateEnd(&stream);
    // Z_BUF_ERROR is accepted because it means no progress was possible, as with truncated input,
    // not that the data is corrupt.
    if (status != Z_OK && status != Z_STREAM_END && status != Z_BUF_ERROR)
        return Error::make("corrupt zlib data");
    output.resize(output.size() - outputLeft);
    return output;
}

}
