// TextField.StyleSheet: named styles (objects with CSS properties in camel
// case, as scripts write them) from setStyle or parseCSS, which a field
// applies to the tags and classes of its HTML.

#include "TextFormats.h"

#include <cctype>

namespace velmora::swf::script {

namespace {

using Args = ValueList;

// The hidden property on a sheet that holds its styles: an object whose property names are the
// selectors and whose values are style objects.
constexpr const char* kStyles = "__styles";

// Finds the object that holds the sheet's styles. Readers pass create as false, so looking at a
// sheet does not add anything to it. Writers pass true and get a new, empty holder where there was
// none. The result is null for a null self, or when nothing is stored and create is false.
Object* stylesOf(Interpreter& in, Object* self, bool create)
{
    if (!self)
        return nullptr;
    Property* p = self->find(kStyles);
    if (p && p->value.asObject())
        return p->value.asObject();
    if (!create)
        return nullptr;
    Object* styles = in.newObject();
    self->define(kStyles, styles, DontEnum);
    return styles;
}

// "fontSize" -> "font-size"; CSS text gives the other direction.
std::string cssName(const std::string& camel)
{
    std::string out;
    for (char c : camel) {
        // Each capital becomes a dash and its small letter, including one at the start: "Color"
        // would give "-color". Names already in CSS form pass through unchanged.
        if (std::isupper(static_cast<unsigned char>(c))) {
            out += '-';
            out += char(std::tolower(static_cast<unsigned char>(c)));
        } else {
            out += c;
        }
    }
    return out;
}

// The reverse of cssName: a dash is dropped and the next character is raised, so "font-size"
// becomes "fontSize". Several dashes in a row count as one, and a dash at the end just disappears.
std::string camelName(const std::string& css)
{
    std::string out;
    bool upper = false;
    for (char c : css) {
        if (c == '-') {
            upper = true;
            continue;
        }
        out += upper ? char(std::toupper(static_cast<unsigned char>(c))) : c;
        upper = false;
    }
    return out;
}

std::map<std::string, std::string> cssProperties(Interpreter& in, Object* style)
{
    std::map<std::string, std::string> out;
    if (!style)
        return out;
    // Null and undefined values are left out, so they count as not set and do not reach the CSS
    // code as text. If a style has both "fontSize" and "font-size", they share one key and the one
    // visited last wins.
    for (const Property& p : style->properties())
        if (!p.value.isNullish())
            out[cssName(p.name)] = in.toString(p.value);
    return out;
}

Value styleSheetConstructor(Interpreter& in, Object* self, Args&)
{
    if (self && in.constructing())
        stylesOf(in, self, true);
    return Value();
}

Value setStyle(Interpreter& in, Object* self, Args& args)
{
    Object* styles = stylesOf(in, self, true);
    if (!styles || args.empty())
        return Value();
    std::string name = in.toString(args[0]);
    Object* style = args.size() > 1 ? args[1].asObject() : nullptr;
    // A missing, null or non-object style deletes the named style, so setStyle("p", null) removes
    // "p".
    if (!style) {
        styles->remove(name);
        return Value();
    }
    // The sheet keeps a copy.
    Object* copy = in.newObject();
    for (const Property& p : style->properties())
        copy->put(p.name, p.value);
    styles->put(name, copy);
    return Value();
}

Value getStyle(Interpreter& in, Object* self, Args& args)
{
    Object* styles = stylesOf(in, self, false);
    if (!styles || args.empty())
        return Value::null();
    Property* p = styles->find(in.toString(args[0]));
    Object* style = p ? p->value.asObject() : nullptr;
    if (!style)
        return Value::null();
    // The caller gets a copy, as in setStyle. Changing it leaves the sheet as it was until the
    // script passes it back to setStyle.
    Object* copy = in.newObject();
    for (const Property& q : style->properties())
        copy->put(q.name, q.value);
    return copy;
}

Value getStyleNames(Interpreter& in, Object* self, Args&)
{
    ValueList names;
    if (Object* styles = stylesOf(in, self, false))
        for (const Property& p : styles->properties())
            names.emplace_back(p.name);
    return in.newArray(std::move(names));
}

Value clearStyles(Interpreter& in, Object* self, Args&)
{
    // A new empty object replaces the old holder, which is simpler than removing styles one by
    // one.
    if (self)
        self->define(kStyles, in.newObject(), DontEnum);
    return Value();
}

Value parseCss(Interpreter& in, Object* self, Args& args)
{
    std::map<std::string, std::map<std::string, std::string>> parsed;
    // The text is parsed into a local map before the sheet is touched, so a failed parse returns
    // false and leaves the existing styles in place.
    if (args.empty() || !text::parseCss(in.toString(args[0]), parsed))
        return false;
    Object* styles = stylesOf(in, self, true);
    if (!styles)
        return false;
    for (const auto& [selector, properties] : parsed) {
        Object* style = in.newObject();
        for (const auto& [name, value] : properties)
            style->put(camelName(name), value);
        // Parsed styles are added to those already there. A selector that exists is replaced as a
        // whole, not merged property by property: after "p{color:...}" a later parse of
        // "p{font-size:...}" leaves p with the font size alone.
        styles->put(selector, style);
    }
    return true;
}

// Works on its argument alone and does not consult the sheet: the style's properties go to CSS
// names, then to a format, then to a new TextFormat object for the script.
Value transform(Interpreter& in, Object*, Args& args)
{
    Object* style = args.empty() ? nullptr : args[0].asObject();
    if (!style)
        return Value::null();
    return newTextFormatObject(in, text::formatFromCss(cssProperties(in, style)));
}

// Style sheets load only what the movie's folder holds; without a loader
// here, load() reports failure.
Value load(Interpreter&, Object*, Args&)
{
    return false;
}

}

// Converts a script's sheet into the form the text code uses, for setStyleSheet in the TextField
// class. No sheet, or an object without stored styles, gives nullopt; a sheet whose styles were
// cleared gives an empty StyleSheet instead.
std::optional<text::StyleSheet> styleSheetOf(Interpreter& in, Object* sheet)
{
    Object* styles = stylesOf(in, sheet, false);
    if (!styles)
        return std::nullopt;
    text::StyleSheet out;
    for (const Property& p : styles->properties()) {
        std::string name;
        // Names are stored in small letters, so ".Head" is filed under ".head". Two names that
        // differ only in case end up as one entry, holding the one visited last.
        for (char c : p.name)
            name += char(std::tolower(static_cast<unsigned char>(c)));
        out[name] = text::formatFromCss(cssProperties(in, p.value.asObject()));
    }
    return out;
}

// The class hangs off the TextField constructor, not the global object, so scripts reach it as
// TextField.StyleSheet. installTextField calls this for SWF 7 and up.
void installStyleSheet(Interpreter& in, Object* textField)
{
    Object* proto = in.newObject();
    Object* styleSheet = in.newFunction(styleSheetConstructor, proto);
    textField->define("StyleSheet", styleSheet, DontEnum);
    auto method = [&](const char* name, NativeFunction f) { proto->define(name, in.newFunction(f), DontEnum); };
    method("setStyle", setStyle);
    method("getStyle", getStyle);
    method("getStyleNames", getStyleNames);
    method("clear", clearStyles);
    method("parseCSS", parseCss);
    method("transform", transform);
    method("load", load);
}

}
