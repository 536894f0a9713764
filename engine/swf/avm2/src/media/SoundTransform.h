#pragma once
// flash.media.SoundTransform: a volume and a matrix of how much of each
// input channel goes to each speaker.

#include "../builtins/Helpers.h"

namespace velmora::swf::avm2 {

struct SoundTransformValues {
    double volume { 1 };
    double leftToLeft { 1 }, leftToRight { 0 }, rightToLeft { 0 }, rightToRight { 1 };
};

struct SoundTransformObject final : Object {
    SoundTransformValues values;
    std::size_t size() const override { return sizeof(SoundTransformObject); }
};

Value newSoundTransformValue(Vm&, const SoundTransformValues&);
// `v` as a SoundTransform, or TypeError.
SoundTransformObject* asSoundTransform(Vm&, const Value& v, const char* what);
// What a display object keeps: whole hundredths, cut towards zero.
SoundTransformValues quantized(const SoundTransformValues&);

void installSoundTransformClass(Vm&);
void installSoundMixerClass(Vm&);

}
