// flash.text.TextField: the text fields that timelines place and that
// scripts make, over the shared editable field (its text, settings and
// layout). A new TextField is 100 by 100 pixels and empty.

#include "Display.h"
#include "../text/TextFormatObject.h"

#include <velmora/swf/text/EditField.h>
#include <velmora/swf/text/Utf8.h>

#include <algorithm>

#include <cmath>

namespace velmora::swf::avm2 {

namespace {

// The field of a text field object; null when it has none (no fonts, or a
// timeline that dropped it).
text::EditField* fieldOf(Vm& vm, const Value& v)
{
    DisplayNode* n = asNode(vm, v, "this");
    DisplayObject* e = n->entry();
    return e ? e->field.get() : nullptr;
}

Value text(Vm& vm, const std::string& s) { return Value::string(vm.newString(s)); }

// Pixels as scripts read them: whole twips / 20.
double pixels(double twips) { return std::trunc(twips / 20.0); }

template<bool text::EditField::Settings::*Flag>
void addFlag(Vm& vm, ClassObject* cls, const char* name)
{
    vm.addGetter(cls, name, [](Vm& vm, Value v, Args) {
        text::EditField* f = fieldOf(vm, v);
        return Value::boolean(f && f->settings().*Flag);
    }, [](Vm& vm, Value v, Args a) {
        if (text::EditField* f = fieldOf(vm, v))
            f->editSettings().*Flag = vm.toBoolean(arg(a, 0));
        return Value();
    });
}

template<std::uint32_t text::EditField::Settings::*Colour>
void addColour(Vm& vm, ClassObject* cls, const char* name)
{
    vm.addGetter(cls, name, [](Vm& vm, Value v, Args) {
        text::EditField* f = fieldOf(vm, v);
        return Value::number(f ? double(f->settings().*Colour) : 0.0);
    }, [](Vm& vm, Value v, Args a) {
        if (text::EditField* f = fieldOf(vm, v))
            f->editSettings().*Colour = vm.toUint32(arg(a, 0)) & 0xffffff;
        return Value();
    });
}

const char* autoSizeName(text::AutoSize a)
{
    switch (a) {
    case text::AutoSize::Left: return "left";
    case text::AutoSize::Center: return "center";
    case text::AutoSize::Right: return "right";
    case text::AutoSize::None: break;
    }
    return "none";
}

void addTextProperties(Vm& vm, ClassObject* cls)
{
    vm.addGetter(cls, "text", [](Vm& vm, Value v, Args) {
        text::EditField* f = fieldOf(vm, v);
        return text(vm, f ? f->text() : std::string());
    }, [](Vm& vm, Value v, Args a) {
        if (text::EditField* f = fieldOf(vm, v))
            f->setText(vm.toStdString(arg(a, 0)));
        return Value();
    });
    vm.addGetter(cls, "htmlText", [](Vm& vm, Value v, Args) {
        text::EditField* f = fieldOf(vm, v);
        return text(vm, f ? f->htmlText() : std::string());
    }, [](Vm& vm, Value v, Args a) {
        if (text::EditField* f = fieldOf(vm, v)) {
            f->editSettings().html = true;
            f->setHtmlText(vm.toStdString(arg(a, 0)));
        }
        return Value();
    });
    vm.addGetter(cls, "length", [](Vm& vm, Value v, Args) {
        text::EditField* f = fieldOf(vm, v);
        return Value::integer(f ? std::int32_t(f->length()) : 0);
    });
    vm.addGetter(cls, "textWidth", [](Vm& vm, Value v, Args) {
        text::EditField* f = fieldOf(vm, v);
        return Value::number(f ? pixels(f->textWidth()) : 0.0);
    });
    vm.addGetter(cls, "textHeight", [](Vm& vm, Value v, Args) {
        text::EditField* f = fieldOf(vm, v);
        return Value::number(f ? pixels(f->textHeight()) : 0.0);
    });
    vm.addGetter(cls, "numLines", [](Vm& vm, Value v, Args) {
        text::EditField* f = fieldOf(vm, v);
        return Value::integer(f ? std::int32_t(std::max<std::size_t>(1, f->lines().size())) : 1);
    });
    vm.addGetter(cls, "scrollV", [](Vm& vm, Value v, Args) {
        text::EditField* f = fieldOf(vm, v);
        return Value::integer(f ? std::int32_t(f->scroll() + 1) : 1);
    }, [](Vm& vm, Value v, Args a) {
        if (text::EditField* f = fieldOf(vm, v))
            f->setScroll(std::size_t(std::max(1, vm.toInt32(arg(a, 0))) - 1));
        return Value();
    });
    vm.addGetter(cls, "maxScrollV", [](Vm& vm, Value v, Args) {
        text::EditField* f = fieldOf(vm, v);
        return Value::integer(f ? std::int32_t(f->maxScroll() + 1) : 1);
    });
    vm.addInstanceMethod(cls, "appendText", [](Vm& vm, Value v, Args a) {
        if (text::EditField* f = fieldOf(vm, v))
            f->replaceText(f->length(), f->length(), vm.toStdString(arg(a, 0)));
        return Value();
    }, 1);
    vm.addInstanceMethod(cls, "replaceText", [](Vm& vm, Value v, Args a) {
        text::EditField* f = fieldOf(vm, v);
        if (!f)
            return Value();
        auto clamp = [&](const Value& x) { return std::min<std::size_t>(std::size_t(std::max(0, vm.toInt32(x))), f->length()); };
        std::size_t begin = clamp(arg(a, 0)), end = clamp(arg(a, 1));
        if (begin <= end)
            f->replaceText(begin, end, vm.toStdString(arg(a, 2)));
        return Value();
    }, 3);
    vm.addInstanceMethod(cls, "setSelection", [](Vm& vm, Value v, Args a) {
        if (text::EditField* f = fieldOf(vm, v))
            f->setSelection(std::size_t(std::max(0, vm.toInt32(arg(a, 0)))), std::size_t(std::max(0, vm.toInt32(arg(a, 1)))));
        return Value();
    }, 2);
    vm.addGetter(cls, "selectionBeginIndex", [](Vm& vm, Value v, Args) {
        text::EditField* f = fieldOf(vm, v);
        return Value::integer(f ? std::int32_t(f->selectionBegin()) : 0);
    });
    vm.addGetter(cls, "selectionEndIndex", [](Vm& vm, Value v, Args) {
        text::EditField* f = fieldOf(vm, v);
        return Value::integer(f ? std::int32_t(f->selectionEnd()) : 0);
    });
}

void addSettings(Vm& vm, ClassObject* cls)
{
    using S = text::EditField::Settings;
    addFlag<&S::multiline>(vm, cls, "multiline");
    addFlag<&S::wordWrap>(vm, cls, "wordWrap");
    addFlag<&S::password>(vm, cls, "displayAsPassword");
    addFlag<&S::selectable>(vm, cls, "selectable");
    addFlag<&S::border>(vm, cls, "border");
    addFlag<&S::background>(vm, cls, "background");
    addFlag<&S::embedFonts>(vm, cls, "embedFonts");
    addFlag<&S::condenseWhite>(vm, cls, "condenseWhite");
    addFlag<&S::mouseWheelEnabled>(vm, cls, "mouseWheelEnabled");
    addColour<&S::borderColor>(vm, cls, "borderColor");
    addColour<&S::backgroundColor>(vm, cls, "backgroundColor");
    vm.addGetter(cls, "textColor", [](Vm& vm, Value v, Args) {
        text::EditField* f = fieldOf(vm, v);
        return Value::number(f ? double(f->settings().textColor) : 0.0);
    }, [](Vm& vm, Value v, Args a) {
        if (text::EditField* f = fieldOf(vm, v))
            f->setTextColor(vm.toUint32(arg(a, 0)) & 0xffffff);
        return Value();
    });
    vm.addGetter(cls, "type", [](Vm& vm, Value v, Args) {
        text::EditField* f = fieldOf(vm, v);
        return text(vm, f && f->settings().type == text::FieldType::Input ? "input" : "dynamic");
    }, [](Vm& vm, Value v, Args a) {
        std::string type = vm.toStdString(arg(a, 0));
        if (type != "input" && type != "dynamic")
            vm.throwError(ErrorType::ArgumentError, 2008, "Parameter type must be one of the accepted values.");
        if (text::EditField* f = fieldOf(vm, v))
            f->editSettings().type = type == "input" ? text::FieldType::Input : text::FieldType::Dynamic;
        return Value();
    });
    vm.addGetter(cls, "autoSize", [](Vm& vm, Value v, Args) {
        text::EditField* f = fieldOf(vm, v);
        return text(vm, autoSizeName(f ? f->settings().autoSize : text::AutoSize::None));
    }, [](Vm& vm, Value v, Args a) {
        std::string name = vm.toStdString(arg(a, 0));
        text::AutoSize size = text::AutoSize::None;
        if (name == "left")
            size = text::AutoSize::Left;
        else if (name == "center")
            size = text::AutoSize::Center;
        else if (name == "right")
            size = text::AutoSize::Right;
        else if (name != "none")
            vm.throwError(ErrorType::ArgumentError, 2008, "Parameter autoSize must be one of the accepted values.");
        if (text::EditField* f = fieldOf(vm, v))
            f->editSettings().autoSize = size;
        return Value();
    });
    vm.addGetter(cls, "maxChars", [](Vm& vm, Value v, Args) {
        text::EditField* f = fieldOf(vm, v);
        return Value::integer(f && f->settings().maxChars ? std::int32_t(*f->settings().maxChars) : 0);
    }, [](Vm& vm, Value v, Args a) {
        std::int32_t n = vm.toInt32(arg(a, 0));
        if (text::EditField* f = fieldOf(vm, v))
            f->editSettings().maxChars = n > 0 ? std::optional<std::uint32_t>(std::uint32_t(n)) : std::nullopt;
        return Value();
    });
    vm.addGetter(cls, "restrict", [](Vm& vm, Value v, Args) {
        text::EditField* f = fieldOf(vm, v);
        return f && f->settings().restrict ? text(vm, *f->settings().restrict) : Value::null();
    }, [](Vm& vm, Value v, Args a) {
        Value r = arg(a, 0);
        if (text::EditField* f = fieldOf(vm, v))
            f->editSettings().restrict = r.isNullish() ? std::nullopt : std::optional<std::string>(vm.toStdString(r));
        return Value();
    });
}

// A range of characters as getTextFormat and setTextFormat take it:
// (-1, -1) for all of the text, one index alone for that character; an
// index beyond the text is a RangeError.
std::pair<std::size_t, std::size_t> formatRange(Vm& vm, const text::EditField& f, Args args, std::size_t first)
{
    auto length = std::int64_t(f.length());
    std::int64_t begin = args.size() > first ? vm.toInt32(args[first]) : -1;
    std::int64_t end = args.size() > first + 1 ? vm.toInt32(args[first + 1]) : -1;
    if (begin == -1 && end == -1)
        return { 0, std::size_t(length) };
    if (end == -1)
        end = begin + 1;
    if (begin < 0 || end < begin || begin > length || end > length)
        vm.throwError(ErrorType::RangeError, 2006, "The supplied index is out of bounds.");
    return { std::size_t(begin), std::size_t(end) };
}

// Line `i` of the field: where it starts and where the next one does (its
// line break counts as its own); RangeError past the last line.
std::pair<std::size_t, std::size_t> lineSpan(Vm& vm, text::EditField& f, const Value& index)
{
    const auto& lines = f.lines();
    double d = vm.toNumber(index);
    std::size_t count = std::max<std::size_t>(1, lines.size());
    if (!(d >= 0) || d >= double(count))
        vm.throwError(ErrorType::RangeError, 2006, "The supplied index is out of bounds.");
    auto i = std::size_t(d);
    if (lines.empty())
        return { 0, f.length() };
    std::size_t begin = lines[i].begin;
    std::size_t end = i + 1 < lines.size() ? lines[i + 1].begin : f.length();
    return { begin, std::max(begin, end) };
}

void addLineMethods(Vm& vm, ClassObject* cls)
{
    vm.addInstanceMethod(cls, "getLineOffset", [](Vm& vm, Value v, Args a) {
        text::EditField* f = fieldOf(vm, v);
        return Value::integer(f ? std::int32_t(lineSpan(vm, *f, arg(a, 0)).first) : 0);
    }, 1);
    vm.addInstanceMethod(cls, "getLineLength", [](Vm& vm, Value v, Args a) {
        text::EditField* f = fieldOf(vm, v);
        if (!f)
            return Value::integer(0);
        auto [begin, end] = lineSpan(vm, *f, arg(a, 0));
        return Value::integer(std::int32_t(end - begin));
    }, 1);
    vm.addInstanceMethod(cls, "getLineText", [](Vm& vm, Value v, Args a) {
        text::EditField* f = fieldOf(vm, v);
        if (!f)
            return vm.str("");
        auto [begin, end] = lineSpan(vm, *f, arg(a, 0));
        std::u32string line = f->styled().text().substr(begin, end - begin);
        return Value::string(vm.newString(text::encodeUtf8(line)));
    }, 1);
    vm.addInstanceMethod(cls, "getLineIndexOfChar", [](Vm& vm, Value v, Args a) {
        text::EditField* f = fieldOf(vm, v);
        double d = vm.toNumber(arg(a, 0));
        if (!f || !(d >= 0) || d >= double(f->length()))
            return Value::integer(-1);
        auto at = std::size_t(d);
        const auto& lines = f->lines();
        for (std::size_t i = lines.size(); i-- > 0;)
            if (lines[i].begin <= at)
                return Value::integer(std::int32_t(i));
        return Value::integer(0);
    }, 1);
    vm.addGetter(cls, "selectedText", [](Vm& vm, Value v, Args) {
        text::EditField* f = fieldOf(vm, v);
        return text(vm, f ? f->selectedText() : std::string());
    });
    vm.addGetter(cls, "caretIndex", [](Vm& vm, Value v, Args) {
        text::EditField* f = fieldOf(vm, v);
        return Value::integer(f ? std::int32_t(f->caret()) : 0);
    });
    vm.addGetter(cls, "scrollH", [](Vm& vm, Value v, Args) {
        text::EditField* f = fieldOf(vm, v);
        return Value::integer(f ? std::int32_t(f->hscroll() / 20) : 0);
    }, [](Vm& vm, Value v, Args a) {
        if (text::EditField* f = fieldOf(vm, v))
            f->setHScroll(std::max(0, vm.toInt32(arg(a, 0))) * 20.0);
        return Value();
    });
    vm.addGetter(cls, "maxScrollH", [](Vm& vm, Value v, Args) {
        text::EditField* f = fieldOf(vm, v);
        return Value::integer(f ? std::int32_t(f->maxHScroll() / 20) : 0);
    });
}

void addFormatMethods(Vm& vm, ClassObject* cls)
{
    vm.addGetter(cls, "defaultTextFormat", [](Vm& vm, Value v, Args) {
        text::EditField* f = fieldOf(vm, v);
        return newTextFormatValue(vm, f ? f->newTextFormat() : text::TextFormat::fieldDefault());
    }, [](Vm& vm, Value v, Args a) {
        TextFormatObject* format = asTextFormat(vm, arg(a, 0), "format");
        if (text::EditField* f = fieldOf(vm, v)) {
            text::TextFormat next = f->newTextFormat();
            next.apply(format->format);
            f->setNewTextFormat(next);
        }
        return Value();
    });
    vm.addInstanceMethod(cls, "getTextFormat", [](Vm& vm, Value v, Args a) {
        text::EditField* f = fieldOf(vm, v);
        if (!f)
            return newTextFormatValue(vm, text::TextFormat {});
        auto [begin, end] = formatRange(vm, *f, a, 0);
        if (begin == end)
            return newTextFormatValue(vm, f->newTextFormat());
        return newTextFormatValue(vm, f->formatOf(begin, end));
    }, 2);
    vm.addInstanceMethod(cls, "setTextFormat", [](Vm& vm, Value v, Args a) {
        TextFormatObject* format = asTextFormat(vm, arg(a, 0), "format");
        text::EditField* f = fieldOf(vm, v);
        if (!f)
            return Value();
        auto [begin, end] = formatRange(vm, *f, a, 1);
        if (begin < end)
            f->setFormat(begin, end, format->format);
        return Value();
    }, 3);
}

}

void installTextFieldClass(Vm& vm)
{
    DisplayState& ds = displayState(vm);
    ClassObject* cls = vm.defineNativeClass("flash.text", "TextField", ds.interactiveClass, nullptr, nullptr, true);
    ds.textFieldClass = cls;
    setInit(vm, cls, [](Vm& vm, Value v, Args) {
        DisplayNode* n = asNode(vm, v, "this");
        DisplayState& ds = displayState(vm);
        DisplayObject* e = n->entry();
        if (e && !e->field && ds.context().fonts) {
            e->field = std::make_shared<text::EditField>(Rect { 0, 100 * 20, 0, 100 * 20 }, *ds.context().fonts);
            // With embedFonts, a script's field shows only the fonts the
            // movie embeds.
            e->field->editSettings().embeddedFallback = false;
        }
        return Value();
    }, 0);
    addTextProperties(vm, cls);
    addSettings(vm, cls);
    addFormatMethods(vm, cls);
    addLineMethods(vm, cls);
}

}
