#pragma once
// DefineButton and DefineButton2. Without scripting the player shows the up
// state.

#include <velmora/swf/Filters.h>
#include <velmora/swf/Timeline.h>

#include <cstdint>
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

struct ButtonCondAction {
    std::uint16_t conditions { 0 }; // the 16 condition bits as stored
    std::vector<std::uint8_t> actions;
};

struct Button {
    std::uint8_t version { 1 };
    bool trackAsMenu { false };
    std::vector<ButtonRecord> records;
    std::vector<ButtonCondAction> actions; // DefineButton: one entry, conditions 0
    // The up state as a one-frame timeline (a PlaceObject per up record), so
    // a button plays and draws like a sprite showing that state.
    Timeline upState;
};

}
