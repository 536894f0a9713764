// The TextFormat class: a plain object whose members are a text format's,
// null where unset; getTextExtent measures text in it.

#include "TextFormats.h"

#include <velmora/swf/text/EditField.h>

#include <cmath>

namespace velmora::swf::script {

namespace {

using Args = ValueList;

// The constructor's parameters, in order.
constexpr const char* kConstructorOrder[] = { "font", "size", "color", "bold", "italic", "underline", "url", "target",
    "align", "leftMargin", "rightMargin", "indent", "leading" };

// Only set alignments come here; setMembers writes null for an unset one. Left has no case of its
// own and takes the default branch. The four names are the same ones textFormatOf accepts, so an
// alignment survives the trip to a script object and back.
const char* alignName(TextAlign a)
{
    switch (a) {
    case TextAlign::Right:
        return "right";
    case TextAlign::Center:
        return "center";
    case TextAlign::Justify:
        return "justify";
    default:
        return "left";
    }
}

// An unset member becomes null rather than undefined. textFormatOf skips null, so the member is
// still unset when the object is read back.
template<typename T>
Value optional(const std::optional<T>& v)
{
    return v ? Value(*v) : Value::null();
}

Value number(const std::optional<double>& v)
{
    return v ? Value(*v) : Value::null();
}

// Writes every member whether set or not, so whatever the object held under these names before is
// replaced.
void setMembers(Interpreter& in, Object* o, const text::TextFormat& f)
{
    o->put("align", f.align ? Value(alignName(*f.align)) : Value::null());
    o->put("blockIndent", number(f.blockIndent));
    o->put("bold", optional(f.bold));
    o->put("bullet", optional(f.bullet));
    o->put("color", f.color ? Value(double(*f.color)) : Value::null());
    o->put("font", f.font ? Value(*f.font) : Value::null());
    o->put("indent", number(f.indent));
    o->put("italic", optional(f.italic));
    o->put("kerning", optional(f.kerning));
    o->put("leading", number(f.leading));
    o->put("leftMargin", number(f.leftMargin));
    o->put("letterSpacing", number(f.letterSpacing));
    o->put("rightMargin", number(f.rightMargin));
    o->put("size", number(f.size));
    // The stops go into a new script array, so a script that edits the array doesn't change the
    // format it came from.
    if (f.tabStops) {
        ValueList stops;
        for (double s : *f.tabStops)
            stops.emplace_back(s);
        o->put("tabStops", in.newArray(std::move(stops)));
    } else {
        o->put("tabStops", Value::null());
    }
    o->put("target", f.target ? Value(*f.target) : Value::null());
    o->put("underline", optional(f.underline));
    o->put("url", f.url ? Value(*f.url) : Value::null());
    // A constant for version 8 and up; it doesn't come from the format, and textFormatOf doesn't
    // read it back.
    if (in.version() >= 8)
        o->put("display", Value("block"));
}

Value textFormatConstructor(Interpreter& in, Object* self, Args& args)
{
    // Called without new, the function does nothing and gives undefined.
    if (!self || !in.constructing())
        return Value();
    // The nulls must come first, as they would wipe out the arguments otherwise. With two
    // arguments, "Arial" and 12, font and size are set and the other members stay null. Arguments
    // past the thirteenth are ignored. Values are passed on unconverted here; textFormatOf
    // converts them when the format is used.
    setMembers(in, self, text::TextFormat {});
    for (std::size_t i = 0; i < args.size() && i < std::size(kConstructorOrder); ++i)
        in.setMember(Value(self), kConstructorOrder[i], args[i]);
    return Value();
}

// getTextExtent(text [, width]): the size the text takes in this format,
// wrapped at `width` when given.
Value getTextExtent(Interpreter& in, Object* self, Args& args)
{
    if (!self)
        return Value();
    // The object's members go on top of the field's defaults, so the measuring has a base for
    // members left null.
    text::TextFormat format = text::TextFormat::fieldDefault();
    format.apply(textFormatOf(in, self));
    // Built on the first call and shared by all later ones.
    static text::FontBook deviceFonts;
    // A missing width is NAN, which fails the isfinite test below and turns wrapping off, as zero,
    // negative and infinite widths do.
    double width = args.size() >= 2 ? in.toNumber(args[1]) : NAN;
    bool wrap = std::isfinite(width) && width > 0;
    // Bounds are in twentieths of a pixel: a width of 100 gives 2000. Capping at 1e6 before
    // multiplying keeps the result at 20,000,000 or less, which fits 32 bits. Without wrapping the
    // field is 50,000 pixels wide.
    Rect bounds { 0, wrap ? static_cast<std::int32_t>(std::min(width, 1e6) * 20) : 1'000'000, 0, 1'000'000 };
    text::EditField field(bounds, deviceFonts);
    field.setNewTextFormat(format);
    field.editSettings().multiline = true;
    field.editSettings().wordWrap = wrap;
    field.setText(in.toString(args.empty() ? Value() : args[0]));
    const auto& lines = field.lines();
    // Ascent and descent are those of the first line only, or 0 when there are no lines.
    double ascent = lines.empty() ? 0 : lines.front().ascent;
    double descent = lines.empty() ? 0 : lines.front().descent;
    double textWidth = std::round(field.textWidth() / 20.0);
    double textHeight = std::round(field.textHeight() / 20.0);
    Object* out = in.newObject();
    out->put("width", textWidth);
    out->put("height", textHeight);
    out->put("ascent", std::round(ascent / 20.0));
    out->put("descent", std::round(descent / 20.0));
    // A wrapped field reports the width the caller gave, uncapped and unrounded. Otherwise 4
    // pixels are added to the text, so text 50 wide needs a field 54 wide.
    out->put("textFieldWidth", wrap ? width : textWidth + 4);
    out->put("textFieldHeight", textHeight + 4);
    return out;
}

}

Object* newTextFormatObject(Interpreter& in, const text::TextFormat& format)
{
    // The class, also where the movie's version does not see it.
    Property* cls = in.global()->findAny("TextFormat");
    Value ctor = cls ? cls->value : Value();
    Value proto = in.getMember(ctor, "prototype");
    Object* o = in.newObject();
    if (proto.asObject())
        o->setProto(proto.asObject());
    setMembers(in, o, format);
    return o;
}

text::TextFormat textFormatOf(Interpreter& in, Object* o)
{
    text::TextFormat f;
    if (!o)
        return f;
    auto get = [&](const char* name) { return in.getMember(Value(o), name); };
    auto num = [&](const char* name, std::optional<double>& member) {
        Value v = get(name);
        // A value that converts to NaN or infinity leaves the member unset, just as null does.
        if (!v.isNullish()) {
            double n = in.toNumber(v);
            if (std::isfinite(n))
                member = n;
        }
    };
    auto flag = [&](const char* name, std::optional<bool>& member) {
        Value v = get(name);
        if (!v.isNullish())
            member = in.toBoolean(v);
    };
    auto str = [&](const char* name, std::optional<std::string>& member) {
        Value v = get(name);
        if (!v.isNullish())
            member = in.toString(v);
    };
    str("font", f.font);
    num("size", f.size);
    if (Value c = get("color"); !c.isNullish()) {
        double n = in.toNumber(c);
        // The number wraps to 32 bits and keeps its low 24: -1 gives 0xffffff and 0x1ff0000 gives
        // 0xff0000.
        if (std::isfinite(n))
            f.color = static_cast<std::uint32_t>(toInt32(n)) & 0xffffff;
    }
    flag("bold", f.bold);
    flag("italic", f.italic);
    flag("underline", f.underline);
    str("url", f.url);
    str("target", f.target);
    // Names must match exactly, in lower case; other text leaves the alignment unset.
    if (Value a = get("align"); !a.isNullish()) {
        std::string s = in.toString(a);
        if (s == "left")
            f.align = TextAlign::Left;
        else if (s == "right")
            f.align = TextAlign::Right;
        else if (s == "center")
            f.align = TextAlign::Center;
        else if (s == "justify")
            f.align = TextAlign::Justify;
    }
    num("leftMargin", f.leftMargin);
    num("rightMargin", f.rightMargin);
    num("indent", f.indent);
    num("blockIndent", f.blockIndent);
    num("leading", f.leading);
    num("letterSpacing", f.letterSpacing);
    flag("bullet", f.bullet);
    flag("kerning", f.kerning);
    // Values other than arrays leave the stops unset, while an empty array sets an empty list.
    if (Value t = get("tabStops"); t.asObject() && t.asObject()->kind() == ObjectKind::Array) {
        std::vector<double> stops;
        for (const Value& v : t.asObject()->elements) {
            // Stops after the first thousand are dropped, which bounds the work for a huge array.
            if (stops.size() >= 1000)
                break;
            stops.push_back(in.toNumber(v));
        }
        f.tabStops = std::move(stops);
    }
    return f;
}

void installTextFormat(Interpreter& in)
{
    Object* proto = in.newObject();
    Object* textFormat = in.newFunction(textFormatConstructor, proto);
    // A class of version 6: a movie of version 5 does not see it.
    in.global()->define("TextFormat", textFormat, DontEnum | OnlyFrom6);
    proto->define("getTextExtent", in.newFunction(getTextExtent), DontEnum);
}

}
