// The Mouse object: hides and shows the pointer over the stage, and tells
// its listeners of presses, releases, moves and the wheel.

#include "Internal.h"

#include <velmora/swf/script/InputHost.h>

namespace velmora::swf::script {

namespace {

using Args = ValueList;

// show and hide answer whether the pointer was showing before (1 or 0);
// the Mouse object keeps that in its internals.
Value setPointerShown(Interpreter& in, Object* self, bool shown)
{
    bool was = true;
    if (self && !self->internals.empty())
        was = self->internals[0].asBoolean();
    if (self)
        self->internals.assign(1, Value(shown));
    if (InputHost* input = in.host().input())
        input->setMouseHidden(!shown);
    return was ? 1 : 0;
}

Value mouseShow(Interpreter& in, Object* self, Args&)
{
    return setPointerShown(in, self, true);
}

Value mouseHide(Interpreter& in, Object* self, Args&)
{
    return setPointerShown(in, self, false);
}

}

void installMouse(Interpreter& in)
{
    Object* mouse = in.newObject();
    in.global()->define("Mouse", mouse, DontEnum);
    mouse->define("show", in.newFunction(mouseShow), DontEnum);
    registerNative(5, 0, mouseShow);
    registerNative(5, 1, mouseHide);
    mouse->define("hide", in.newFunction(mouseHide), DontEnum);
    makeBroadcaster(in, mouse);
}

}
