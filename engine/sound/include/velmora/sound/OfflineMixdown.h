#pragma once

#include <velmora/base/Result.h>
#include <velmora/sound/Mixer.h>

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace velmora::sound {

// Mixes without a device, as fast as asked, driven by movie time: the same
// movie always gives the same samples. For headless rendering and tests.
class OfflineMixdown {
public:
    explicit OfflineMixdown(Mixer& mixer)
        : m_mixer(mixer)
    {
    }

    // Mixes until `seconds` of sound exist (rounded to the nearest frame, so
    // frame times never drift).
    void renderUntil(double seconds);
    uint64_t frames() const { return m_samples.size() / 2; }
    // Signed 16-bit stereo at 44.1 kHz.
    const std::vector<int16_t>& samples() const { return m_samples; }

private:
    Mixer& m_mixer;
    std::vector<int16_t> m_samples;
    std::vector<float> m_scratch;
};

// Writes 16-bit PCM as a WAV file.
Result<void> writeWav(const std::string& path, std::span<const int16_t> interleaved, int rate, int channels);

}
