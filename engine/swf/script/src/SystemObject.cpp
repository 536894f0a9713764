// System and System.capabilities: what the player tells a movie about
// itself and the machine, and the small switches of System.

#include "Internal.h"

namespace velmora::swf::script {

namespace {

using Args = ValueList;

// Shared by capabilities.version, the server string and the global $version, so the three agree.
constexpr const char* kVersion = "LNX 9,0,999,0";

// Stands in for methods that scripts may call but that have no effect here. The call succeeds and
// gives undefined.
Value nothing(Interpreter&, Object*, Args&) { return Value(); }

// The clipboard is not written, and the false result tells the script so.
Value setClipboard(Interpreter&, Object*, Args&) { return false; }

}

void installSystem(Interpreter& in)
{
    Object* system = in.newObject();
    in.global()->define("System", system, DontEnum);
    system->define("useCodepage", false, 0);
    // True from SWF 7 on, false for older movies. The flags value 0 leaves this property and
    // useCodepage visible to for-in, unlike the objects defined below with DontEnum.
    system->define("exactSettings", in.version() >= 7, 0);
    defineMethod(in, system, "setClipboard", setClipboard);
    defineMethod(in, system, "showSettings", nothing);

    Object* security = in.newObject();
    system->define("security", security, DontEnum);
    defineMethod(in, security, "allowDomain", nothing);
    defineMethod(in, security, "allowInsecureDomain", nothing);
    defineMethod(in, security, "loadPolicyFile", nothing);
    // A movie played from a file is in the local sandbox without network.
    security->define("sandboxType", "localWithFile", DontEnum);

    Object* caps = in.newObject();
    system->define("capabilities", caps, DontEnum);
    StageInfo screen = in.host().stage();
    (void)screen;
    // One table feeds both the properties of System.capabilities and the server string, so an
    // entry added here appears in both. The order of the rows is the order in the string.
    const std::pair<const char*, Value> fields[] = {
        { "avHardwareDisable", false },
        { "hasAccessibility", false },
        { "hasAudio", true },
        { "hasAudioEncoder", false },
        { "hasEmbeddedVideo", true },
        { "hasIME", false },
        { "hasMP3", true },
        { "hasPrinting", false },
        { "hasScreenBroadcast", false },
        { "hasScreenPlayback", false },
        { "hasStreamingAudio", true },
        { "hasStreamingVideo", false },
        { "hasVideoEncoder", false },
        { "isDebugger", false },
        { "language", "en" },
        { "localFileReadDisable", false },
        { "manufacturer", "Velmora Linux" },
        { "os", "Linux" },
        { "pixelAspectRatio", 1 },
        { "playerType", "StandAlone" },
        { "screenColor", "color" },
        { "screenDPI", 72 },
        { "screenResolutionX", 1024 },
        { "screenResolutionY", 768 },
        { "version", kVersion },
    };
    std::string serverString;
    for (const auto& [name, value] : fields) {
        caps->define(name, value, DontEnum);
        // The separator goes before each entry but the first, so the string has none at either
        // end. It begins "avHardwareDisable=false&hasAccessibility=false" and goes on in table
        // order.
        if (!serverString.empty())
            serverString += "&";
        serverString += std::string(name) + "=" + in.toString(value);
    }
    // Defined after the loop, when the string is complete. It is not in the table, so it does not
    // contain itself.
    caps->define("serverString", serverString, DontEnum);
    in.global()->define("$version", kVersion, DontEnum);
}

}
