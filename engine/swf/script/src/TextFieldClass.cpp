// The TextField class: the properties of a text field as getters and setters
// on TextField.prototype, its methods, and MovieClip.createTextField. The
// field itself (text, formats, layout, editing) lives in the engine's shared
// text code; this file is the ActionScript face of it.

#include "Internal.h"
#include "TextFormats.h"

#include <velmora/swf/text/EditField.h>

#include <algorithm>
#include <cctype>
#include <cmath>

namespace velmora::swf::script {

namespace {

using Args = ValueList;
using text::EditField;

Value arg(const Args& args, std::size_t i)
{
    return i < args.size() ? args[i] : Value();
}

// Gives the engine's field behind a script object, or null when the object is of another kind or
// holds no field. The functions below that work on a field must check for null, since a script can
// call them on an unrelated object; they then do nothing and return undefined.
EditField* fieldOf(Object* self)
{
    return self && self->kind() == ObjectKind::TextField ? self->field.get() : nullptr;
}

// The text code measures in twips, 20 to a pixel. The fraction is cut off, not rounded: 39 twips
// is 1.95 pixels and gives 1.
double pixels(double twips)
{
    return std::trunc(twips / 20.0);
}

// Keeps the low 24 bits, the RGB part: 0x1FF0000 becomes 0xFF0000. NaN and infinity give black,
// because there is no integer to take bits from.
std::uint32_t colorValue(Interpreter& in, const Value& v)
{
    double n = in.toNumber(v);
    return std::isfinite(n) ? static_cast<std::uint32_t>(toInt32(n)) & 0xffffff : 0;
}

// A property: a getter and a setter over the field.
struct Accessor {
    const char* name;
    NativeFunction get;
    NativeFunction set; // null: read-only
};

// Defines a native getter that returns undefined without a field and otherwise the given
// expression, which can use f and in. The cast of in to void quiets the warning where the
// expression has no use for it.
#define FIELD_GETTER(name, expr)                                  \
    Value name(Interpreter& in, Object* self, Args&)              \
    {                                                             \
        (void)in;                                                 \
        EditField* f = fieldOf(self);                             \
        if (!f)                                                   \
            return Value();                                       \
        return expr;                                              \
    }

// Defines a native setter whose body can use f, in and v, the assigned value. Braces do not
// protect commas from the preprocessor, so a comma in the body must stand inside parentheses:
// std::clamp(n, 1.0, 2.0) is fine, but "double a, b;" would split the body into two macro
// arguments and fail to compile.
#define FIELD_SETTER(name, body)                                  \
    Value name(Interpreter& in, Object* self, Args& args)         \
    {                                                             \
        EditField* f = fieldOf(self);                             \
        if (!f)                                                   \
            return Value();                                       \
        Value v = arg(args, 0);                                   \
        body;                                                     \
        return Value();                                           \
    }

// Most setters first ask an object argument for its valueOf (and make nothing
// of the answer) before converting it as the property needs; a movie that
// traces from valueOf sees that call. text, htmlText and the colours do not.
void askValueOf(Interpreter& in, const Value& v)
{
    if (!v.isObject())
        return;
    Value f = in.getMember(v, "valueOf");
    if (f.asObject() && f.asObject()->isFunction())
        in.call(f, v.asObject(), {});
}

#define CHECKED_SETTER(name, body)                                \
    FIELD_SETTER(name, {                                          \
        askValueOf(in, v);                                        \
        body;                                                     \
    })

FIELD_GETTER(getText, Value(f->text()))
FIELD_SETTER(setText, {
    f->setText(in.toString(v));
    in.host().fieldTextChanged(f);
})
FIELD_GETTER(getHtmlText, Value(f->htmlText()))
FIELD_SETTER(setHtmlText, {
    f->setHtmlText(in.toString(v));
    in.host().fieldTextChanged(f);
})
FIELD_GETTER(getHtml, Value(f->settings().html))
CHECKED_SETTER(setHtml, f->editSettings().html = in.toBoolean(v))
FIELD_GETTER(getMultiline, Value(f->settings().multiline))
CHECKED_SETTER(setMultiline, f->editSettings().multiline = in.toBoolean(v))
FIELD_GETTER(getWordWrap, Value(f->settings().wordWrap))
CHECKED_SETTER(setWordWrap, f->editSettings().wordWrap = in.toBoolean(v))
FIELD_GETTER(getPassword, Value(f->settings().password))
CHECKED_SETTER(setPassword, f->editSettings().password = in.toBoolean(v))
FIELD_GETTER(getSelectable, Value(f->settings().selectable))
CHECKED_SETTER(setSelectable, f->editSettings().selectable = in.toBoolean(v))
FIELD_GETTER(getBorder, Value(f->settings().border))
CHECKED_SETTER(setBorder, f->editSettings().border = in.toBoolean(v))
FIELD_GETTER(getBackground, Value(f->settings().background))
CHECKED_SETTER(setBackground, f->editSettings().background = in.toBoolean(v))
FIELD_GETTER(getBorderColor, Value(double(f->settings().borderColor)))
FIELD_SETTER(setBorderColor, f->editSettings().borderColor = colorValue(in, v))
FIELD_GETTER(getBackgroundColor, Value(double(f->settings().backgroundColor)))
FIELD_SETTER(setBackgroundColor, f->editSettings().backgroundColor = colorValue(in, v))
FIELD_GETTER(getTextColor, Value(double(f->settings().textColor)))
FIELD_SETTER(setTextColor, f->setTextColor(colorValue(in, v)))
FIELD_GETTER(getEmbedFonts, Value(f->settings().embedFonts))
CHECKED_SETTER(setEmbedFonts, f->editSettings().embedFonts = in.toBoolean(v))
FIELD_GETTER(getCondenseWhite, Value(f->settings().condenseWhite))
CHECKED_SETTER(setCondenseWhite, f->editSettings().condenseWhite = in.toBoolean(v))
FIELD_GETTER(getMouseWheelEnabled, Value(f->settings().mouseWheelEnabled))
CHECKED_SETTER(setMouseWheelEnabled, f->editSettings().mouseWheelEnabled = in.toBoolean(v))
FIELD_GETTER(getAntiAliasType, Value(f->settings().antiAliasType))
FIELD_SETTER(setAntiAliasType, {
    std::string s = in.toString(v);
    if (s == "normal" || s == "advanced")
        f->editSettings().antiAliasType = s;
})
FIELD_GETTER(getGridFitType, Value(f->settings().gridFitType))
FIELD_SETTER(setGridFitType, {
    std::string s = in.toString(v);
    if (s == "none" || s == "pixel" || s == "subpixel")
        f->editSettings().gridFitType = s;
})
FIELD_GETTER(getSharpness, Value(f->settings().sharpness))
// sharpness and thickness keep whatever number they are given, even one out
// of their range, infinite or NaN.
FIELD_SETTER(setSharpness, f->editSettings().sharpness = in.toNumber(v))
FIELD_GETTER(getThickness, Value(f->settings().thickness))
FIELD_SETTER(setThickness, f->editSettings().thickness = in.toNumber(v))
FIELD_GETTER(getType, Value(f->settings().type == text::FieldType::Input ? "input" : "dynamic"))
CHECKED_SETTER(setType, {
    std::string s = in.toString(v);
    if (s == "input")
        f->editSettings().type = text::FieldType::Input;
    else if (s == "dynamic")
        f->editSettings().type = text::FieldType::Dynamic;
})
FIELD_GETTER(getVariable, f->settings().variable.empty() ? Value::null() : Value(f->settings().variable))
CHECKED_SETTER(setVariable, {
    f->editSettings().variable = v.isNullish() ? std::string() : in.toString(v);
    in.host().fieldTextChanged(f);
})
// maxChars is a 32-bit integer where 0 means no limit; a negative one reads
// back as set (and, taken unsigned, limits nothing).
FIELD_GETTER(getMaxChars,
    f->settings().maxChars ? Value(double(static_cast<std::int32_t>(*f->settings().maxChars))) : Value::null())
CHECKED_SETTER(setMaxChars, {
    std::int32_t n = toInt32(in.toNumber(v));
    if (n == 0)
        f->editSettings().maxChars.reset();
    else
        f->editSettings().maxChars = static_cast<std::uint32_t>(n);
})
FIELD_GETTER(getRestrict, f->settings().restrict ? Value(*f->settings().restrict) : Value::null())
CHECKED_SETTER(setRestrict, {
    // An empty string clears a restriction that is already empty or unset
    // but is kept over a restriction that has characters.
    std::optional<std::string>& restrict = f->editSettings().restrict;
    if (v.isNullish()) {
        restrict.reset();
    } else {
        std::string s = in.toString(v);
        if (s.empty() && (!restrict || restrict->empty()))
            restrict.reset();
        else
            restrict = std::move(s);
    }
})
FIELD_GETTER(getLength, Value(double(f->length())))
FIELD_GETTER(getTextWidth, Value(pixels(f->textWidth())))
FIELD_GETTER(getTextHeight, Value(pixels(f->textHeight())))
FIELD_GETTER(getScroll, Value(double(f->scroll() + 1)))
FIELD_SETTER(setScroll, {
    double n = in.toNumber(v);
    if (std::isfinite(n))
        f->setScroll(static_cast<std::size_t>(std::clamp(n, 1.0, 1e9)) - 1);
})
FIELD_GETTER(getMaxScroll, Value(double(f->maxScroll())))
FIELD_GETTER(getBottomScroll, Value(double(f->scroll() + f->visibleLines())))
FIELD_GETTER(getHScroll, Value(std::round(f->hscroll() / 20.0)))
FIELD_SETTER(setHScroll, {
    double n = in.toNumber(v);
    if (std::isfinite(n))
        f->setHScroll(n * 20.0);
})
FIELD_GETTER(getMaxHScroll, Value(std::round(f->maxHScroll() / 20.0)))
// A text field keeps its tabIndex as an unsigned 32-bit number (a negative
// one wraps round), where all bits set means none; the Tab order compares
// them signed.
FIELD_GETTER(getTabIndex,
    f->settings().tabIndex != -1 ? Value(double(static_cast<std::uint32_t>(f->settings().tabIndex))) : Value())
FIELD_SETTER(setTabIndex, {
    f->editSettings().tabIndex = v.isUndefined() || v.isNull() ? -1 : toInt32(in.toNumber(v));
})

// "none", "left", "center", "right"; true reads as "left", false as "none".
Value getAutoSize(Interpreter&, Object* self, Args&)
{
    EditField* f = fieldOf(self);
    if (!f)
        return Value();
    switch (f->settings().autoSize) {
    case text::AutoSize::Left:
        return "left";
    case text::AutoSize::Center:
        return "center";
    case text::AutoSize::Right:
        return "right";
    // Covers AutoSize::None, so a field that does not size itself reads as "none".
    default:
        return "none";
    }
}

Value setAutoSize(Interpreter& in, Object* self, Args& args)
{
    EditField* f = fieldOf(self);
    if (!f)
        return Value();
    Value v = arg(args, 0);
    askValueOf(in, v);
    text::AutoSize size = text::AutoSize::None;
    if (v.isBoolean()) {
        size = v.asBoolean() ? text::AutoSize::Left : text::AutoSize::None;
    } else {
        // The names are read without regard to case.
        std::string s = in.toString(v);
        std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        if (s == "left")
            size = text::AutoSize::Left;
        else if (s == "center")
            size = text::AutoSize::Center;
        else if (s == "right")
            size = text::AutoSize::Right;
    }
    f->editSettings().autoSize = size;
    return Value();
}

Value getStyleSheet(Interpreter&, Object* self, Args&)
{
    if (!fieldOf(self))
        return Value();
    // The script gets back the very value it assigned, kept beside the field, because the field
    // itself holds only the converted form.
    Property* p = self->find("__styleSheet");
    return p ? p->value : Value();
}

Value setStyleSheet(Interpreter& in, Object* self, Args& args)
{
    EditField* f = fieldOf(self);
    if (!f)
        return Value();
    Value v = arg(args, 0);
    askValueOf(in, v);
    // Only an object (a clip is not one here) is kept; anything else unsets it.
    if (!v.isObject() || v.asObject()->kind() == ObjectKind::Clip)
        v = Value();
    self->define("__styleSheet", v, DontEnum);
    f->setStyleSheet(styleSheetOf(in, v.asObject()));
    return Value();
}

// ---- Methods

std::pair<std::size_t, std::size_t> range(Interpreter& in, EditField& f, const Args& args, std::size_t count)
{
    // Reads one index, or the fallback when it is absent, negative, NaN or infinite. The check
    // against count matters for setTextFormat, whose last argument is the format: in
    // setTextFormat(4, format) count is 1, so the format is not read as an end index. Larger
    // numbers are cut to the text's length, and fractions are dropped.
    auto index = [&](std::size_t i, std::size_t fallback) {
        if (i >= count || i >= args.size())
            return fallback;
        double n = in.toNumber(args[i]);
        if (!std::isfinite(n) || n < 0)
            return fallback;
        return std::min(static_cast<std::size_t>(n), f.length());
    };
    std::size_t begin = index(0, 0);
    // Two indexes give a span, one index a single character, none the whole text. In a text of 10
    // characters, (2, 5) gives 2 to 5, (3) gives 3 to 4 and () gives 0 to 10. The end is
    // exclusive.
    std::size_t end = count >= 2 ? index(1, f.length()) : (count >= 1 && args.size() >= 1 ? begin + 1 : f.length());
    // An end before the beginning gives an empty span at begin, so (5, 2) becomes 5 to 5 and end -
    // begin cannot wrap around.
    return { begin, std::max(begin, end) };
}

Value getTextFormat(Interpreter& in, Object* self, Args& args)
{
    EditField* f = fieldOf(self);
    if (!f)
        return Value();
    // Arguments past the second are ignored, as a span has no more than two indexes.
    std::size_t given = std::min<std::size_t>(args.size(), 2);
    auto [begin, end] = range(in, *f, args, given);
    return newTextFormatObject(in, given == 0 ? f->formatOf(0, f->length()) : f->formatOf(begin, end));
}

// Takes (format), (index, format) or (begin, end, format).
Value setTextFormat(Interpreter& in, Object* self, Args& args)
{
    EditField* f = fieldOf(self);
    if (!f || args.empty())
        return Value();
    // The format is the last argument in each form, so it is taken from the back and what precedes
    // it is read as indexes. If the last argument is not an object, the field is left as it was.
    Object* format = args.back().asObject();
    if (!format)
        return Value();
    std::size_t given = args.size() - 1;
    auto [begin, end] = range(in, *f, args, given);
    f->setFormat(begin, end, textFormatOf(in, format));
    return Value();
}

Value getNewTextFormat(Interpreter& in, Object* self, Args&)
{
    EditField* f = fieldOf(self);
    // Builds a new object from the field's format, so a script that changes it must hand it to
    // setNewTextFormat for the change to count.
    return f ? Value(newTextFormatObject(in, f->newTextFormat())) : Value();
}

Value setNewTextFormat(Interpreter& in, Object* self, Args& args)
{
    EditField* f = fieldOf(self);
    // An argument that is missing or not an object is ignored and the current format for new text
    // stays.
    if (f && arg(args, 0).asObject())
        f->setNewTextFormat(textFormatOf(in, arg(args, 0).asObject()));
    return Value();
}

Value replaceSel(Interpreter& in, Object* self, Args& args)
{
    EditField* f = fieldOf(self);
    if (!f || args.empty())
        return Value();
    // The source tells the field that the text comes from a script and not from a user typing.
    f->insertUtf8(in.toString(args[0]), EditField::Source::Script);
    // Comes after the edit, so the host reads the finished text.
    in.host().fieldTextChanged(f);
    return Value();
}

Value replaceText(Interpreter& in, Object* self, Args& args)
{
    EditField* f = fieldOf(self);
    if (!f || args.size() < 3)
        return Value();
    double b = in.toNumber(args[0]), e = in.toNumber(args[1]);
    // Bad indexes are refused here, not repaired as range() does: a negative, NaN or infinite one,
    // or an end before the beginning, leaves the text as it is. Equal indexes pass and describe an
    // empty span, where the new text goes in without replacing anything.
    if (!std::isfinite(b) || !std::isfinite(e) || b < 0 || e < b)
        return Value();
    // The limit of 1e9 keeps the conversion from double to size_t within range for very large
    // numbers.
    f->replaceText(static_cast<std::size_t>(std::min(b, 1e9)), static_cast<std::size_t>(std::min(e, 1e9)), in.toString(args[2]));
    in.host().fieldTextChanged(f);
    return Value();
}

Value getDepth(Interpreter& in, Object* self, Args&)
{
    EditField* f = fieldOf(self);
    // Depth is the host's knowledge, not a setting of the field, so it is asked for at each call.
    return f ? Value(double(in.host().fieldDepth(f))) : Value();
}

Value removeTextField(Interpreter& in, Object* self, Args&)
{
    // Removal is left to the host. f is a plain pointer borrowed from the script object, so it
    // must not be used after this call.
    if (EditField* f = fieldOf(self))
        in.host().removeTextField(f);
    return Value();
}

Value getFontList(Interpreter& in, Object*, Args&)
{
    // The list starts with the three generic names, followed by the device family that stands for
    // each and then the general fallback. It names families the font code would pick, not the
    // fonts installed on the machine, and can repeat a name when two of them resolve to the same
    // family.
    return in.newArray({ Value("_sans"), Value("_serif"), Value("_typewriter"), Value(text::FontBook::deviceFamily("_sans")),
        Value(text::FontBook::deviceFamily("_serif")), Value(text::FontBook::deviceFamily("_typewriter")),
        Value(text::FontBook::fallbackFamily()) });
}

// Creates no field: new TextField() gives an object that fieldOf does not accept, so the getters
// on it answer undefined. Fields made by scripts come from createTextField.
Value textFieldConstructor(Interpreter&, Object*, Args&)
{
    return Value();
}

// createTextField(name, depth, x, y, width, height): a new empty field on
// this clip. From SWF 8 it returns the field.
Value createTextField(Interpreter& in, Object* self, Args& args)
{
    // Needs a live clip to hold the field and the six arguments; with fewer nothing is created.
    if (!self || self->kind() != ObjectKind::Clip || !self->clip || args.size() < 6)
        return Value();
    double depth = in.toNumber(args[1]);
    double n[4];
    for (std::size_t i = 0; i < 4; ++i) {
        n[i] = in.toNumber(args[2 + i]);
        // NaN must be replaced before the clamp, which would let it through to lround, where the
        // result is unspecified.
        if (!std::isfinite(n[i]))
            n[i] = 0;
        // With a limit of a million pixels, a position or size is at most 20 million twips and
        // their sum at most 40 million, well within 32 bits.
        n[i] = std::clamp(n[i], -1e6, 1e6);
    }
    // Unlike a bad position or size, which counts as 0, a depth that is not a finite number stops
    // the call before a field is made.
    if (!std::isfinite(depth))
        return Value();
    Rect bounds;
    bounds.xMin = static_cast<std::int32_t>(std::lround(n[0] * 20));
    bounds.yMin = static_cast<std::int32_t>(std::lround(n[1] * 20));
    // Sizes are taken without their sign, so the rectangle cannot be inside out. For x 10, y 5,
    // width 100 and height -20 the bounds run from 200 to 2200 across and from 100 to 500 down, in
    // twips.
    bounds.xMax = bounds.xMin + static_cast<std::int32_t>(std::lround(std::fabs(n[2]) * 20));
    bounds.yMax = bounds.yMin + static_cast<std::int32_t>(std::lround(std::fabs(n[3]) * 20));
    // The clamp also keeps the cast to a 32-bit integer in range, since its upper limit lies below
    // 2147483647.
    FieldRef field = in.host().createTextField(self->clip, in.toString(args[0]),
        static_cast<std::int32_t>(std::clamp(depth, -16384.0, 2130690045.0)), bounds);
    // For SWF 6 and 7 the field exists by now, but the call gives undefined; a script there
    // reaches it by its name.
    if (!field || in.version() < 8)
        return Value();
    return in.fieldObject(field);
}

// The table installTextField walks to build the prototype. A new property needs its getter and
// setter above and a row here. The names are what scripts write, including the small letters of
// "maxscroll" and "maxhscroll".
const Accessor accessors[] = {
    { "text", getText, setText },
    { "htmlText", getHtmlText, setHtmlText },
    { "html", getHtml, setHtml },
    { "multiline", getMultiline, setMultiline },
    { "wordWrap", getWordWrap, setWordWrap },
    { "password", getPassword, setPassword },
    { "selectable", getSelectable, setSelectable },
    { "border", getBorder, setBorder },
    { "background", getBackground, setBackground },
    { "borderColor", getBorderColor, setBorderColor },
    { "backgroundColor", getBackgroundColor, setBackgroundColor },
    { "textColor", getTextColor, setTextColor },
    { "embedFonts", getEmbedFonts, setEmbedFonts },
    { "condenseWhite", getCondenseWhite, setCondenseWhite },
    { "mouseWheelEnabled", getMouseWheelEnabled, setMouseWheelEnabled },
    { "antiAliasType", getAntiAliasType, setAntiAliasType },
    { "gridFitType", getGridFitType, setGridFitType },
    { "sharpness", getSharpness, setSharpness },
    { "thickness", getThickness, setThickness },
    { "type", getType, setType },
    { "variable", getVariable, setVariable },
    { "maxChars", getMaxChars, setMaxChars },
    { "restrict", getRestrict, setRestrict },
    { "length", getLength, nullptr },
    { "textWidth", getTextWidth, nullptr },
    { "textHeight", getTextHeight, nullptr },
    { "scroll", getScroll, setScroll },
    { "maxscroll", getMaxScroll, nullptr },
    { "bottomScroll", getBottomScroll, nullptr },
    { "hscroll", getHScroll, setHScroll },
    { "maxhscroll", getMaxHScroll, nullptr },
    { "autoSize", getAutoSize, setAutoSize },
    { "styleSheet", getStyleSheet, setStyleSheet },
    { "tabIndex", getTabIndex, setTabIndex },
};

}

void installTextField(Interpreter& in)
{
    in.clipPrototype()->define("createTextField", in.newFunction(createTextField), DontEnum);
    registerNative(104, 200, createTextField);
    // SWF 5 movies have fields but no TextField class: a field object there
    // answers only its display properties.
    if (in.version() < 6)
        return;
    Object* proto = in.newObject();
    Object* textField = in.newFunction(textFieldConstructor, proto);
    in.global()->define("TextField", textField, DontEnum);
    in.setTextFieldPrototype(proto);
    for (const Accessor& a : accessors) {
        Property& p = proto->define(a.name, Value(), DontEnum);
        p.getter = in.newFunction(a.get);
        p.setter = a.set ? in.newFunction(a.set) : nullptr;
    }
    auto method = [&](Object* on, const char* name, NativeFunction f) { on->define(name, in.newFunction(f), DontEnum); };
    method(proto, "getTextFormat", getTextFormat);
    method(proto, "setTextFormat", setTextFormat);
    method(proto, "getNewTextFormat", getNewTextFormat);
    method(proto, "setNewTextFormat", setNewTextFormat);
    method(proto, "replaceSel", replaceSel);
    method(proto, "replaceText", replaceText);
    method(proto, "getDepth", getDepth);
    method(proto, "removeTextField", removeTextField);
    method(textField, "getFontList", getFontList);
    // Style sheets came with SWF 7.
    if (in.version() >= 7)
        installStyleSheet(in, textField);
}

}
