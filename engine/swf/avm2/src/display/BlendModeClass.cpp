// flash.display.BlendMode: the names DisplayObject.blendMode takes, in the
// order of the blend mode numbers the file format uses (1 is normal).

#include "Display.h"

#include <iterator>

namespace velmora::swf::avm2 {

namespace {

constexpr const char* blendNames[] = { "normal", "normal", "layer", "multiply", "screen", "lighten", "darken",
    "difference", "add", "subtract", "invert", "alpha", "erase", "overlay", "hardlight" };

}

const char* blendModeName(BlendMode mode)
{
    auto index = static_cast<std::size_t>(mode);
    return index < std::size(blendNames) ? blendNames[index] : "normal";
}

std::optional<BlendMode> blendModeFromName(std::string_view name)
{
    for (std::size_t i = 1; i < std::size(blendNames); ++i)
        if (name == blendNames[i])
            return static_cast<BlendMode>(i);
    // Accepted by the setter though it has no number of its own: it draws
    // as normal.
    if (name == "shader")
        return BlendMode::Normal;
    return std::nullopt;
}

void installBlendModeClass(Vm& vm)
{
    ClassObject* cls = vm.defineNativeClass("flash.display", "BlendMode", vm.objectClass, nullptr, nullptr, true);
    constexpr const char* constants[][2] = { { "NORMAL", "normal" }, { "LAYER", "layer" }, { "MULTIPLY", "multiply" },
        { "SCREEN", "screen" }, { "LIGHTEN", "lighten" }, { "DARKEN", "darken" }, { "DIFFERENCE", "difference" },
        { "ADD", "add" }, { "SUBTRACT", "subtract" }, { "INVERT", "invert" }, { "ALPHA", "alpha" },
        { "ERASE", "erase" }, { "OVERLAY", "overlay" }, { "HARDLIGHT", "hardlight" }, { "SHADER", "shader" } };
    for (const auto& c : constants)
        vm.addConstant(cls, c[0], vm.str(c[1]));
}

}
