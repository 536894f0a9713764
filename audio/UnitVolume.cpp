#include "UnitVolume.h"

#include <velmora/platform/Mixer.h>

namespace velmora::audio {

namespace mixer = velmora::platform;

namespace {

// The component type of each line kind; kinds beyond the table name no line,
// so their lookup fails like that of a line the mixer does not have.
std::uint32_t ComponentTypeOf(std::uint8_t kind)
{
    switch (kind) {
    case kLineSpeakers:
        return mixer::MIXERLINE_COMPONENTTYPE_DST_SPEAKERS;
    case kLineMicrophone:
        return mixer::MIXERLINE_COMPONENTTYPE_SRC_MICROPHONE;
    case kLineWaveOut:
        return mixer::MIXERLINE_COMPONENTTYPE_SRC_WAVEOUT;
    case kLineSynthesizer:
        return mixer::MIXERLINE_COMPONENTTYPE_SRC_SYNTHESIZER;
    default:
        return 0;
    }
}

// Opens device 0 and finds the volume control of the line; on any failure the
// mixer is closed again and nothing is returned.
bool OpenLineVolume(std::uint8_t kind, mixer::MixerHandle& handle, std::uint32_t& controlId)
{
    handle = nullptr;
    if (mixer::MixerGetNumDevs() < 1)
        return false;
    if (mixer::MixerOpen(&handle, 0) != mixer::MMSYSERR_NOERROR)
        return false;
    std::uint32_t lineId = 0;
    if (mixer::MixerGetLineInfo(handle, ComponentTypeOf(kind), &lineId) != mixer::MMSYSERR_NOERROR) {
        mixer::MixerClose(handle);
        return false;
    }
    if (mixer::MixerGetLineControl(handle, lineId, mixer::MIXERCONTROL_CONTROLTYPE_VOLUME, &controlId) != mixer::MMSYSERR_NOERROR) {
        mixer::MixerClose(handle);
        return false;
    }
    return true;
}

}

std::uint16_t GetLineVolume(std::uint8_t kind)
{
    mixer::MixerHandle handle = nullptr;
    std::uint32_t controlId = 0;
    if (!OpenLineVolume(kind, handle, controlId))
        return 0;
    // The outcome of the read is not examined: a failed read leaves 0.
    std::uint32_t value = 0;
    mixer::MixerGetControlDetails(handle, controlId, &value);
    mixer::MixerClose(handle);
    return static_cast<std::uint16_t>(value & 0xFFFFu);
}

bool SetLineVolume(std::uint8_t kind, VolumePair volume)
{
    mixer::MixerHandle handle = nullptr;
    std::uint32_t controlId = 0;
    if (!OpenLineVolume(kind, handle, controlId))
        return false;
    // e0 * 256 + e1 in 32-bit arithmetic; done unsigned so that any pair wraps
    // instead of overflowing. The outcome of the write is not examined.
    std::uint32_t value = static_cast<std::uint32_t>(volume.e0) * 256u + static_cast<std::uint32_t>(volume.e1);
    mixer::MixerSetControlDetails(handle, controlId, value);
    mixer::MixerClose(handle);
    return true;
}

}
