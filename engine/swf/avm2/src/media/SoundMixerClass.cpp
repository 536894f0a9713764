// flash.media.SoundMixer: the transform over every sound the movie makes,
// kept as display objects keep theirs.

#include "SoundTransform.h"

#include "../display/Display.h"

namespace velmora::swf::avm2 {

void installSoundMixerClass(Vm& vm)
{
    ClassObject* cls = vm.defineNativeClass("flash.media", "SoundMixer", vm.objectClass, nullptr, nullptr, true);
    setInit(vm, cls, [](Vm&, Value, Args) { return Value(); }, 0);
    vm.addStaticAccessor(cls, "soundTransform", [](Vm& vm, Value, Args) {
        return newSoundTransformValue(vm, displayState(vm).mixerTransform);
    }, [](Vm& vm, Value, Args a) {
        displayState(vm).mixerTransform = quantized(asSoundTransform(vm, arg(a, 0), "soundTransform")->values);
        return Value();
    });
    vm.addStaticAccessor(cls, "bufferTime", [](Vm& vm, Value, Args) { return Value::integer(displayState(vm).mixerBufferTime); },
        [](Vm& vm, Value, Args a) { displayState(vm).mixerBufferTime = vm.toInt32(arg(a, 0)); return Value(); });
    vm.addStaticGetter(cls, "audioPlaybackMode", [](Vm& vm, Value, Args) { return vm.str("media"); });
    vm.addMethod(cls, "areSoundsInaccessible", [](Vm&, Value, Args) { return Value::boolean(false); }, 0);
    vm.addMethod(cls, "stopAll", [](Vm&, Value, Args) { return Value(); }, 0);
    vm.addMethod(cls, "computeSpectrum", [](Vm&, Value, Args) { return Value(); }, 3);
}

}
