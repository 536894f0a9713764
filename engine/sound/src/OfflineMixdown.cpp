/*
 * Renders a mixer into memory as 16-bit samples, as fast as it can be computed, and writes such
 * samples as a WAV file. Time is measured by the frames already rendered, so repeated
 * renderUntil() calls continue where the last one stopped. The WAV bytes are put together in
 * memory before the file is opened, so a rejected format or size touches no file.
 */
#include <velmora/sound/AudioFormat.h>
#include <velmora/sound/OfflineMixdown.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>

namespace velmora::sound {

// The time is absolute, and one already reached adds nothing. From the start, 0.25 s means 11025
// frames, mixed as 4096, 4096 and 2833.
void OfflineMixdown::renderUntil(double seconds)
{
    // Written as a negation so that NaN is turned away too.
    if (!(seconds > 0.0))
        return;
    auto const target = static_cast<uint64_t>(std::llround(std::min(seconds, 86400.0) * kOutputRate));
    constexpr size_t kChunk = 4096;
    m_scratch.resize(kChunk * kOutputChannels);
    while (frames() < target) {
        size_t const n = static_cast<size_t>(std::min<uint64_t>(kChunk, target - frames()));
        m_mixer.mix(m_scratch.data(), n);
        for (size_t i = 0; i < n * kOutputChannels; ++i)
            m_samples.push_back(toS16(m_scratch[i]));
    }
}

namespace {

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

// Writes the low byte first, as WAV requires, whatever the byte order of the machine.
void put16(std::vector<uint8_t>& out, uint32_t v)
{
    out.push_back(static_cast<uint8_t>(v & 0xFF));
    out.push_back(static_cast<uint8_t>((v >> 8) & 0xFF));
}

void put32(std::vector<uint8_t>& out, uint32_t v)
{
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}

}

Result<void> writeWav(const std::string& path, std::span<const int16_t> interleaved, int rate, int channels)
{
    if (rate <= 0 || channels <= 0)
        return Error::make("bad WAV format");
    uint64_t const dataBytes = interleaved.size() * 2;
    // The RIFF size field counts the data plus 36 header bytes, and that sum must fit in 32 bits.
    if (dataBytes > 0xFFFFFFFFull - 36)
        return Error::make("too much sound for a WAV file");
    std::vector<uint8_t> file;
    file.reserve(44 + dataBytes);
    file.insert(file.end(), { 'R', 'I', 'F', 'F' });
    put32(file, static_cast<uint32_t>(36 + dataBytes));
    file.insert(file.end(), { 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ' });
    put32(file, 16);
    put16(file, 1); // PCM
    put16(file, static_cast<uint32_t>(channels));
    put32(file, static_cast<uint32_t>(rate));
    put32(file, static_cast<uint32_t>(rate * channels * 2));
    put16(file, static_cast<uint32_t>(channels * 2));
    put16(file, 16);
    file.insert(file.end(), { 'd', 'a', 't', 'a' });
    put32(file, static_cast<uint32_t>(dataBytes));
    for (int16_t s : interleaved)
        put16(file, static_cast<uint16_t>(s));

    std::unique_ptr<std::FILE, FileCloser> out(std::fopen(path.c_str(), "wb"));
    if (!out)
        return Error::make("cannot write " + path);
    if (std::fwrite(file.data(), 1, file.size(), out.get()) != file.size())
        return Error::make("cannot write " + path);
    return {};
}

}
