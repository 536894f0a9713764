#pragma once
// A sound device that takes 44.1 kHz signed 16-bit stereo at its own pace.
// The output opens one while something sounds and closes it at rest; tests
// give it a stand-in that records what it is given.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace velmora::sound {

class PcmDevice {
public:
    virtual ~PcmDevice() = default;

    // Writes every frame, blocking while the device's buffer is full, until
    // done or `stop` is set. False when the device failed for good.
    virtual bool write(const int16_t* samples, size_t frames, const std::atomic<bool>& stop) = 0;
    // Frames written but not heard yet, or a negative number when unknown.
    virtual int64_t delayFrames() = 0;
    // Drops what waits in the buffer, so that closing does not play it out.
    virtual void drop() = 0;
};

// Opens the device, or gives null and says why in `error`.
using PcmDeviceOpener = std::function<std::unique_ptr<PcmDevice>(std::string& error)>;

// ALSA's `default` PCM (the sound server's stream on a desktop).
std::unique_ptr<PcmDevice> openAlsaDefault(std::string& error);

}
