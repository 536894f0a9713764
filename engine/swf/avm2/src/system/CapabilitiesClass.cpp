// flash.system.Capabilities: what the player says of itself and the
// machine, the same as the ActionScript 1/2 System.capabilities.

#include "../builtins/Helpers.h"

namespace velmora::swf::avm2 {

namespace {

struct Fact {
    const char* name;
    enum class Kind : std::uint8_t { Flag, Number, Text } kind;
    double number;
    const char* text;
};

constexpr Fact kFacts[] = {
    { "avHardwareDisable", Fact::Kind::Flag, 0, nullptr },
    { "hasAccessibility", Fact::Kind::Flag, 0, nullptr },
    { "hasAudio", Fact::Kind::Flag, 1, nullptr },
    { "hasAudioEncoder", Fact::Kind::Flag, 0, nullptr },
    { "hasEmbeddedVideo", Fact::Kind::Flag, 1, nullptr },
    { "hasIME", Fact::Kind::Flag, 0, nullptr },
    { "hasMP3", Fact::Kind::Flag, 1, nullptr },
    { "hasPrinting", Fact::Kind::Flag, 0, nullptr },
    { "hasScreenBroadcast", Fact::Kind::Flag, 0, nullptr },
    { "hasScreenPlayback", Fact::Kind::Flag, 0, nullptr },
    { "hasStreamingAudio", Fact::Kind::Flag, 1, nullptr },
    { "hasStreamingVideo", Fact::Kind::Flag, 0, nullptr },
    { "hasTLS", Fact::Kind::Flag, 0, nullptr },
    { "hasVideoEncoder", Fact::Kind::Flag, 0, nullptr },
    { "isDebugger", Fact::Kind::Flag, 0, nullptr },
    { "isEmbeddedInAcrobat", Fact::Kind::Flag, 0, nullptr },
    { "localFileReadDisable", Fact::Kind::Flag, 0, nullptr },
    { "supports32BitProcesses", Fact::Kind::Flag, 0, nullptr },
    { "supports64BitProcesses", Fact::Kind::Flag, 1, nullptr },
    { "pixelAspectRatio", Fact::Kind::Number, 1, nullptr },
    { "screenDPI", Fact::Kind::Number, 72, nullptr },
    { "screenResolutionX", Fact::Kind::Number, 1024, nullptr },
    { "screenResolutionY", Fact::Kind::Number, 768, nullptr },
    { "maxLevelIDC", Fact::Kind::Text, 0, "5.1" },
    { "language", Fact::Kind::Text, 0, "en" },
    { "manufacturer", Fact::Kind::Text, 0, "Velmora Linux" },
    { "os", Fact::Kind::Text, 0, "Linux" },
    { "cpuArchitecture", Fact::Kind::Text, 0, "x86" },
    { "playerType", Fact::Kind::Text, 0, "StandAlone" },
    { "screenColor", Fact::Kind::Text, 0, "color" },
    { "touchscreenType", Fact::Kind::Text, 0, "none" },
    { "version", Fact::Kind::Text, 0, "LNX 32,0,0,0" },
};

Value factValue(Vm& vm, const Fact& f)
{
    switch (f.kind) {
    case Fact::Kind::Flag: return Value::boolean(f.number != 0);
    case Fact::Kind::Number: return Value::number(f.number);
    case Fact::Kind::Text: break;
    }
    return vm.str(f.text);
}

}

void installCapabilitiesClass(Vm& vm)
{
    ClassObject* cls = vm.defineNativeClass("flash.system", "Capabilities", vm.objectClass, nullptr, nullptr, true);
    setInit(vm, cls, [](Vm&, Value, Args) { return Value(); }, 0);
    std::string server;
    for (const Fact& f : kFacts) {
        vm.addConstant(cls, f.name, factValue(vm, f));
        if (!server.empty())
            server += "&";
        server += std::string(f.name) + "=" + vm.toStdString(factValue(vm, f));
    }
    vm.addConstant(cls, "serverString", Value::string(vm.newString(server)));
    vm.addMethod(cls, "hasMultiChannelAudio", [](Vm&, Value, Args) { return Value::boolean(false); }, 1);
}

}
