#pragma once
// flash.filters: every filter object keeps its properties as numbers in
// one layout (booleans as 0 or 1), named by its class's field table, and
// turns into the display list's filter record when a display object takes
// it.

#include "../builtins/Helpers.h"

#include <velmora/swf/Filters.h>

#include <optional>

namespace velmora::swf::avm2 {

enum class FilterKind : std::uint8_t { Blur, Glow, DropShadow, Bevel };

struct FilterObject final : Object {
    FilterKind kind { FilterKind::Blur };
    double v[12] {};
    std::size_t size() const override { return sizeof(FilterObject); }
};

// BevelType keeps "inner", "outer" or "full" as 0, 1 or 2.
enum class FieldType : std::uint8_t { Number, Uint, Boolean, Quality, BevelType };

struct FilterField {
    const char* name;
    FieldType type;
    double initial;
};

// Defines `name` under flash.filters with the given fields as accessors
// and constructor arguments in that order, and clone().
ClassObject* defineFilterClass(Vm&, const char* name, FilterKind, const FilterField* fields, std::size_t count);

// The filter a display object draws, and back (DisplayObject.filters).
std::optional<Filter> filterRecord(const FilterObject&);
Value newFilterValue(Vm&, const Filter&);

void installBitmapFilterClass(Vm&);
void installBitmapFilterQualityClass(Vm&);
void installBlurFilterClass(Vm&);
void installGlowFilterClass(Vm&);
void installDropShadowFilterClass(Vm&);
void installBevelFilterClass(Vm&);
// Installs the classes above in base-first order.
void installFilterClasses(Vm&);

}
