// flash.text.StaticText: text that a timeline placed (DefineText); scripts
// read its characters, each glyph as its font's code for it (null when a
// font lacks codes, or there is none).

#include "Display.h"

#include <velmora/swf/Movie.h>
#include <velmora/swf/text/Utf8.h>

namespace velmora::swf::avm2 {

namespace {

Value textOf(Vm& vm, Value v, Args)
{
    DisplayNode* n = asNode(vm, v, "this");
    DisplayObject* e = n->entry();
    const Movie* movie = displayState(vm).stage.movie;
    const StaticText* text = e && movie ? movie->get<StaticText>(e->characterId) : nullptr;
    if (!text)
        return vm.str("");
    std::string out;
    const Font* font = nullptr;
    for (const TextRecord& record : text->records) {
        // The parser carries the font over from the record before.
        if (record.fontId)
            font = movie->get<Font>(record.fontId);
        // Glyphs of a DefineFont (no code table of its own) read as no
        // text at all.
        if (!font || font->version < 2)
            return Value::null();
        for (const GlyphEntry& glyph : record.glyphs)
            if (glyph.index < font->glyphs.size() && font->glyphs[glyph.index].code)
                text::appendUtf8(out, font->glyphs[glyph.index].code);
    }
    if (out.empty())
        return Value::null();
    return Value::string(vm.newString(out));
}

}

void installStaticTextClass(Vm& vm)
{
    DisplayState& ds = displayState(vm);
    ClassObject* cls = vm.defineNativeClass("flash.text", "StaticText", ds.displayObjectClass, nullptr, nullptr, true);
    ds.staticTextClass = cls;
    setInit(vm, cls, [](Vm& vm, Value, Args) -> Value {
        vm.throwError(ErrorType::ArgumentError, 2012, "StaticText$ class cannot be instantiated.");
    }, 0);
    vm.addGetter(cls, "text", textOf);
}

}
