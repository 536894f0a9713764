// Decoding and mixing speed: what one tick of a busy movie costs.
#include <velmora/sound/AdpcmDecoder.h>
#include <velmora/sound/EventSoundSource.h>
#include <velmora/sound/Mixer.h>
#include <velmora/sound/SoundDecoder.h>

#include <benchmark/benchmark.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <vector>

using namespace velmora::sound;

namespace {

// A file that cannot be opened gives an empty vector, not an error.
std::vector<uint8_t> readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return { std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>() };
}

// A second of 4-bit stereo ADPCM at 44.1 kHz made of pseudo-random codes.
void BM_AdpcmDecode(benchmark::State& state)
{
    // A stereo frame takes two 4-bit codes, one byte, so a second needs 44100 bytes; the other 64
    // leave room for the block headers.
    std::vector<uint8_t> data(44100 * 8 / 8 + 64);
    uint32_t seed = 1;
    for (auto& b : data) {
        seed = seed * 1103515245u + 12345u;
        // The top byte is used because the low bits of such a generator repeat after short
        // periods. The fixed seed gives every run the same data.
        b = static_cast<uint8_t>(seed >> 24);
    }
    // The first two bits hold the code size less two: binary 10 is 2, giving 4 bits. Set after the
    // fill, which would overwrite it.
    data[0] = 0x80; // 4-bit codes
    PcmBuffer out;
    for (auto _ : state) {
        decodeAdpcm(data, 2, 44100, out);
        benchmark::DoNotOptimize(out.samples.data());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(out.frames()));
}
BENCHMARK(BM_AdpcmDecode);

void BM_Mp3Decode(benchmark::State& state)
{
    auto data = readFile(std::string(VELMORA_SOUND_TEST_DATA) + "/tone22k-1s.mp3");
    // MP3 data in a SWF sound begins with a 16-bit seek count, which the bare file lacks; zero
    // skips nothing.
    data.insert(data.begin(), { 0, 0 });
    size_t frames = 0;
    for (auto _ : state) {
        auto pcm = decodeSound(SoundCoding { 2, 2, true, false }, data, 0);
        // A failed decode counts as 0 frames, so it shows up as a rate of zero.
        frames = pcm.ok() ? pcm.value().frames() : 0;
        benchmark::DoNotOptimize(frames);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(frames));
}
BENCHMARK(BM_Mp3Decode);

// Eight 11 kHz event sounds with envelopes, mixed one output period at a time.
void BM_MixEventSounds(benchmark::State& state)
{
    // One minute of stereo samples, shared by all the sources through the pointer.
    auto pcm = std::make_shared<PcmBuffer>(PcmBuffer { 11025, 2, std::vector<float>(11025 * 2 * 60, 0.1f) });
    SoundStyle style;
    // Positions count 44.1 kHz frames, so one channel fades out over 30 seconds while the other
    // fades in.
    style.envelope = { { 0, 0, 32768 }, { 44100 * 30, 32768, 0 } };
    style.loopCount = 65535; // never ends while measured
    Mixer mixer;
    for (int i = 0; i < state.range(0); ++i)
        mixer.add(std::make_shared<EventSoundSource>(pcm, style));
    std::vector<float> out(1024 * 2);
    for (auto _ : state) {
        mixer.mix(out.data(), 1024);
        benchmark::DoNotOptimize(out.data());
    }
    // Items are output frames, whatever the number of sounds, so the rates for 1 and 8 sounds
    // compare directly.
    state.SetItemsProcessed(state.iterations() * 1024);
}
BENCHMARK(BM_MixEventSounds)->Arg(1)->Arg(8);

}

BENCHMARK_MAIN();
