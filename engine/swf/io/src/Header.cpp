/*
 * Turns a movie file into one uncompressed image and its parsed header. decodeMovie() checks the
 * signature, works out a body size from FileLength and the limits, and lets inflateBody() copy or
 * decompress that much. It then rebuilds the file in movie.bytes and parses the remaining header
 * fields from there, so firstTagOffset indexes the rebuilt bytes, not the input. A short body only
 * sets truncated, unless the header fields themselves do not fit.
 */
#include <velmora/swf/BitReader.h>
#include <velmora/swf/Decompress.h>
#include <velmora/swf/Header.h>
#include <velmora/swf/Records.h>

#include <algorithm>

namespace velmora::swf {

namespace {

constexpr std::size_t prefixSize = 8; // signature, version, FileLength

Result<Compression> readSignature(std::span<const std::uint8_t> file)
{
    // This check must come first: the later indexing and subspan calls on the prefix rely on eight
    // bytes being there.
    if (file.size() < prefixSize)
        return Error::make("file too short to be a SWF movie");
    if (file[1] != 'W' || file[2] != 'S')
        return Error::make("not a SWF movie (bad signature)");
    switch (file[0]) {
    case 'F':
        return Compression::None;
    case 'C':
        return Compression::Zlib;
    case 'Z':
        return Compression::Lzma;
    default:
        return Error::make("not a SWF movie (unknown compression)");
    }
}

Result<Inflated> inflateBody(Compression compression, std::span<const std::uint8_t> file, std::size_t bodySize, std::size_t maxBody)
{
    auto body = file.subspan(prefixSize);
    switch (compression) {
    case Compression::None: {
        Inflated out;
        // With 100 bytes present, 120 declared and a cap of 80, take is 80. Completeness is
        // measured against the declared size, so a body cut by the cap also counts as incomplete.
        std::size_t take = std::min({ body.size(), bodySize, maxBody });
        out.bytes.assign(body.begin(), body.begin() + static_cast<std::ptrdiff_t>(take));
        out.complete = take >= bodySize;
        return out;
    }
    case Compression::Zlib:
        return inflateZlib(body, bodySize, maxBody);
    case Compression::Lzma: {
        // ZWS: a 32-bit compressed length, then 5 property bytes and the raw
        // LZMA stream. The length is only a hint; the stream is read up to the
        // end of the file either way.
        if (body.size() < 4 + 5)
            return Error::make("LZMA movie too short");
        return inflateLzma(body.subspan(4), bodySize, maxBody);
    }
    }
    return Error::make("unknown compression");
}

}

Result<UncompressedMovie> decodeMovie(std::span<const std::uint8_t> file, const LoadLimits& limits)
{
    Compression compression = VELMORA_TRY(readSignature(file));
    BitReader prefix(file.subspan(3, 5));
    std::uint8_t version = VELMORA_TRY(prefix.u8());
    std::uint32_t fileLength = VELMORA_TRY(prefix.u32());

    // FileLength counts the 8-byte prefix too; a value below that is a lie
    // that we read as "as much as there is".
    std::size_t declaredBody = fileLength > prefixSize ? fileLength - prefixSize : 0;
    // The subtraction is unsigned, so a limit below the prefix size would wrap to a huge cap
    // without this test.
    std::size_t maxBody = limits.maxUncompressedSize > prefixSize ? limits.maxUncompressedSize - prefixSize : 0;
    // An uncompressed file longer than it declares is kept whole: FileLength 100 in a 150-byte
    // file raises the body from 92 to 142. A declaration that is too large stays, and the movie is
    // then marked truncated.
    if (compression == Compression::None && declaredBody < file.size() - prefixSize)
        declaredBody = file.size() - prefixSize;
    Inflated body = VELMORA_TRY(inflateBody(compression, file, declaredBody, maxBody));

    UncompressedMovie movie;
    movie.truncated = !body.complete;
    movie.bytes.reserve(prefixSize + body.bytes.size());
    movie.bytes.insert(movie.bytes.end(), { 'F', 'W', 'S' });
    // Version and FileLength are copied as they stand, so the rebuilt prefix can declare more than
    // the bytes that follow.
    movie.bytes.insert(movie.bytes.end(), file.begin() + 3, file.begin() + prefixSize);
    movie.bytes.insert(movie.bytes.end(), body.bytes.begin(), body.bytes.end());
    // Two copies of the body exist here; clear() alone would keep the capacity allocated.
    body.bytes.clear();
    body.bytes.shrink_to_fit();

    // The reader views movie.bytes, so the vector must not grow or be reassigned while it is in
    // use.
    BitReader reader(std::span<const std::uint8_t>(movie.bytes).subspan(prefixSize));
    auto frameSize = readRect(reader);
    if (!frameSize)
        return Error::make("SWF header is truncated (frame size)");
    auto rate = reader.u16();
    // A failed rate passes its error on to count, so the one check below covers both fields.
    auto count = rate ? reader.u16() : Result<std::uint16_t>(rate.error());
    if (!count)
        return Error::make("SWF header is truncated (frame rate and count)");

    movie.header.compression = compression;
    movie.header.version = version;
    movie.header.fileLength = fileLength;
    movie.header.frameSize = frameSize.value();
    movie.header.frameRate = rate.value() / 256.0;
    movie.header.frameCount = count.value();
    // The position is relative to the body, hence the added prefix. A RECT with 15-bit fields
    // takes 5 + 60 bits, padded to 9 bytes; rate and count add 4, so the first tag is at 8 + 13 =
    // 21.
    movie.firstTagOffset = prefixSize + reader.position();
    return movie;
}

}
