#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace velmora::sound {

// How an event sound is played (a SOUNDINFO record). Positions are in
// 44.1 kHz samples whatever the sound's own rate.
struct SoundStyle {
    struct EnvelopePoint {
        uint32_t position44 { 0 };
        uint16_t left { 32768 }; // 0 to 32768
        uint16_t right { 32768 };
    };

    bool syncStop { false };       // stop the sound instead of starting it
    bool syncNoMultiple { false }; // do not start it while it plays already
    std::optional<uint32_t> inPoint;
    std::optional<uint32_t> outPoint;
    uint16_t loopCount { 1 };
    std::vector<EnvelopePoint> envelope;
};

}
