// One input: the first byte is a DefineSound's format byte (format, rate,
// size, type), the next two a sample count; the rest is the sound data. It
// is decoded as an event sound and played with a style, and decoded again as
// stream blocks cut where the data says.
#include <velmora/sound/EventSoundSource.h>
#include <velmora/sound/SoundDecoder.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

using namespace velmora::sound;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 3)
        return 0;
    SoundCoding const coding { data[0] >> 4, (data[0] >> 2) & 3, (data[0] & 2) != 0, (data[0] & 1) != 0 };
    uint32_t const count = data[1] | (data[2] << 8);
    std::span<const uint8_t> body(data + 3, size - 3);

    auto pcm = decodeSound(coding, body, count);
    if (pcm.ok()) {
        SoundStyle style;
        style.inPoint = count / 3;
        style.outPoint = count * 2;
        style.loopCount = 2;
        style.envelope = { { 0, 32768, 0 }, { count, 0, 32768 } };
        EventSoundSource source(std::make_shared<const PcmBuffer>(pcm.release_value()), style);
        std::vector<float> out(4096 * 2);
        for (int i = 0; i < 64 && source.pull(out.data(), 4096) > 0; ++i) { }
    }

    auto stream = StreamDecoder::create(coding);
    if (stream.ok()) {
        PcmBuffer out;
        size_t at = 0;
        while (at < body.size()) {
            size_t const length = std::min<size_t>(body.size() - at, 1 + body[at] * 4u);
            stream.value()->decodeBlock(body.subspan(at, length), out);
            at += length;
        }
    }
    return 0;
}
