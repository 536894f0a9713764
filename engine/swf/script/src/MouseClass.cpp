// The Mouse object: hides and shows the pointer over the stage, and tells
// its listeners of presses, releases, moves and the wheel.

#include "Internal.h"

#include <velmora/swf/script/InputHost.h>

namespace velmora::swf::script {

namespace {

using Args = ValueList;

Value mouseShow(Interpreter& in, Object*, Args&)
{
    if (InputHost* input = in.host().input())
        input->setMouseHidden(false);
    return Value();
}

Value mouseHide(Interpreter& in, Object*, Args&)
{
    if (InputHost* input = in.host().input())
        input->setMouseHidden(true);
    return Value();
}

}

void installMouse(Interpreter& in)
{
    Object* mouse = in.newObject();
    in.global()->define("Mouse", mouse, DontEnum);
    mouse->define("show", in.newFunction(mouseShow), DontEnum);
    mouse->define("hide", in.newFunction(mouseHide), DontEnum);
    makeBroadcaster(in, mouse);
}

}
