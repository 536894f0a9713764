/*
 * Presents ALSA's simple mixer elements as devices, lines and controls. MixerOpen lists the
 * elements once; a line id is an index into that list, and a control id packs the index with a
 * playback or capture side, so ids belong to the handle they came from. Reading and writing both
 * go through Resolve, which unpacks and checks the id and fetches the element's range before a
 * value is scaled. The calls that build strings or lists catch exceptions, since the public
 * functions are noexcept.
 */
#include <velmora/platform/Mixer.h>

#include <alsa/asoundlib.h>

#include <array>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <vector>

namespace velmora::platform {

namespace {

constexpr std::uint32_t kRawMax = 65535;

// Control ids carry the line id and which of the element's two volumes the
// control is, so that no table has to be kept per control.
enum class VolumeSide : std::uint32_t {
    Playback = 1,
    Capture = 2,
};

std::uint32_t MakeControlId(std::uint32_t lineId, VolumeSide side) { return (lineId << 2) | static_cast<std::uint32_t>(side); }

struct MixerCloser {
    void operator()(snd_mixer_t* mixer) const { snd_mixer_close(mixer); }
};
using MixerPtr = std::unique_ptr<snd_mixer_t, MixerCloser>;

// Opens ALSA's mixer on the control device `name` with the simple-element
// layer, which gives the named playback and capture elements.
MixerPtr OpenAlsaMixer(const std::string& name)
{
    snd_mixer_t* raw = nullptr;
    if (snd_mixer_open(&raw, 0) < 0 || !raw)
        return nullptr;
    // Owned from here on, so each early return below closes the mixer. The order matters: the load
    // fills in elements for the device attached and the element layer registered before it.
    MixerPtr mixer(raw);
    if (snd_mixer_attach(raw, name.c_str()) < 0)
        return nullptr;
    if (snd_mixer_selem_register(raw, nullptr, nullptr) < 0)
        return nullptr;
    if (snd_mixer_load(raw) < 0)
        return nullptr;
    return mixer;
}

std::vector<std::string> CardNames()
{
    std::vector<std::string> names;
    // -1 asks for the first card, and ALSA sets -1 again after the last. Card numbers can have
    // gaps: with cards 0 and 2, the second name is "hw:2".
    int card = -1;
    while (snd_card_next(&card) == 0 && card >= 0)
        names.push_back("hw:" + std::to_string(card));
    return names;
}

bool IsNamed(snd_mixer_elem_t* element, std::string_view name)
{
    const char* own = snd_mixer_selem_get_name(element);
    // Elements may share a name and differ by index; only the one with index 0 matches.
    return own && name == own && snd_mixer_selem_get_index(element) == 0;
}

}

// The element pointers belong to the ALSA mixer and are valid only while it is open, so both are
// kept and dropped together.
struct MixerDevice {
    MixerPtr mixer;
    // The elements in ALSA's order at open time; a line id is an index here.
    std::vector<snd_mixer_elem_t*> elements;
};

namespace {

snd_mixer_elem_t* ElementOf(MixerHandle mixer, std::uint32_t lineId)
{
    if (!mixer || lineId >= mixer->elements.size())
        return nullptr;
    return mixer->elements[lineId];
}

// How to find a line: the names are tried in order, and an element counts only if it has a volume
// on `side`. With the fallback set, an active element with a playback volume will do when no name
// matches.
struct LineRule {
    std::array<std::string_view, 2> names;
    VolumeSide side;
    bool anyPlaybackFallback;
};

const LineRule* RuleFor(std::uint32_t componentType)
{
    // Static, because the caller gets a pointer to the rule.
    static const LineRule speakers { { "Master", "" }, VolumeSide::Playback, true };
    static const LineRule microphone { { "Mic", "Capture" }, VolumeSide::Capture, false };
    static const LineRule waveOut { { "PCM", "" }, VolumeSide::Playback, false };
    static const LineRule synthesizer { { "Synth", "" }, VolumeSide::Playback, false };
    switch (componentType) {
    case MIXERLINE_COMPONENTTYPE_DST_SPEAKERS:
        return &speakers;
    case MIXERLINE_COMPONENTTYPE_SRC_MICROPHONE:
        return &microphone;
    case MIXERLINE_COMPONENTTYPE_SRC_WAVEOUT:
        return &waveOut;
    case MIXERLINE_COMPONENTTYPE_SRC_SYNTHESIZER:
        return &synthesizer;
    default:
        return nullptr;
    }
}

bool HasVolume(snd_mixer_elem_t* element, VolumeSide side)
{
    return side == VolumeSide::Playback ? snd_mixer_selem_has_playback_volume(element) != 0
                                        : snd_mixer_selem_has_capture_volume(element) != 0;
}

bool VolumeRange(snd_mixer_elem_t* element, VolumeSide side, long& min, long& max)
{
    int error = side == VolumeSide::Playback ? snd_mixer_selem_get_playback_volume_range(element, &min, &max)
                                             : snd_mixer_selem_get_capture_volume_range(element, &min, &max);
    return error >= 0;
}

}

long MixerRawToElement(std::uint32_t raw, long min, long max) noexcept
{
    // A range without any steps has a single value; this also keeps the inverse function below
    // from dividing by zero.
    if (max <= min)
        return min;
    if (raw > kRawMax)
        raw = kRawMax;
    auto span = static_cast<long long>(max) - min;
    // Adding half the divisor rounds to the nearest step. With a range of 0 to 87, raw 32768 gives
    // (2850816 + 32767) / 65535 = 44.
    return static_cast<long>(min + (static_cast<long long>(raw) * span + kRawMax / 2) / kRawMax);
}

std::uint32_t MixerElementToRaw(long value, long min, long max) noexcept
{
    if (max <= min)
        return 0;
    // Clamping keeps the result within 0 to 65535 and the sum below from going negative, where the
    // cast would wrap.
    if (value < min)
        value = min;
    if (value > max)
        value = max;
    auto span = static_cast<long long>(max) - min;
    return static_cast<std::uint32_t>(((static_cast<long long>(value) - min) * kRawMax + span / 2) / span);
}

std::uint32_t MixerGetNumDevs() noexcept
{
    try {
        // Opened only as a test and closed at once. Without the default mixer the count is 0, even
        // if cards are listed.
        if (!OpenAlsaMixer("default"))
            return 0;
        return static_cast<std::uint32_t>(1 + CardNames().size());
    } catch (...) {
        return 0;
    }
}

MmResult MixerOpen(MixerHandle* mixer, std::uint32_t deviceId) noexcept
{
    if (!mixer)
        return MMSYSERR_INVALPARAM;
    *mixer = nullptr;
    try {
        std::string name;
        if (deviceId == 0) {
            name = "default";
        } else {
            auto cards = CardNames();
            // Cards start at device 1, so device n is entry n - 1. The list is read anew on each
            // call and follows the cards present now.
            if (deviceId > cards.size())
                return MMSYSERR_BADDEVICEID;
            name = cards[deviceId - 1];
        }
        MixerPtr alsa = OpenAlsaMixer(name);
        // A failing default mixer means there is no such device, in line with the count of 0 from
        // MixerGetNumDevs; a listed card that fails to open is a plain error.
        if (!alsa)
            return deviceId == 0 ? MMSYSERR_BADDEVICEID : MMSYSERR_ERROR;
        auto device = std::make_unique<MixerDevice>();
        for (auto* element = snd_mixer_first_elem(alsa.get()); element; element = snd_mixer_elem_next(element))
            device->elements.push_back(element);
        // Moving the owner does not move the ALSA mixer, so the pointers just collected stay
        // valid. The release below hands the device to the caller until MixerClose.
        device->mixer = std::move(alsa);
        *mixer = device.release();
        return MMSYSERR_NOERROR;
    } catch (...) {
        return MMSYSERR_ERROR;
    }
}

MmResult MixerGetLineInfo(MixerHandle mixer, std::uint32_t componentType, std::uint32_t* lineId) noexcept
{
    if (!mixer)
        return MMSYSERR_INVALHANDLE;
    if (!lineId)
        return MMSYSERR_INVALPARAM;
    const LineRule* rule = RuleFor(componentType);
    if (!rule)
        return MIXERR_INVALLINE;
    auto& elements = mixer->elements;
    // The names form the outer loop, so "Mic" wins over "Capture" even when ALSA lists "Capture"
    // first.
    for (auto name : rule->names) {
        if (name.empty())
            continue;
        for (std::uint32_t i = 0; i < elements.size(); ++i) {
            if (IsNamed(elements[i], name) && HasVolume(elements[i], rule->side)) {
                *lineId = i;
                return MMSYSERR_NOERROR;
            }
        }
    }
    if (rule->anyPlaybackFallback) {
        for (std::uint32_t i = 0; i < elements.size(); ++i) {
            if (snd_mixer_selem_is_active(elements[i]) && HasVolume(elements[i], VolumeSide::Playback)) {
                *lineId = i;
                return MMSYSERR_NOERROR;
            }
        }
    }
    return MIXERR_INVALLINE;
}

MmResult MixerGetLineControl(MixerHandle mixer, std::uint32_t lineId, std::uint32_t controlType, std::uint32_t* controlId) noexcept
{
    if (!mixer)
        return MMSYSERR_INVALHANDLE;
    if (!controlId)
        return MMSYSERR_INVALPARAM;
    snd_mixer_elem_t* element = ElementOf(mixer, lineId);
    if (!element)
        return MIXERR_INVALLINE;
    if (controlType != MIXERCONTROL_CONTROLTYPE_VOLUME)
        return MIXERR_INVALCONTROL;
    // A line that has both volumes (a microphone with monitoring) is asked for
    // its playback side first, as a playback line is.
    for (auto side : { VolumeSide::Playback, VolumeSide::Capture }) {
        if (HasVolume(element, side)) {
            *controlId = MakeControlId(lineId, side);
            return MMSYSERR_NOERROR;
        }
    }
    return MIXERR_INVALCONTROL;
}

namespace {

// Filled in by Resolve, and to be used only when that returned MMSYSERR_NOERROR; a failure can
// leave it half filled.
struct ResolvedControl {
    snd_mixer_elem_t* element { nullptr };
    VolumeSide side { VolumeSide::Playback };
    long min { 0 };
    long max { 0 };
};

MmResult Resolve(MixerHandle mixer, std::uint32_t controlId, ResolvedControl& control)
{
    if (!mixer)
        return MMSYSERR_INVALHANDLE;
    // Only 1 and 2 are sides. An id of 7, for example, has side bits 3 and is refused.
    std::uint32_t sideBits = controlId & 3;
    if (sideBits != static_cast<std::uint32_t>(VolumeSide::Playback) && sideBits != static_cast<std::uint32_t>(VolumeSide::Capture))
        return MIXERR_INVALCONTROL;
    control.side = static_cast<VolumeSide>(sideBits);
    control.element = ElementOf(mixer, controlId >> 2);
    // The volume is checked again, since a caller can pass an id that MixerGetLineControl never
    // gave for this handle.
    if (!control.element || !HasVolume(control.element, control.side))
        return MIXERR_INVALCONTROL;
    if (!VolumeRange(control.element, control.side, control.min, control.max))
        return MMSYSERR_ERROR;
    return MMSYSERR_NOERROR;
}

}

MmResult MixerGetControlDetails(MixerHandle mixer, std::uint32_t controlId, std::uint32_t* value) noexcept
{
    if (!value)
        return MMSYSERR_INVALPARAM;
    ResolvedControl control;
    if (MmResult result = Resolve(mixer, controlId, control); result != MMSYSERR_NOERROR)
        return result;
    // One channel: the first one. A mono element answers for channel 0 too.
    long current = 0;
    int error = control.side == VolumeSide::Playback
        ? snd_mixer_selem_get_playback_volume(control.element, SND_MIXER_SCHN_FRONT_LEFT, &current)
        : snd_mixer_selem_get_capture_volume(control.element, SND_MIXER_SCHN_FRONT_LEFT, &current);
    if (error < 0)
        return MMSYSERR_ERROR;
    *value = MixerElementToRaw(current, control.min, control.max);
    return MMSYSERR_NOERROR;
}

MmResult MixerSetControlDetails(MixerHandle mixer, std::uint32_t controlId, std::uint32_t value) noexcept
{
    ResolvedControl control;
    if (MmResult result = Resolve(mixer, controlId, control); result != MMSYSERR_NOERROR)
        return result;
    // The element keeps its nearest step, so reading back may give another number: on a range of 0
    // to 87, 32768 is stored as 44, which reads as 33144.
    long target = MixerRawToElement(value, control.min, control.max);
    int error = control.side == VolumeSide::Playback ? snd_mixer_selem_set_playback_volume_all(control.element, target)
                                                     : snd_mixer_selem_set_capture_volume_all(control.element, target);
    return error < 0 ? MMSYSERR_ERROR : MMSYSERR_NOERROR;
}

MmResult MixerClose(MixerHandle mixer) noexcept
{
    if (!mixer)
        return MMSYSERR_INVALHANDLE;
    // Destroying the device closes the ALSA mixer through MixerCloser, so neither the handle nor
    // its elements may be used afterwards.
    delete mixer;
    return MMSYSERR_NOERROR;
}

}
