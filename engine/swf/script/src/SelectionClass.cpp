// The Selection object: which object has the keyboard focus, moving it, and
// listeners told when it moves. Text selection inside a field belongs to the
// text fields; without one focused the indices are -1.

#include "Internal.h"

#include <velmora/swf/script/InputHost.h>

namespace velmora::swf::script {

namespace {

using Args = ValueList;

// The focused object's target path, or null.
Value selectionGetFocus(Interpreter& in, Object*, Args&)
{
    InputHost* input = in.host().input();
    Clip* clip = input ? input->focusedClip() : nullptr;
    if (!clip)
        return Value::null();
    return in.targetPath(clip);
}

// setFocus(target): a clip, a path to one, or null to clear the focus.
Value selectionSetFocus(Interpreter& in, Object*, Args& args)
{
    InputHost* input = in.host().input();
    if (!input || args.empty())
        return false;
    if (args[0].isNullish())
        return input->setFocus(nullptr);
    Clip* clip = nullptr;
    if (Object* o = args[0].asObject(); o && o->kind() == ObjectKind::Clip)
        clip = o->clip;
    else
        clip = in.resolveTarget(in.toString(args[0]), in.host().rootClip());
    return clip && input->setFocus(clip);
}

Value selectionNoIndex(Interpreter&, Object*, Args&) { return -1; }

}

void installSelection(Interpreter& in)
{
    Object* selection = in.newObject();
    in.global()->define("Selection", selection, DontEnum);
    selection->define("getFocus", in.newFunction(selectionGetFocus), DontEnum);
    selection->define("setFocus", in.newFunction(selectionSetFocus), DontEnum);
    selection->define("getBeginIndex", in.newFunction(selectionNoIndex), DontEnum);
    selection->define("getEndIndex", in.newFunction(selectionNoIndex), DontEnum);
    selection->define("getCaretIndex", in.newFunction(selectionNoIndex), DontEnum);
    makeBroadcaster(in, selection);
}

}
