// The Selection object: which object has the keyboard focus, moving it, and
// listeners told when it moves. The indices are those of the focused text
// field's selection and caret; without a field focused they are -1.

#include "Internal.h"

#include <velmora/swf/script/InputHost.h>
#include <velmora/swf/text/EditField.h>

#include <cmath>

namespace velmora::swf::script {

namespace {

using Args = ValueList;

FieldRef focusedField(Interpreter& in)
{
    InputHost* input = in.host().input();
    return input ? input->focusedField() : nullptr;
}

// The focused object's target path, or null.
Value selectionGetFocus(Interpreter& in, Object*, Args&)
{
    InputHost* input = in.host().input();
    if (!input)
        return Value::null();
    if (FieldRef field = input->focusedField()) {
        Clip* parent = in.host().fieldParent(field.get());
        if (!parent)
            return Value::null();
        return in.targetPath(parent) + "." + in.host().fieldName(field.get());
    }
    Clip* clip = input->focusedClip();
    if (!clip)
        return Value::null();
    return in.targetPath(clip);
}

// A path that names a text field: the clip before the last dot or slash,
// then the field's instance name.
FieldRef fieldAtPath(Interpreter& in, const std::string& path)
{
    auto cut = path.find_last_of("./");
    Clip* base = in.host().rootClip();
    Clip* parent = cut == std::string::npos ? base : in.resolveTarget(path.substr(0, cut), base);
    if (!parent)
        return nullptr;
    std::string name = cut == std::string::npos ? path : path.substr(cut + 1);
    return in.host().fieldByName(parent, name, in.version() >= 7);
}

// setFocus(target): a clip, a text field, a path to either, or null to
// clear the focus.
Value selectionSetFocus(Interpreter& in, Object*, Args& args)
{
    InputHost* input = in.host().input();
    if (!input || args.empty())
        return false;
    if (args[0].isNullish())
        return input->setFocus(nullptr);
    Object* o = args[0].asObject();
    if (o && o->kind() == ObjectKind::Clip)
        return o->clip && input->setFocus(o->clip);
    if (o && o->kind() == ObjectKind::TextField)
        return input->setFieldFocus(o->field);
    std::string path = in.toString(args[0]);
    if (Clip* clip = in.resolveTarget(path, in.host().rootClip()))
        return input->setFocus(clip);
    FieldRef field = fieldAtPath(in, path);
    return field && input->setFieldFocus(field);
}

Value selectionBeginIndex(Interpreter& in, Object*, Args&)
{
    FieldRef field = focusedField(in);
    return field ? static_cast<double>(field->selectionBegin()) : -1.0;
}

Value selectionEndIndex(Interpreter& in, Object*, Args&)
{
    FieldRef field = focusedField(in);
    return field ? static_cast<double>(field->selectionEnd()) : -1.0;
}

Value selectionCaretIndex(Interpreter& in, Object*, Args&)
{
    FieldRef field = focusedField(in);
    return field ? static_cast<double>(field->caret()) : -1.0;
}

// setSelection(begin, end) on the focused field; indices beyond the text
// stop at its end, negative ones at its start.
Value selectionSetSelection(Interpreter& in, Object*, Args& args)
{
    FieldRef field = focusedField(in);
    if (!field || args.size() < 2)
        return Value();
    auto index = [&](const Value& v) {
        double d = in.toNumber(v);
        return std::isfinite(d) && d > 0 ? static_cast<std::size_t>(std::min(d, 1e9)) : std::size_t { 0 };
    };
    field->setSelection(index(args[0]), index(args[1]));
    return Value();
}

}

void installSelection(Interpreter& in)
{
    Object* selection = in.newObject();
    in.global()->define("Selection", selection, DontEnum);
    selection->define("getFocus", in.newFunction(selectionGetFocus), DontEnum);
    selection->define("setFocus", in.newFunction(selectionSetFocus), DontEnum);
    selection->define("getBeginIndex", in.newFunction(selectionBeginIndex), DontEnum);
    selection->define("getEndIndex", in.newFunction(selectionEndIndex), DontEnum);
    selection->define("getCaretIndex", in.newFunction(selectionCaretIndex), DontEnum);
    selection->define("setSelection", in.newFunction(selectionSetSelection), DontEnum);
    makeBroadcaster(in, selection);
}

}
