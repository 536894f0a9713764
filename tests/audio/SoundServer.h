#pragma once
// A sound server for tests that need a real mixer on a machine without a sound
// card: the one already reachable, or else a user-space PulseAudio with a null
// sink in a temporary runtime folder, started for the test suite and stopped
// afterwards. ALSA's "default" mixer then reaches it.

#include <optional>
#include <string>
#include <vector>

namespace velmora::test {

class SoundServer {
public:
    // Makes sure a server is reachable; false (with a reason) when none can be.
    static bool ensure(std::string& whyNot);
    static void stop();

    // The volumes of the default sink's channels, as the server reports them
    // (0 to 65536 is 0 to 100 %); empty when it cannot be asked.
    static std::vector<long> sinkVolumes();
};

}
