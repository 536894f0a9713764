// What every filter class shares: the field accessors, the constructor,
// clone(), and the conversion to and from the display list's records.

#include "FilterObject.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace velmora::swf::avm2 {

namespace {

struct KindInfo {
    const char* className { nullptr };
    const FilterField* fields { nullptr };
    std::size_t count { 0 };
};

// The field tables are the same for every machine: constant data.
KindInfo kinds[4];

constexpr const char* bevelTypes[] = { "inner", "outer", "full" };

FilterObject* self(Vm& vm, const Value& v)
{
    if (v.isObject())
        if (auto* f = dynamic_cast<FilterObject*>(v.o))
            return f;
    vm.throwError(ErrorType::TypeError, 1034, "Type Coercion failed: cannot convert " + vm.describeForError(v)
        + " to flash.filters.BitmapFilter.");
}

double store(Vm& vm, FieldType type, const Value& v)
{
    switch (type) {
    case FieldType::Boolean:
        return vm.toBoolean(v) ? 1 : 0;
    case FieldType::Uint:
        return double(vm.toUint32(v));
    case FieldType::Quality:
        return std::clamp(double(vm.toInt32(v)), 0.0, 15.0);
    case FieldType::BevelType: {
        // Any other name draws as a full bevel.
        std::string name = vm.toStdString(v);
        return name == "inner" ? 0 : name == "outer" ? 1 : 2;
    }
    case FieldType::Number:
        break;
    }
    return vm.toNumber(v);
}

Value load(Vm& vm, FieldType type, double d)
{
    switch (type) {
    case FieldType::Boolean:
        return Value::boolean(d != 0);
    case FieldType::Uint:
        return Value::uinteger(static_cast<std::uint32_t>(d));
    case FieldType::BevelType:
        return vm.str(bevelTypes[std::clamp(int(d), 0, 2)]);
    case FieldType::Quality:
    case FieldType::Number:
        break;
    }
    return Value::number(d);
}

template<int I>
Value getAt(Vm& vm, Value v, Args)
{
    FilterObject* f = self(vm, v);
    return load(vm, kinds[int(f->kind)].fields[I].type, f->v[I]);
}

template<int I>
Value setAt(Vm& vm, Value v, Args a)
{
    FilterObject* f = self(vm, v);
    f->v[I] = store(vm, kinds[int(f->kind)].fields[I].type, arg(a, 0));
    return Value();
}

template<int... I>
void addFields(Vm& vm, ClassObject* cls, const FilterField* fields, std::size_t count,
    std::integer_sequence<int, I...>)
{
    ((std::size_t(I) < count ? vm.addGetter(cls, fields[I].name, getAt<I>, setAt<I>) : void()), ...);
}

template<FilterKind K>
Value init(Vm& vm, Value v, Args a)
{
    FilterObject* f = self(vm, v);
    f->kind = K;
    const KindInfo& k = kinds[int(K)];
    for (std::size_t i = 0; i < k.count; ++i)
        f->v[i] = i < a.size() ? store(vm, k.fields[i].type, a[i]) : k.fields[i].initial;
    return Value();
}

FilterObject* make(Vm& vm, FilterKind kind)
{
    ClassObject* cls = vm.builtinClass(std::string("flash.filters::") + kinds[int(kind)].className);
    return static_cast<FilterObject*>(vm.makeInstance(cls));
}

Rgba rgba(double color, double alpha)
{
    auto c = static_cast<std::uint32_t>(color);
    double a = std::clamp(alpha, 0.0, 1.0);
    return { std::uint8_t(c >> 16), std::uint8_t(c >> 8), std::uint8_t(c), std::uint8_t(std::lround(a * 255)) };
}

double colorOf(const Rgba& c) { return double((std::uint32_t(c.r) << 16) | (std::uint32_t(c.g) << 8) | c.b); }
std::uint8_t passes(double quality) { return std::uint8_t(std::clamp(quality, 0.0, 15.0)); }
double blur(double b) { return std::clamp(b, 0.0, 255.0); }
constexpr double degrees = 180 / std::numbers::pi;

}

