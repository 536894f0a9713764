#include <velmora/sound/AudioFormat.h>
#include <velmora/sound/PcmDevice.h>

#include <alsa/asoundlib.h>

#include <cerrno>

namespace velmora::sound {

namespace {

// How much the device may buffer ahead, in microseconds.
constexpr unsigned kDeviceLatencyUs = 100'000;

// ALSA prints its own complaints to stderr when `default` has no server behind
// it; a player without a sound card is a normal case here, not an error.
void silentAlsaErrors(const char*, int, const char*, int, const char*, ...) { }

class AlsaDevice final : public PcmDevice {
public:
    explicit AlsaDevice(snd_pcm_t* pcm)
        : m_pcm(pcm)
    {
    }
    ~AlsaDevice() override { snd_pcm_close(m_pcm); }
    AlsaDevice(const AlsaDevice&) = delete;
    AlsaDevice& operator=(const AlsaDevice&) = delete;

    bool write(const int16_t* samples, size_t frames, const std::atomic<bool>& stop) override
    {
        while (frames > 0 && !stop) {
            snd_pcm_sframes_t written = snd_pcm_writei(m_pcm, samples, frames);
            if (written == -EAGAIN) {
                snd_pcm_wait(m_pcm, 100);
                continue;
            }
            if (written < 0) {
                // Underrun or suspend: recover and go on; anything else ends
                // the device.
                if (snd_pcm_recover(m_pcm, static_cast<int>(written), 1) < 0)
                    return false;
                continue;
            }
            samples += static_cast<size_t>(written) * kOutputChannels;
            frames -= static_cast<size_t>(written);
        }
        return true;
    }

    int64_t delayFrames() override
    {
        snd_pcm_sframes_t delay = 0;
        return snd_pcm_delay(m_pcm, &delay) == 0 ? delay : -1;
    }

    void drop() override { snd_pcm_drop(m_pcm); }

private:
    snd_pcm_t* m_pcm;
};

}

std::unique_ptr<PcmDevice> openAlsaDefault(std::string& error)
{
    snd_lib_error_set_handler(silentAlsaErrors);
    snd_pcm_t* raw = nullptr;
    // Opened non-blocking so that a missing or stuck server cannot hang the
    // caller; writes then block as usual.
    int err = snd_pcm_open(&raw, "default", SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK);
    if (err < 0) {
        error = std::string("cannot open default: ") + snd_strerror(err);
        return nullptr;
    }
    auto device = std::make_unique<AlsaDevice>(raw);
    err = snd_pcm_set_params(raw, SND_PCM_FORMAT_S16_LE, SND_PCM_ACCESS_RW_INTERLEAVED, kOutputChannels, kOutputRate,
        1, kDeviceLatencyUs);
    if (err >= 0)
        err = snd_pcm_nonblock(raw, 0);
    if (err < 0) {
        error = std::string("cannot set up default: ") + snd_strerror(err);
        return nullptr;
    }
    return device;
}

}
