// flash.text.TextFormat: font, size, colour, styles, link, alignment,
// margins, indents, leading, spacing, bullets, kerning and tab stops, each
// null until set.

#include "TextFormatObject.h"

#include <cmath>

namespace velmora::swf::avm2 {

namespace {

using text::TextFormat;

TextFormatObject* self(Vm& vm, const Value& v) { return asTextFormat(vm, v, "this"); }

Value ofNumber(const std::optional<double>& n) { return n ? Value::number(*n) : Value::null(); }
Value ofBool(const std::optional<bool>& b) { return b ? Value::boolean(*b) : Value::null(); }

Value ofString(Vm& vm, const std::optional<std::string>& s)
{
    return s ? Value::string(vm.newString(*s)) : Value::null();
}

// Each format field reads as null until set, and null or undefined unsets
// it again; anything else is converted to the field's type.
template<auto M, Value (*Read)(Vm&, const typename std::remove_reference_t<decltype(std::declval<TextFormat>().*M)>&),
    auto (*Convert)(Vm&, const Value&)>
void addField(Vm& vm, ClassObject* cls, const char* name)
{
    vm.addGetter(cls, name, [](Vm& vm, Value v, Args) { return Read(vm, self(vm, v)->format.*M); },
        [](Vm& vm, Value v, Args a) {
            Value x = arg(a, 0);
            auto& member = self(vm, v)->format.*M;
            if (x.isNullish())
                member.reset();
            else
                member = Convert(vm, x);
            return Value();
        });
}

Value readNumber(Vm&, const std::optional<double>& n) { return ofNumber(n); }
Value readBool(Vm&, const std::optional<bool>& b) { return ofBool(b); }
double toNumber(Vm& vm, const Value& x) { return vm.toNumber(x); }
// Sizes, margins and indents are whole numbers (int) once set.
double toInteger(Vm& vm, const Value& x) { return double(vm.toInt32(x)); }
bool toBool(Vm& vm, const Value& x) { return vm.toBoolean(x); }
std::string toText(Vm& vm, const Value& x) { return vm.toStdString(x); }

template<std::optional<double> TextFormat::*M>
void addNumber(Vm& vm, ClassObject* cls, const char* name) { addField<M, readNumber, toNumber>(vm, cls, name); }
template<std::optional<double> TextFormat::*M>
void addInteger(Vm& vm, ClassObject* cls, const char* name) { addField<M, readNumber, toInteger>(vm, cls, name); }
template<std::optional<bool> TextFormat::*M>
void addBool(Vm& vm, ClassObject* cls, const char* name) { addField<M, readBool, toBool>(vm, cls, name); }
template<std::optional<std::string> TextFormat::*M>
void addString(Vm& vm, ClassObject* cls, const char* name) { addField<M, ofString, toText>(vm, cls, name); }

const char* alignName(TextAlign a)
{
    switch (a) {
    case TextAlign::Right: return "right";
    case TextAlign::Center: return "center";
    case TextAlign::Justify: return "justify";
    case TextAlign::Left: break;
    }
    return "left";
}

Value setAlign(Vm& vm, Value v, Args a)
{
    Value x = arg(a, 0);
    auto& align = self(vm, v)->format.align;
    if (x.isNullish()) {
        align.reset();
        return Value();
    }
    std::string name = vm.toStdString(x);
    if (name == "left")
        align = TextAlign::Left;
    else if (name == "right")
        align = TextAlign::Right;
    else if (name == "center")
        align = TextAlign::Center;
    else if (name == "justify")
        align = TextAlign::Justify;
    else
        vm.throwError(ErrorType::ArgumentError, 2008, "Parameter align must be one of the accepted values.");
    return Value();
}

Value getTabStops(Vm& vm, Value v, Args)
{
    const auto& stops = self(vm, v)->format.tabStops;
    if (!stops)
        return Value::null();
    ArrayObject* list = vm.newArray();
    for (double d : *stops)
        list->items.push_back(Value::number(d));
    return Value::object(list);
}

Value setTabStops(Vm& vm, Value v, Args a)
{
    Value x = arg(a, 0);
    auto& stops = self(vm, v)->format.tabStops;
    if (x.isNullish()) {
        stops.reset();
        return Value();
    }
    std::vector<double> out;
    if (x.isObject() && x.o->kind == ObjectKind::Array)
        for (const Value& item : static_cast<ArrayObject*>(x.o)->items)
            out.push_back(double(vm.toInt32(item)));
    stops = std::move(out);
    return Value();
}

// TextFormat(font, size, color, bold, italic, underline, url, target,
// align, leftMargin, rightMargin, indent, leading): what is given is set.
Value init(Vm& vm, Value v, Args args)
{
    static const char* const names[] = { "font", "size", "color", "bold", "italic", "underline", "url", "target", "align",
        "leftMargin", "rightMargin", "indent", "leading" };
    for (std::size_t i = 0; i < args.size() && i < std::size(names); ++i)
        if (!args[i].isNullish())
            vm.setProperty(v, vm.publicName(names[i]), args[i]);
    return Value();
}

Object* factory(Vm& vm, ClassObject*) { return vm.allocate<TextFormatObject>(); }

}

Value newTextFormatValue(Vm& vm, const text::TextFormat& format)
{
    auto* o = static_cast<TextFormatObject*>(vm.makeInstance(vm.builtinClass("flash.text::TextFormat")));
    o->format = format;
    return Value::object(o);
}

TextFormatObject* asTextFormat(Vm& vm, const Value& v, const char* what)
{
    if (v.isObject())
        if (auto* f = dynamic_cast<TextFormatObject*>(v.o))
            return f;
    if (v.isNullish())
        vm.throwError(ErrorType::TypeError, 2007, std::string("Parameter ") + what + " must be non-null.");
    vm.throwError(ErrorType::TypeError, 1034, "Type Coercion failed: cannot convert " + vm.describeForError(v)
            + " to flash.text.TextFormat.");
}

void installTextFormatClass(Vm& vm)
{
    ClassObject* cls = vm.defineNativeClass("flash.text", "TextFormat", vm.objectClass, factory, nullptr, false);
    setInit(vm, cls, init, 13);
    addString<&TextFormat::font>(vm, cls, "font");
    addInteger<&TextFormat::size>(vm, cls, "size");
    vm.addGetter(cls, "color", [](Vm& vm, Value v, Args) {
        const auto& c = self(vm, v)->format.color;
        return c ? Value::number(double(*c)) : Value::null();
    }, [](Vm& vm, Value v, Args a) {
        Value x = arg(a, 0);
        auto& c = self(vm, v)->format.color;
        if (x.isNullish())
            c.reset();
        else
            c = vm.toUint32(x);
        return Value();
    });
    addBool<&TextFormat::bold>(vm, cls, "bold");
    addBool<&TextFormat::italic>(vm, cls, "italic");
    addBool<&TextFormat::underline>(vm, cls, "underline");
    addString<&TextFormat::url>(vm, cls, "url");
    addString<&TextFormat::target>(vm, cls, "target");
    vm.addGetter(cls, "align", [](Vm& vm, Value v, Args) {
        const auto& align = self(vm, v)->format.align;
        return align ? vm.str(alignName(*align)) : Value::null();
    }, setAlign);
    addInteger<&TextFormat::leftMargin>(vm, cls, "leftMargin");
    addInteger<&TextFormat::rightMargin>(vm, cls, "rightMargin");
    addInteger<&TextFormat::indent>(vm, cls, "indent");
    addInteger<&TextFormat::blockIndent>(vm, cls, "blockIndent");
    addInteger<&TextFormat::leading>(vm, cls, "leading");
    addNumber<&TextFormat::letterSpacing>(vm, cls, "letterSpacing");
    addBool<&TextFormat::bullet>(vm, cls, "bullet");
    addBool<&TextFormat::kerning>(vm, cls, "kerning");
    vm.addGetter(cls, "tabStops", getTabStops, setTabStops);
    vm.addGetter(cls, "display", [](Vm& vm, Value, Args) { return vm.str("block"); }, [](Vm&, Value, Args) { return Value(); });
}

}
