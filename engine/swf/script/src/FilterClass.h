#pragma once
// What the flash.filters classes share: each keeps its settings out of the
// script's sight (in `internals`, after the class's name) and shows them as
// properties of its prototype, whose getter and setter coerce the value the
// way the class does (clamped numbers, colours, a choice of words).

#include "Internal.h"

#include <velmora/swf/Filters.h>

#include <array>
#include <cstddef>
#include <optional>
#include <span>
#include <utility>

namespace velmora::swf::script {

enum class FieldKind : std::uint8_t {
    Number, // clamped to [low, high]
    Integer, // truncated, clamped to [low, high]
    Color, // 0xRRGGBB
    Boolean,
    Text, // one of the words in `words`, else the default
    Any, // kept as given (arrays, points, bitmaps)
};

struct FilterField {
    const char* name;
    FieldKind kind;
    double fallback { 0 }; // the value when the constructor has none
    double low { 0 };
    double high { 0 };
    const char* words { nullptr }; // Text: "inner|outer|full", the first the default
};

struct FilterSpec {
    const char* name;
    std::span<const FilterField> fields;
};

// The settings of a filter object made by this class, or null.
const std::vector<Value>* filterFields(const Object* self, const FilterSpec&);
Value readFilterField(Object* self, const FilterSpec&, std::size_t index);
void writeFilterField(Interpreter&, Object* self, const FilterSpec&, std::size_t index, const Value&);
// Makes `self` a filter of the class, its settings from the constructor's
// arguments in the order of the fields.
void constructFilter(Interpreter&, Object* self, const FilterSpec&, const ValueList& args);
// A new filter object of the class with these settings.
Object* newFilter(Interpreter&, const FilterSpec&, const std::vector<Value>& fields);
// flash.filters.BitmapFilter and its prototype, made on first use.
Object* bitmapFilterClass(Interpreter&);

template <const FilterSpec& Spec, std::size_t I>
Value getFilterField(Interpreter&, Object* self, ValueList&)
{
    return readFilterField(self, Spec, I);
}

template <const FilterSpec& Spec, std::size_t I>
Value setFilterField(Interpreter& in, Object* self, ValueList& args)
{
    writeFilterField(in, self, Spec, I, argAt(args, 0));
    return Value();
}

template <const FilterSpec& Spec>
Value filterConstructor(Interpreter& in, Object* self, ValueList& args)
{
    constructFilter(in, self, Spec, args);
    return Value();
}

void defineFilterClass(Interpreter&, const FilterSpec&, NativeFunction constructor,
    std::span<const std::pair<NativeFunction, NativeFunction>> accessors);

template <const FilterSpec& Spec, std::size_t... I>
void installFilterClass(Interpreter& in, std::index_sequence<I...>)
{
    const std::array<std::pair<NativeFunction, NativeFunction>, sizeof...(I)> accessors {
        std::pair<NativeFunction, NativeFunction> { &getFilterField<Spec, I>, &setFilterField<Spec, I> }...
    };
    defineFilterClass(in, Spec, &filterConstructor<Spec>, accessors);
}

// Each filter class: its spec, and its settings to and from what the
// renderer draws (none for a class the renderer does not draw).
struct FilterClass {
    const FilterSpec* spec;
    void (*install)(Interpreter&);
    std::optional<Filter> (*toFilter)(Interpreter&, const std::vector<Value>& fields);
    std::optional<std::vector<Value>> (*fromFilter)(Interpreter&, const Filter&);
};
std::span<const FilterClass> filterClasses();
const FilterClass& blurFilterClass();
const FilterClass& glowFilterClass();
const FilterClass& dropShadowFilterClass();
const FilterClass& bevelFilterClass();
const FilterClass& gradientGlowFilterClass();
const FilterClass& gradientBevelFilterClass();
const FilterClass& colorMatrixFilterClass();
const FilterClass& convolutionFilterClass();
const FilterClass& displacementMapFilterClass();

// Helpers for the conversions.
double fieldNumber(Interpreter&, const std::vector<Value>& fields, std::size_t index);
Rgba fieldColor(Interpreter&, const std::vector<Value>& fields, std::size_t color, std::size_t alpha);
double colorValue(const Rgba&);

}
