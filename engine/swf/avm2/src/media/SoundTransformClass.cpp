// flash.media.SoundTransform. Setting pan sends each channel to its own
// speaker with a constant-power split (sqrt(1 - pan) to the left,
// sqrt(1 + pan) to the right); reading it back undoes that, and reads 0
// once channels cross over.

#include "SoundTransform.h"

#include <cmath>

namespace velmora::swf::avm2 {

namespace {

SoundTransformObject* self(Vm& vm, const Value& v) { return asSoundTransform(vm, v, "this"); }

void setPan(SoundTransformValues& s, double pan)
{
    s.leftToLeft = std::sqrt(1 - pan);
    s.rightToRight = std::sqrt(1 + pan);
    s.leftToRight = s.rightToLeft = 0;
}

template<double SoundTransformValues::*M>
void addField(Vm& vm, ClassObject* cls, const char* name)
{
    vm.addGetter(cls, name, [](Vm& vm, Value v, Args) { return Value::number(self(vm, v)->values.*M); },
        [](Vm& vm, Value v, Args a) {
            self(vm, v)->values.*M = vm.toNumber(arg(a, 0));
            return Value();
        });
}

// SoundTransform(volume = 1, panning = 0)
Value init(Vm& vm, Value v, Args args)
{
    SoundTransformObject* s = self(vm, v);
    s->values.volume = args.size() > 0 ? vm.toNumber(args[0]) : 1;
    setPan(s->values, args.size() > 1 ? vm.toNumber(args[1]) : 0);
    return Value();
}

Object* factory(Vm& vm, ClassObject*) { return vm.allocate<SoundTransformObject>(); }

}

Value newSoundTransformValue(Vm& vm, const SoundTransformValues& values)
{
    auto* s = static_cast<SoundTransformObject*>(vm.makeInstance(vm.builtinClass("flash.media::SoundTransform")));
    s->values = values;
    return Value::object(s);
}

SoundTransformObject* asSoundTransform(Vm& vm, const Value& v, const char* what)
{
    if (v.isObject())
        if (auto* s = dynamic_cast<SoundTransformObject*>(v.o))
            return s;
    if (v.isNullish())
        vm.throwError(ErrorType::TypeError, 2007, std::string("Parameter ") + what + " must be non-null.");
    vm.throwError(ErrorType::TypeError, 1034, "Type Coercion failed: cannot convert " + vm.describeForError(v)
            + " to flash.media.SoundTransform.");
}

SoundTransformValues quantized(const SoundTransformValues& s)
{
    auto cut = [](double v) { return std::isfinite(v) ? std::trunc(v * 100) / 100 : 0.0; };
    return SoundTransformValues { cut(s.volume), cut(s.leftToLeft), cut(s.leftToRight), cut(s.rightToLeft), cut(s.rightToRight) };
}

void installSoundTransformClass(Vm& vm)
{
    ClassObject* cls = vm.defineNativeClass("flash.media", "SoundTransform", vm.objectClass, factory, nullptr, true);
    setInit(vm, cls, init, 2);
    addField<&SoundTransformValues::volume>(vm, cls, "volume");
    addField<&SoundTransformValues::leftToLeft>(vm, cls, "leftToLeft");
    addField<&SoundTransformValues::leftToRight>(vm, cls, "leftToRight");
    addField<&SoundTransformValues::rightToLeft>(vm, cls, "rightToLeft");
    addField<&SoundTransformValues::rightToRight>(vm, cls, "rightToRight");
    vm.addGetter(cls, "pan", [](Vm& vm, Value v, Args) {
        const SoundTransformValues& s = self(vm, v)->values;
        if (s.leftToRight != 0 || s.rightToLeft != 0)
            return Value::integer(0);
        return Value::number(1 - s.leftToLeft * s.leftToLeft);
    }, [](Vm& vm, Value v, Args a) {
        setPan(self(vm, v)->values, vm.toNumber(arg(a, 0)));
        return Value();
    });
}

}
