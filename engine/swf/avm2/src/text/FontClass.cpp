// flash.text.Font: the fonts a movie embeds (DefineFont2 and 3, which have
// names), by name, style and type; the classes linked to them make Font
// objects of their own, and registerFont lists one more time.

#include "../display/Display.h"

#include <velmora/swf/Movie.h>
#include <velmora/swf/text/Utf8.h>

#include <algorithm>
#include <cctype>
#include <set>

namespace velmora::swf::avm2 {

namespace {

struct FontObject final : Object {
    const Font* font { nullptr };
    std::size_t size() const override { return sizeof(FontObject); }
};

FontObject* self(Vm& vm, const Value& v)
{
    if (v.isObject())
        if (auto* f = dynamic_cast<FontObject*>(v.o))
            return f;
    vm.throwError(ErrorType::TypeError, 1034, "Type Coercion failed: cannot convert " + vm.describeForError(v) + " to flash.text.Font.");
}

const Movie* movieOf(Vm& vm) { return displayState(vm).stage.movie; }

const Font* fontOf(Vm& vm, std::uint16_t id)
{
    const Movie* movie = movieOf(vm);
    return movie ? movie->get<Font>(id) : nullptr;
}

// A class linked to an embedded font, or one of its subclasses.
const Font* linkedFont(Vm& vm, ClassObject* cls)
{
    for (ClassObject* c = cls; c; c = c->base)
        if (auto id = vm.symbolOfClass(c))
            return fontOf(vm, *id);
    return nullptr;
}

Value init(Vm& vm, Value v, Args)
{
    FontObject* f = self(vm, v);
    f->font = linkedFont(vm, f->klass);
    return Value();
}

const char* styleOf(const Font& f)
{
    if (f.bold && f.italic)
        return "boldItalic";
    if (f.bold)
        return "bold";
    if (f.italic)
        return "italic";
    return "regular";
}

std::string lower(std::string s)
{
    for (char& c : s)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

Value newFontValue(Vm& vm, const Font* font)
{
    auto* f = static_cast<FontObject*>(vm.makeInstance(vm.builtinClass("flash.text::Font")));
    f->font = font;
    return Value::object(f);
}

// The movie's named fonts, then the registered ones, sorted by name
// without regard to case (a registered font comes again).
Value enumerateFonts(Vm& vm, Value, Args)
{
    std::vector<const Font*> fonts;
    if (const Movie* movie = movieOf(vm))
        for (const auto& [id, character] : movie->characters)
            if (const auto* f = std::get_if<Font>(&character); f && f->version >= 2 && f->hasLayout && !f->name.empty())
                fonts.push_back(f);
    for (std::uint16_t id : displayState(vm).registeredFonts)
        if (const Font* f = fontOf(vm, id))
            fonts.push_back(f);
    std::stable_sort(fonts.begin(), fonts.end(), [](const Font* a, const Font* b) { return lower(a->name) < lower(b->name); });
    ArrayObject* list = vm.newArray();
    for (const Font* f : fonts)
        list->items.push_back(newFontValue(vm, f));
    return Value::object(list);
}

Value registerFont(Vm& vm, Value, Args args)
{
    Value cls = arg(args, 0);
    if (!cls.isObject() || cls.o->kind != ObjectKind::Class)
        vm.throwError(ErrorType::ArgumentError, 1508, "The value specified for argument font is invalid.");
    auto* c = static_cast<ClassObject*>(cls.o);
    for (ClassObject* k = c; k; k = k->base)
        if (auto id = vm.symbolOfClass(k); id && fontOf(vm, *id)) {
            displayState(vm).registeredFonts.push_back(*id);
            return Value();
        }
    // A font this player does not read (DefineFont4) is not listed.
    return Value();
}

Object* factory(Vm& vm, ClassObject*) { return vm.allocate<FontObject>(); }

}

void installFontClass(Vm& vm)
{
    ClassObject* cls = vm.defineNativeClass("flash.text", "Font", vm.objectClass, factory, nullptr, true);
    setInit(vm, cls, init, 0);
    vm.addGetter(cls, "fontName", [](Vm& vm, Value v, Args) {
        const Font* f = self(vm, v)->font;
        return f ? Value::string(vm.newString(f->name)) : Value::null();
    });
    vm.addGetter(cls, "fontStyle", [](Vm& vm, Value v, Args) {
        const Font* f = self(vm, v)->font;
        return f ? vm.str(styleOf(*f)) : Value::null();
    });
    vm.addGetter(cls, "fontType", [](Vm& vm, Value v, Args) {
        const Font* f = self(vm, v)->font;
        return f ? vm.str("embedded") : Value::null();
    });
    vm.addInstanceMethod(cls, "hasGlyphs", [](Vm& vm, Value v, Args a) {
        const Font* f = self(vm, v)->font;
        if (!f)
            return Value::boolean(false);
        std::set<char32_t> codes;
        for (const Glyph& g : f->glyphs)
            codes.insert(g.code);
        for (char32_t c : text::decodeUtf8(vm.toStdString(arg(a, 0))))
            if (!codes.count(c))
                return Value::boolean(false);
        return Value::boolean(true);
    }, 1);
    vm.addMethod(cls, "enumerateFonts", enumerateFonts, 1);
    vm.addMethod(cls, "registerFont", registerFont, 1);
}

}
