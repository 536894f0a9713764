#pragma once
// The system mixer, in the shape of the classic multimedia mixer calls: count
// the devices, open one, find a line by what it is, find the line's volume
// control, read or write its value as one channel, close. Each step is its own
// call with its own result so that callers can follow a step-by-step
// algorithm and stop at the step that fails.
//
// Device 0 is ALSA's "default" mixer, which also works through a sound server
// (PulseAudio, PipeWire) on a machine with no card of its own. Devices 1..n are
// the cards ALSA lists, if any. Control values are raw values on a scale of 0
// to 65535, mapped linearly onto the element's own range.
//
// Nothing here throws or prints; ALSA is touched only inside these calls.

#include <cstdint>

namespace velmora::platform {

// Results as the multimedia calls give them: 0 is success.
using MmResult = std::uint32_t;
inline constexpr MmResult MMSYSERR_NOERROR = 0;
inline constexpr MmResult MMSYSERR_ERROR = 1;
inline constexpr MmResult MMSYSERR_BADDEVICEID = 2;
inline constexpr MmResult MMSYSERR_INVALHANDLE = 5;
inline constexpr MmResult MMSYSERR_INVALPARAM = 11;
inline constexpr MmResult MIXERR_INVALLINE = 1024;
inline constexpr MmResult MIXERR_INVALCONTROL = 1025;

// What a line is, by its component type.
inline constexpr std::uint32_t MIXERLINE_COMPONENTTYPE_DST_SPEAKERS = 4;
inline constexpr std::uint32_t MIXERLINE_COMPONENTTYPE_SRC_MICROPHONE = 0x1003;
inline constexpr std::uint32_t MIXERLINE_COMPONENTTYPE_SRC_SYNTHESIZER = 0x1004;
inline constexpr std::uint32_t MIXERLINE_COMPONENTTYPE_SRC_WAVEOUT = 0x1008;

// The one control type that is looked up.
inline constexpr std::uint32_t MIXERCONTROL_CONTROLTYPE_VOLUME = 0x50030001;

// An opened mixer. Opaque; released by MixerClose.
struct MixerDevice;
using MixerHandle = MixerDevice*;

// The number of mixer devices: 0 when not even the default mixer can be opened.
std::uint32_t MixerGetNumDevs() noexcept;

// Opens mixer device `deviceId` into *mixer. MMSYSERR_NOERROR on success;
// otherwise *mixer is null and there is nothing to close.
MmResult MixerOpen(MixerHandle* mixer, std::uint32_t deviceId) noexcept;

// Finds the line of the given component type and stores its id in *lineId.
// The speakers are the "Master" playback element, or else the first element
// with a playback volume; the microphone is "Mic" or "Capture" with a capture
// volume; wave output is "PCM" and the synthesizer "Synth", each with a
// playback volume. MIXERR_INVALLINE when there is no such line.
MmResult MixerGetLineInfo(MixerHandle mixer, std::uint32_t componentType, std::uint32_t* lineId) noexcept;

// Finds the control of `controlType` on the line and stores its id in
// *controlId. Only MIXERCONTROL_CONTROLTYPE_VOLUME exists.
MmResult MixerGetLineControl(MixerHandle mixer, std::uint32_t lineId, std::uint32_t controlType, std::uint32_t* controlId) noexcept;

// Reads the control's value as one channel (the line's first channel), 0 to
// 65535. *value is left unchanged on failure.
MmResult MixerGetControlDetails(MixerHandle mixer, std::uint32_t controlId, std::uint32_t* value) noexcept;

// Writes `value` as one channel: every channel of the line takes it. Values
// above 65535 are the control's maximum.
MmResult MixerSetControlDetails(MixerHandle mixer, std::uint32_t controlId, std::uint32_t value) noexcept;

// Releases the mixer. MMSYSERR_INVALHANDLE for a null handle.
MmResult MixerClose(MixerHandle mixer) noexcept;

// Maps between the raw scale 0..65535 and an element range [min, max], with
// rounding to the nearest step. Exposed for tests.
long MixerRawToElement(std::uint32_t raw, long min, long max) noexcept;
std::uint32_t MixerElementToRaw(long value, long min, long max) noexcept;

}
