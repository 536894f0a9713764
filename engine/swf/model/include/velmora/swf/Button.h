#pragma once
// DefineButton and DefineButton2, with the sounds DefineButtonSound gives
// them. A button shows its up state until the mouse moves over it or presses
// it; its hit state is the area that answers the mouse.

#include <velmora/swf/Filters.h>
#include <velmora/swf/Sound.h>
#include <velmora/swf/Timeline.h>

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace velmora::swf {

struct ButtonRecord {
    bool stateUp { false };
    bool stateOver { false };
    bool stateDown { false };
    bool stateHitTest { false };
    CharacterId characterId { 0 };
    Depth depth { 0 };
    Matrix matrix;
    ColorTransform colorTransform; // DefineButton2 only
    std::vector<Filter> filters;
    BlendMode blendMode { BlendMode::Normal };
};

// BUTTONCONDACTION condition bits, as the little-endian 16-bit field holds
// them: the state transitions in the low byte, the key code in bits 9..15.
namespace ButtonCondition {
constexpr std::uint16_t IdleToOverUp = 0x0001;
constexpr std::uint16_t OverUpToIdle = 0x0002;
constexpr std::uint16_t OverUpToOverDown = 0x0004;
constexpr std::uint16_t OverDownToOverUp = 0x0008;
constexpr std::uint16_t OverDownToOutDown = 0x0010;
constexpr std::uint16_t OutDownToOverDown = 0x0020;
constexpr std::uint16_t OutDownToIdle = 0x0040;
constexpr std::uint16_t IdleToOverDown = 0x0080;
constexpr std::uint16_t OverDownToIdle = 0x0100;
constexpr std::uint16_t KeyPressMask = 0xfe00;
constexpr unsigned KeyPressShift = 9;
}

struct ButtonCondAction {
    std::uint16_t conditions { 0 }; // the 16 condition bits as stored
    std::vector<std::uint8_t> actions;
};

// DefineButtonSound's four sounds, in the order the tag lists them.
enum class ButtonSoundEvent : std::uint8_t { OverUpToIdle, IdleToOverUp, OverUpToOverDown, OverDownToOverUp };

struct Button {
    std::uint8_t version { 1 };
    bool trackAsMenu { false };
    std::vector<ButtonRecord> records;
    std::vector<ButtonCondAction> actions; // DefineButton: one entry, conditions 0
    // The up state as a one-frame timeline (a PlaceObject per up record), so
    // a button plays and draws like a sprite showing that state.
    Timeline upState;
    // The other visible states in the same form.
    Timeline overState;
    Timeline downState;
    // Indexed by ButtonSoundEvent; empty where the tag names no sound.
    std::array<std::optional<StartSound>, 4> sounds;
};

}
