// The MovieClip methods that meet the mouse: startDrag, stopDrag and hitTest.

#include "Internal.h"

#include <velmora/swf/script/InputHost.h>

#include <cmath>

namespace velmora::swf::script {

namespace {

using Args = ValueList;

// Null when a script calls the method on something other than a clip, which the callers turn into
// undefined or false.
Clip* clipOfSelf(Object* self) { return self && self->kind() == ObjectKind::Clip ? self->clip : nullptr; }

// startDrag(lockCenter, left, top, right, bottom)
Value clipStartDrag(Interpreter& in, Object* self, Args& args)
{
    InputHost* input = in.host().input();
    Clip* clip = clipOfSelf(self);
    if (!input || !clip)
        return Value();
    bool lock = !args.empty() && in.toBoolean(args[0]);
    std::optional<DragBounds> bounds;
    // Limits need all four edges; with fewer arguments the drag is unbounded.
    if (args.size() >= 5)
        bounds = DragBounds { in.toNumber(args[1]), in.toNumber(args[2]), in.toNumber(args[3]), in.toNumber(args[4]) };
    input->startDrag(clip, lock, bounds);
    return Value();
}

// Ends whatever drag is running, regardless of which clip the method was called on.
Value clipStopDrag(Interpreter& in, Object*, Args&)
{
    if (InputHost* input = in.host().input())
        input->stopDrag();
    return Value();
}

// hitTest(x, y, shapeFlag) with a stage point, or hitTest(target).
Value clipHitTest(Interpreter& in, Object* self, Args& args)
{
    InputHost* input = in.host().input();
    Clip* clip = clipOfSelf(self);
    if (!input || !clip || args.empty())
        return false;
    if (args.size() >= 2) {
        double x = in.toNumber(args[0]);
        double y = in.toNumber(args[1]);
        bool shape = args.size() >= 3 && in.toBoolean(args[2]);
        // NaN and infinite coordinates count as a miss and do not reach the host.
        if (!std::isfinite(x) || !std::isfinite(y))
            return false;
        return input->hitTestPoint(clip, x, y, shape ? HitShape::Shape : HitShape::Bounds);
    }
    // One argument names another clip, either as a clip object or as a path resolved from this
    // clip. A target that cannot be found is a miss.
    Clip* other = nullptr;
    if (Object* o = args[0].asObject(); o && o->kind() == ObjectKind::Clip)
        other = o->clip;
    else
        other = in.resolveTarget(in.toString(args[0]), clip);
    return other && input->hitTestClip(clip, other);
}

}

void installClipInput(Interpreter& in)
{
    // Defined on the shared clip prototype, so clips inherit the methods, and marked DontEnum to
    // keep them out of for..in loops.
    Object* proto = in.clipPrototype();
    proto->define("startDrag", in.newFunction(clipStartDrag), DontEnum);
    proto->define("stopDrag", in.newFunction(clipStopDrag), DontEnum);
    proto->define("hitTest", in.newFunction(clipHitTest), DontEnum);
}

}