ClassObject* defineFilterClass(Vm& vm, const char* name, FilterKind kind, const FilterField* fields, std::size_t count)
{
    kinds[int(kind)] = { name, fields, std::min<std::size_t>(count, 12) };
    ClassObject* base = vm.builtinClass("flash.filters::BitmapFilter");
    ClassObject* cls = vm.defineNativeClass("flash.filters", name, base,
        [](Vm& vm, ClassObject*) -> Object* { return vm.allocate<FilterObject>(); }, nullptr, true);
    // The kind rides on the constructor: the factory cannot see which
    // class it makes for.
    switch (kind) {
    case FilterKind::Blur:
        setInit(vm, cls, init<FilterKind::Blur>, std::uint32_t(count));
        break;
    case FilterKind::Glow:
        setInit(vm, cls, init<FilterKind::Glow>, std::uint32_t(count));
        break;
    case FilterKind::DropShadow:
        setInit(vm, cls, init<FilterKind::DropShadow>, std::uint32_t(count));
        break;
    case FilterKind::Bevel:
        setInit(vm, cls, init<FilterKind::Bevel>, std::uint32_t(count));
        break;
    }
    addFields(vm, cls, fields, count, std::make_integer_sequence<int, 12>());
    vm.addInstanceMethod(cls, "clone", [](Vm& vm, Value v, Args) {
        FilterObject* f = self(vm, v);
        FilterObject* copy = make(vm, f->kind);
        copy->kind = f->kind;
        std::copy(std::begin(f->v), std::end(f->v), copy->v);
        return Value::object(copy);
    }, 0);
    return cls;
}

std::optional<Filter> filterRecord(const FilterObject& f)
{
    const double* v = f.v;
    switch (f.kind) {
    case FilterKind::Blur:
        return BlurFilter { blur(v[0]), blur(v[1]), passes(v[2]) };
    case FilterKind::Glow:
        return GlowFilter { rgba(v[0], v[1]), blur(v[2]), blur(v[3]), v[4], v[6] != 0, v[7] != 0, v[7] == 0, passes(v[5]) };
    case FilterKind::DropShadow:
        return DropShadowFilter { rgba(v[2], v[3]), blur(v[4]), blur(v[5]), v[1] / degrees, v[0], v[6], v[8] != 0,
            v[9] != 0, v[10] == 0, passes(v[7]) };
    case FilterKind::Bevel:
        // distance, angle, highlight colour and alpha, shadow colour and
        // alpha, blurX, blurY, strength, quality, type, knockout.
        return BevelFilter { rgba(v[4], v[5]), rgba(v[2], v[3]), blur(v[6]), blur(v[7]), v[1] / degrees, v[0], v[8],
            v[10] == 0, v[11] != 0, v[11] == 0, v[10] == 2, passes(v[9]) };
    }
    return std::nullopt;
}

Value newFilterValue(Vm& vm, const Filter& record)
{
    FilterObject* f = nullptr;
    if (const auto* b = std::get_if<BlurFilter>(&record)) {
        f = make(vm, FilterKind::Blur);
        f->kind = FilterKind::Blur;
        f->v[0] = b->blurX, f->v[1] = b->blurY, f->v[2] = b->passes;
    } else if (const auto* g = std::get_if<GlowFilter>(&record)) {
        f = make(vm, FilterKind::Glow);
        f->kind = FilterKind::Glow;
        double values[] = { colorOf(g->color), g->color.a / 255.0, g->blurX, g->blurY, g->strength, double(g->passes),
            double(g->inner), double(g->knockout) };
        std::copy(std::begin(values), std::end(values), f->v);
    } else if (const auto* d = std::get_if<DropShadowFilter>(&record)) {
        f = make(vm, FilterKind::DropShadow);
        f->kind = FilterKind::DropShadow;
        double values[] = { d->distance, d->angle * degrees, colorOf(d->color), d->color.a / 255.0, d->blurX,
            d->blurY, d->strength, double(d->passes), double(d->inner), double(d->knockout),
            double(!d->compositeSource) };
        std::copy(std::begin(values), std::end(values), f->v);
    } else if (const auto* b = std::get_if<BevelFilter>(&record)) {
        f = make(vm, FilterKind::Bevel);
        f->kind = FilterKind::Bevel;
        double values[] = { b->distance, b->angle * degrees, colorOf(b->highlightColor), b->highlightColor.a / 255.0,
            colorOf(b->shadowColor), b->shadowColor.a / 255.0, b->blurX, b->blurY, b->strength, double(b->passes),
            b->onTop ? 2.0 : b->inner ? 0.0 : 1.0, double(b->knockout) };
        std::copy(std::begin(values), std::end(values), f->v);
    }
    return f ? Value::object(f) : Value::null();
}

}
