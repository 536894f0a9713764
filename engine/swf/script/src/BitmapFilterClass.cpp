// flash.filters.BitmapFilter, the class above every filter class (clone),
// the machinery the filter classes share, and MovieClip.filters, which reads
// the filters a clip is drawn with as filter objects and takes an array of
// them.

#include "FilterClass.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string_view>

namespace velmora::swf::script {

namespace {

Value coerce(Interpreter& in, const FilterField& f, const Value& v)
{
    switch (f.kind) {
    case FieldKind::Number:
    case FieldKind::Integer: {
        double n = in.toNumber(v);
        if (std::isnan(n))
            n = f.low;
        if (f.kind == FieldKind::Integer)
            n = std::trunc(n);
        return std::clamp(n, f.low, f.high);
    }
    case FieldKind::Color:
        return static_cast<double>(static_cast<std::uint32_t>(toInt32(in.toNumber(v))) & 0xFFFFFF);
    case FieldKind::Boolean:
        return in.toBoolean(v);
    case FieldKind::Text: {
        std::string word = in.toString(v);
        std::string_view words = f.words ? f.words : "";
        std::size_t pos = 0;
        while (pos <= words.size()) {
            std::size_t bar = std::min(words.find('|', pos), words.size());
            if (words.substr(pos, bar - pos) == word)
                return word;
            pos = bar + 1;
        }
        return std::string(words.substr(0, words.find('|')));
    }
    case FieldKind::Any:
        return v;
    }
    return v;
}

Value fallbackOf(Interpreter& in, const FilterField& f)
{
    switch (f.kind) {
    case FieldKind::Boolean:
        return f.fallback != 0;
    case FieldKind::Text:
        return coerce(in, f, Value(""));
    case FieldKind::Any:
        return Value();
    default:
        return f.fallback;
    }
}

const FilterClass* classOf(const Object* self)
{
    if (!self || self->internals.empty() || !self->internals[0].isString())
        return nullptr;
    for (const FilterClass& c : filterClasses())
        if (self->internals[0].asString() == c.spec->name && self->internals.size() == c.spec->fields.size() + 1)
            return &c;
    return nullptr;
}

std::vector<Value> fieldsOf(const Object* self)
{
    return std::vector<Value>(self->internals.begin() + 1, self->internals.end());
}

Value clone(Interpreter& in, Object* self, ValueList&)
{
    const FilterClass* c = classOf(self);
    return c ? Value(newFilter(in, *c->spec, fieldsOf(self))) : Value();
}

Value bitmapFilterConstructor(Interpreter&, Object*, ValueList&) { return Value(); }

// ---- MovieClip.filters

Value clipGetFilters(Interpreter& in, Object* self, ValueList&)
{
    Clip* c = self && self->kind() == ObjectKind::Clip ? self->clip : nullptr;
    DisplayObject* o = c ? in.host().placement(c) : nullptr;
    ValueList list;
    if (o)
        for (const Filter& filter : o->filters)
            for (const FilterClass& fc : filterClasses())
                if (auto fields = fc.fromFilter ? fc.fromFilter(in, filter) : std::nullopt) {
                    list.push_back(Value(newFilter(in, *fc.spec, *fields)));
                    break;
                }
    return Value(in.newArray(std::move(list)));
}

Value clipSetFilters(Interpreter& in, Object* self, ValueList& args)
{
    Clip* c = self && self->kind() == ObjectKind::Clip ? self->clip : nullptr;
    DisplayObject* o = c ? in.host().placement(c) : nullptr;
    Object* list = argAt(args, 0).asObject();
    if (!o)
        return Value();
    std::vector<Filter> filters;
    if (list && list->kind() == ObjectKind::Array) {
        ValueList items = list->elements;
        for (const Value& item : items) {
            const FilterClass* fc = classOf(item.asObject());
            if (!fc || !fc->toFilter || filters.size() >= 64)
                continue;
            if (auto filter = fc->toFilter(in, fieldsOf(item.asObject())))
                filters.push_back(std::move(*filter));
        }
    }
    o->filters = std::move(filters);
    return Value();
}

}

const std::vector<Value>* filterFields(const Object* self, const FilterSpec& spec)
{
    if (!self || self->internals.size() != spec.fields.size() + 1 || !self->internals[0].isString()
        || self->internals[0].asString() != spec.name)
        return nullptr;
    return &self->internals;
}

Value readFilterField(Object* self, const FilterSpec& spec, std::size_t index)
{
    const std::vector<Value>* fields = filterFields(self, spec);
    if (!fields)
        return Value();
    return (*fields)[index + 1];
}

void writeFilterField(Interpreter& in, Object* self, const FilterSpec& spec, std::size_t index, const Value& v)
{
    if (filterFields(self, spec))
        self->internals[index + 1] = coerce(in, spec.fields[index], v);
}

void constructFilter(Interpreter& in, Object* self, const FilterSpec& spec, const ValueList& args)
{
    if (!self)
        return;
    std::vector<Value> fields { Value(spec.name) };
    for (std::size_t i = 0; i < spec.fields.size(); ++i) {
        const FilterField& f = spec.fields[i];
        fields.push_back(i < args.size() && !args[i].isUndefined() ? coerce(in, f, args[i]) : fallbackOf(in, f));
    }
    self->internals = std::move(fields);
    // A filter made by its class shows who made it (the link is not
    // hidden, unlike that of other objects).
    if (Property* p = self->findAny("__constructor__"))
        p->flags = 0;
}

Object* newFilter(Interpreter& in, const FilterSpec& spec, const std::vector<Value>& fields)
{
    Object* filters = packageObject(in, "flash.filters");
    Property* cls = filters->findAny(spec.name);
    Object* ctor = cls ? cls->value.asObject() : nullptr;
    Object* o = in.newObject();
    if (ctor)
        if (Object* proto = in.getMember(Value(ctor), "prototype").asObject())
            o->setProto(proto);
    o->internals = { Value(spec.name) };
    for (std::size_t i = 0; i < spec.fields.size(); ++i)
        o->internals.push_back(i < fields.size() ? fields[i] : fallbackOf(in, spec.fields[i]));
    return o;
}

Object* bitmapFilterClass(Interpreter& in)
{
    Object* filters = packageObject(in, "flash.filters");
    if (Property* p = filters->findAny("BitmapFilter"))
        if (Object* cls = p->value.asObject())
            return cls;
    Object* cls = defineClass(in, filters, "BitmapFilter", bitmapFilterConstructor);
    Object* proto = in.getMember(Value(cls), "prototype").asObject();
    if (proto)
        defineMethod(in, proto, "clone", clone);
    return cls;
}

void defineFilterClass(Interpreter& in, const FilterSpec& spec, NativeFunction constructor,
    std::span<const std::pair<NativeFunction, NativeFunction>> accessors)
{
    Object* base = bitmapFilterClass(in);
    Object* baseProto = in.getMember(Value(base), "prototype").asObject();
    // The prototype is a BitmapFilter made by its constructor: it knows its
    // maker, but has no "constructor" of its own.
    Object* proto = in.newObject();
    if (baseProto)
        proto->setProto(baseProto);
    proto->define("__constructor__", base, DontEnum);
    Object* cls = in.newFunction(constructor, proto);
    if (Property* c = proto->findAny("constructor"))
        c->flags = 0;
    proto->remove("constructor");
    packageObject(in, "flash.filters")->define(spec.name, cls, DontEnum);
    for (std::size_t i = 0; i < spec.fields.size() && i < accessors.size(); ++i) {
        Property& p = proto->define(spec.fields[i].name, Value(), 0);
        p.getter = in.newFunction(accessors[i].first);
        p.setter = in.newFunction(accessors[i].second);
    }
}

std::span<const FilterClass> filterClasses()
{
    static const FilterClass all[] = { blurFilterClass(), glowFilterClass(), dropShadowFilterClass(), bevelFilterClass(),
        gradientGlowFilterClass(), gradientBevelFilterClass(), colorMatrixFilterClass(), convolutionFilterClass(),
        displacementMapFilterClass() };
    return all;
}

double fieldNumber(Interpreter& in, const std::vector<Value>& fields, std::size_t index)
{
    return index < fields.size() ? in.toNumber(fields[index]) : 0.0;
}

Rgba fieldColor(Interpreter& in, const std::vector<Value>& fields, std::size_t color, std::size_t alpha)
{
    auto rgb = static_cast<std::uint32_t>(fieldNumber(in, fields, color));
    double a = std::clamp(fieldNumber(in, fields, alpha), 0.0, 1.0);
    return Rgba { static_cast<std::uint8_t>(rgb >> 16), static_cast<std::uint8_t>(rgb >> 8), static_cast<std::uint8_t>(rgb),
        static_cast<std::uint8_t>(std::lround(a * 255)) };
}

double colorValue(const Rgba& c) { return static_cast<double>((c.r << 16) | (c.g << 8) | c.b); }

void installFilters(Interpreter& in)
{
    bitmapFilterClass(in);
    for (const FilterClass& c : filterClasses())
        c.install(in);
    if (in.version() >= 8) {
        Property& p = in.clipPrototype()->define("filters", Value(), DontEnum);
        p.getter = in.newFunction(clipGetFilters);
        p.setter = in.newFunction(clipSetFilters);
    }
}

}
