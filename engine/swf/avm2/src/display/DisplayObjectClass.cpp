// flash.display.DisplayObject: place, scale, rotation, alpha, visibility,
// name and size of an object on the display list, its parent, the stage
// and the root, and where the mouse is in its coordinates.

#include "Display.h"
#include "../geom/Geom.h"
#include "../filters/FilterObject.h"

#include <velmora/swf/Bounds.h>
#include <velmora/swf/text/EditField.h>
#include <velmora/swf/input/InputDispatcher.h>

#include <cmath>
#include <limits>
#include <numbers>

namespace velmora::swf::avm2 {

namespace {

// Gives scripts the display properties of a node by reading and writing the list entry that
// DisplayNode::entry() finds, so a change acts directly on the object in the display list.
// Positions and sizes are kept in twips, 20 to a pixel, and turned into pixels at the script's
// edge. Scale and rotation are kept twice, in the entry's matrix and in the node's fields:
// knowTransform fills the fields once, and a setter changes one field and has applyTransform
// rebuild the matrix. The factory sorts new objects by class and gives them a timeline, the
// player's for the root and their own for others, unless wrapEntry is making them for an existing
// entry. The root and the stage have no entry, so the accessors have a separate answer for that
// case.
DisplayNode* self(Vm& vm, const Value& v) { return asNode(vm, v, "this"); }

double number(Vm& vm, Args args)
{
    return vm.toNumber(arg(args, 0));
}

// Scale, rotation and skew from the matrix, the first time a script asks.
void knowTransform(DisplayNode* n, const DisplayObject& e)
{
    if (n->transformKnown)
        return;
    const Matrix& m = e.matrix;
    n->scaleX = std::hypot(m.scaleX, m.rotateSkew0);
    n->scaleY = std::hypot(m.rotateSkew1, m.scaleY);
    double xAngle = std::atan2(m.rotateSkew0, m.scaleX) * 180 / std::numbers::pi;
    double yAngle = std::atan2(-m.rotateSkew1, m.scaleY) * 180 / std::numbers::pi;
    n->skew = yAngle - xAngle;
    if (m.scaleX * m.scaleY - m.rotateSkew0 * m.rotateSkew1 < 0) {
        n->scaleY = -n->scaleY;
        n->skew -= 180;
    }
    n->rotation = xAngle;
    n->transformKnown = true;
}

// A matrix entry that is not a number is kept as 0, as the file's fixed
// point would hold it.
double finiteOrZero(double v) { return std::isfinite(v) ? v : 0; }

enum class Columns : std::uint8_t { X = 1, Y = 2, Both = 3 };

// The matrix's x column from scaleX and the rotation, its y column from
// scaleY, the rotation and the skew; a rotation that is not a number
// counts as none.
void applyTransform(DisplayNode* n, DisplayObject& e, Columns which = Columns::Both)
{
    double turn = std::isfinite(n->rotation) ? n->rotation : 0;
    double x = turn * std::numbers::pi / 180;
    double y = (turn + n->skew) * std::numbers::pi / 180;
    if (int(which) & int(Columns::X)) {
        e.matrix.scaleX = finiteOrZero(n->scaleX * std::cos(x));
        e.matrix.rotateSkew0 = finiteOrZero(n->scaleX * std::sin(x));
    }
    if (int(which) & int(Columns::Y)) {
        e.matrix.rotateSkew1 = finiteOrZero(-n->scaleY * std::sin(y));
        e.matrix.scaleY = finiteOrZero(n->scaleY * std::cos(y));
    }
}

const Movie& movieOf(Vm& vm)
{
    // Lets callers hold a reference even when the stage has no movie; the empty one is static, so
    // the reference outlives the call.
    static const Movie none {};
    const Movie* m = displayState(vm).stage.movie;
    return m ? *m : none;
}

// The object's rectangle in its parent's coordinates (twips).
std::optional<Rect> boundsInParent(Vm& vm, DisplayNode* n)
{
    // A text field is as large as its box now (scripts and autosize move
    // it), not as its definition was.
    if (DisplayObject* e = n->entry(); e && e->field)
        return transformRect(e->field->bounds(), e->matrix);
    if (n->isRoot && n->timeline) {
        DisplayObject* e = n->entry();
        return timelineBounds(*n->timeline, movieOf(vm), e ? e->matrix : Matrix {});
    }
    if (DisplayObject* e = n->entry())
        return objectBounds(*e, movieOf(vm), Matrix {});
    return std::nullopt;
}

// Its own content's rectangle, without its matrix.
std::optional<Rect> ownBounds(Vm& vm, DisplayNode* n)
{
    if (DisplayObject* e = n->entry(); e && e->field)
        return e->field->bounds();
    if (n->timeline)
        return timelineBounds(*n->timeline, movieOf(vm), Matrix {});
    if (DisplayObject* e = n->entry()) {
        DisplayObject copy = *e;
        copy.matrix = Matrix {};
        return objectBounds(copy, movieOf(vm), Matrix {});
    }
    return std::nullopt;
}

template<double DisplayNode::*Field>
Value setScale(Vm& vm, Value v, Args args)
{
    DisplayNode* n = self(vm, v);
    double value = number(vm, args);
    if (DisplayObject* e = n->entry()) {
        knowTransform(n, *e);
        n->*Field = value;
        applyTransform(n, *e, Field == &DisplayNode::scaleX ? Columns::X : Columns::Y);
    }
    return Value();
}

template<double DisplayNode::*Field>
Value getScale(Vm& vm, Value v, Args)
{
    DisplayNode* n = self(vm, v);
    if (DisplayObject* e = n->entry()) {
        knowTransform(n, *e);
        return Value::number(n->*Field);
    }
    // Without an entry the stored field is reduced to 0 or 1, so a stored 2.5 reads as 1.
    return Value::integer(n->*Field == 0 ? 0 : 1);
}

enum class Axis : std::uint8_t { X, Y };

// Measures the box after the object's matrix, so scale and rotation count. An xMin of -100 and an
// xMax of 300 twips give a width of 20 pixels; an object without bounds gives 0.
template<Axis A>
Value getSize(Vm& vm, Value v, Args)
{
    auto r = boundsInParent(vm, self(vm, v));
    if (!r)
        return Value::integer(0);
    return Value::number((A == Axis::X ? r->xMax - r->xMin : r->yMax - r->yMin) / 20.0);
}

template<Axis A>
Value setSize(Vm& vm, Value v, Args args)
{
    DisplayNode* n = self(vm, v);
    double value = number(vm, args);
    DisplayObject* e = n->entry();
    auto own = ownBounds(vm, n);
    if (!e || !own || !std::isfinite(value) || value < 0)
        return Value();
    if (e->field) {
        // A text field's box grows or shrinks; its text keeps its size.
        Rect box = e->field->bounds();
        knowTransform(n, *e);
        double scale = std::abs(A == Axis::X ? n->scaleX : n->scaleY);
        double twips = std::round(value * 20 / (scale > 0 ? scale : 1));
        if (A == Axis::X)
            box.xMax = box.xMin + std::int32_t(std::min(twips, 1e9));
        else
            box.yMax = box.yMin + std::int32_t(std::min(twips, 1e9));
        e->field->setBounds(box);
        return Value();
    }
    double extent = (A == Axis::X ? own->xMax - own->xMin : own->yMax - own->yMin) / 20.0;
    if (extent <= 0)
        return Value();
    knowTransform(n, *e);
    (A == Axis::X ? n->scaleX : n->scaleY) = value / extent;
    applyTransform(n, *e, A == Axis::X ? Columns::X : Columns::Y);
    return Value();
}

template<Axis A>
Value getMouse(Vm& vm, Value v, Args)
{
    DisplayNode* n = self(vm, v);
    DisplayState& ds = displayState(vm);
    if (!ds.stage.input)
        return Value::integer(0);
    // The matrix leads from the node to the stage, and toLocal takes the mouse the other way. The
    // result is rounded to whole twips, so it moves in steps of 0.05 pixel.
    Matrix m = nodeToStage(n);
    auto p = input::toLocal(m, ds.stage.input->mouseTwips());
    return Value::number(std::round((A == Axis::X ? p.x : p.y)) / 20.0);
}

Value getParent(Vm& vm, Value v, Args)
{
    DisplayNode* n = self(vm, v);
    if (n->isRoot)
        return nodeValue(displayState(vm).stageNode);
    // A parent link without an entry means the object is no longer on that parent's list, so the
    // stale link is dropped here, on reading.
    if (n->parent && !n->entry())
        n->parent = nullptr;
    return nodeValue(n->parent);
}

Value getStage(Vm& vm, Value v, Args)
{
    DisplayNode* n = self(vm, v);
    return isOnStage(n) ? nodeValue(displayState(vm).stageNode) : Value::null();
}

Value getRoot(Vm& vm, Value v, Args)
{
    DisplayNode* n = self(vm, v);
    if (n->nodeKind == NodeKind::Stage)
        return Value::object(n);
    DisplayNode* top = n;
    for (int guard = 0; top->parent && top->parent->nodeKind != NodeKind::Stage && guard < 4096; ++guard)
        top = top->parent;
    // An object gets the main timeline when its chain of parents reaches the root or the stage.
    // One inside a container that is itself off the stage gets null.
    if (top->isRoot || top == n || isOnStage(n))
        return isOnStage(n) ? nodeValue(displayState(vm).rootNode) : Value::null();
    return Value::null();
}

Value getName(Vm& vm, Value v, Args)
{
    DisplayNode* n = self(vm, v);
    if (n->isRoot)
        return vm.str("root1");
    // An unnamed object answers with a name made from its id, such as "instance12" for id 12. It
    // is built at each reading and not stored in the entry.
    if (DisplayObject* e = n->entry())
        return Value::string(vm.newString(e->name.empty() ? "instance" + std::to_string(n->instanceId) : e->name));
    return Value::null();
}

Value setName(Vm& vm, Value v, Args args)
{
    DisplayNode* n = self(vm, v);
    if (n->isRoot)
        vm.throwError(ErrorType::Error, 2078, "The name property of a Timeline-placed object cannot be modified.");
    if (DisplayObject* e = n->entry())
        e->name = vm.toStdString(arg(args, 0));
    return Value();
}

// getBounds and getRect: the object's content in `target`'s coordinates
// (an empty object reads as a zero rectangle where it stands).
Value boundsIn(Vm& vm, Value v, Args args)
{
    DisplayNode* n = self(vm, v);
    DisplayNode* target = arg(args, 0).isNullish() ? n : asNode(vm, arg(args, 0), "targetCoordinateSpace");
    Matrix toTarget = concatenate(invert(nodeToStage(target)), nodeToStage(n));
    auto own = ownBounds(vm, n);
    if (!own) {
        auto p = toTarget.apply(0, 0);
        return newRectangleValue(vm, Rect { std::int32_t(p.x), std::int32_t(p.x), std::int32_t(p.y), std::int32_t(p.y) });
    }
    return newRectangleValue(vm, transformRect(*own, toTarget));
}

enum class Direction : std::uint8_t { ToGlobal, ToLocal };

template<Direction D>
Value convertPoint(Vm& vm, Value v, Args args)
{
    DisplayNode* n = self(vm, v);
    GeomObject* p = asGeom(vm, arg(args, 0), GeomClass::Point, "point");
    Matrix m = nodeToStage(n);
    if (D == Direction::ToLocal)
        m = invert(m);
    auto q = m.apply(p->v[0] * 20, p->v[1] * 20);
    return Value::object(newGeom(vm, GeomClass::Point, { std::round(q.x) / 20, std::round(q.y) / 20 }));
}

Object* factory(Vm& vm, ClassObject* cls)
{
    DisplayState& ds = displayState(vm);
    if (!ds.wrapping)
        refuseAbstract(vm, cls);
    auto* n = vm.allocate<DisplayNode>();
    n->state = &ds;
    auto isA = [&](ClassObject* base) {
        for (ClassObject* c = cls; c; c = c->base)
            if (c == base)
                return true;
        return false;
    };
    if (ds.stageClass && isA(ds.stageClass))
        n->nodeKind = NodeKind::Stage;
    else if (isA(ds.containerClass))
        n->nodeKind = NodeKind::Container;
    else if (isA(ds.shapeClass))
        n->nodeKind = NodeKind::Shape;
    if (ds.wrapping || n->nodeKind == NodeKind::Stage)
        return n;
    if (ds.nextIsRoot && n->nodeKind == NodeKind::Container && ds.stage.root) {
        ds.nextIsRoot = false;
        n->isRoot = true;
        // The main timeline belongs to the player.
        n->timeline = std::shared_ptr<TimelineInstance>(ds.stage.root, [](TimelineInstance*) { });
        n->parent = ds.stageNode;
        // Not on any list: it takes no instance number.
        n->detached = DisplayObject {};
        n->transformKnown = true;
        ds.rootNode = n;
        return n;
    }
    giveOwnTimeline(vm, n, n->nodeKind == NodeKind::Container ? symbolTimeline(vm, cls) : nullptr);
    return n;
}

}

namespace {

// Fresh filter objects each read: changing one changes nothing until the
// array is assigned back.
Value getFilters(Vm& vm, Value v, Args)
{
    ArrayObject* list = vm.newArray();
    if (DisplayObject* e = self(vm, v)->entry())
        for (const Filter& f : e->filters)
            if (Value made = newFilterValue(vm, f); !made.isNullish())
                list->items.push_back(made);
    return Value::object(list);
}

Value setFilters(Vm& vm, Value v, Args a)
{
    Value given = arg(a, 0);
    std::vector<Filter> records;
    if (!given.isNullish()) {
        auto* list = given.isObject() ? dynamic_cast<ArrayObject*>(given.o) : nullptr;
        if (!list)
            vm.throwError(ErrorType::TypeError, 1034, "Type Coercion failed: cannot convert "
                + vm.describeForError(given) + " to Array.");
        for (const Value& item : list->items) {
            auto* filter = item.isObject() ? dynamic_cast<FilterObject*>(item.o) : nullptr;
            std::optional<Filter> record = filter ? filterRecord(*filter) : std::nullopt;
            if (!record)
                vm.throwError(ErrorType::ArgumentError, 2005,
                    "Parameter 0 is of the incorrect type. Should be type Filter.");
            records.push_back(std::move(*record));
        }
    }
    if (DisplayObject* e = self(vm, v)->entry())
        e->filters = std::move(records);
    return Value();
}

}

void installDisplayObjectClass(Vm& vm)
{
    DisplayState& ds = displayState(vm);
    ClassObject* dispatcher = vm.builtinClass("flash.events::EventDispatcher");
    ClassObject* cls = vm.defineNativeClass("flash.display", "DisplayObject", dispatcher, factory, nullptr, true);
    ds.displayObjectClass = cls;
    setInit(vm, cls, [](Vm&, Value, Args) { return Value(); }, 0);
    vm.addGetter(cls, "x", [](Vm& vm, Value v, Args) {
        DisplayObject* e = self(vm, v)->entry();
        return Value::number(e ? e->matrix.translateX / 20 : 0.0);
    }, [](Vm& vm, Value v, Args a) {
        double x = number(vm, a);
        if (DisplayObject* e = self(vm, v)->entry())
            e->matrix.translateX = std::round(finiteOrZero(x) * 20);
        return Value();
    });
    vm.addGetter(cls, "y", [](Vm& vm, Value v, Args) {
        DisplayObject* e = self(vm, v)->entry();
        return Value::number(e ? e->matrix.translateY / 20 : 0.0);
    }, [](Vm& vm, Value v, Args a) {
        double y = number(vm, a);
        if (DisplayObject* e = self(vm, v)->entry())
            e->matrix.translateY = std::round(finiteOrZero(y) * 20);
        return Value();
    });
    vm.addGetter(cls, "scaleX", getScale<&DisplayNode::scaleX>, setScale<&DisplayNode::scaleX>);
    vm.addGetter(cls, "scaleY", getScale<&DisplayNode::scaleY>, setScale<&DisplayNode::scaleY>);
    vm.addGetter(cls, "rotation", [](Vm& vm, Value v, Args) {
        DisplayNode* n = self(vm, v);
        if (DisplayObject* e = n->entry())
            knowTransform(n, *e);
        return Value::number(n->rotation);
    }, [](Vm& vm, Value v, Args a) {
        DisplayNode* n = self(vm, v);
        double r = number(vm, a);
        DisplayObject* e = n->entry();
        if (!e)
            return Value();
        knowTransform(n, *e);
        if (!std::isfinite(r)) {
            // Kept as it was given; the matrix stays.
            n->rotation = std::numeric_limits<double>::quiet_NaN();
            return Value();
        }
        r = std::fmod(r, 360.0);
        if (r > 180)
            r -= 360;
        else if (r < -180)
            r += 360;
        n->rotation = r;
        applyTransform(n, *e);
        return Value();
    });
    vm.addGetter(cls, "alpha", [](Vm& vm, Value v, Args) {
        DisplayObject* e = self(vm, v)->entry();
        return Value::number(e ? e->colorTransform.alphaMult : 1.0);
    }, [](Vm& vm, Value v, Args a) {
        double alpha = number(vm, a);
        if (DisplayObject* e = self(vm, v)->entry(); e && !std::isnan(alpha))
            e->colorTransform.alphaMult = alpha;
        return Value();
    });
    vm.addGetter(cls, "visible", [](Vm& vm, Value v, Args) {
        DisplayObject* e = self(vm, v)->entry();
        return Value::boolean(e ? e->visible : true);
    }, [](Vm& vm, Value v, Args a) {
        if (DisplayObject* e = self(vm, v)->entry())
            e->visible = vm.toBoolean(arg(a, 0));
        return Value();
    });
    vm.addGetter(cls, "cacheAsBitmap", [](Vm& vm, Value v, Args) {
        DisplayObject* e = self(vm, v)->entry();
        return Value::boolean(e && e->cacheAsBitmap);
    }, [](Vm& vm, Value v, Args a) {
        if (DisplayObject* e = self(vm, v)->entry())
            e->cacheAsBitmap = vm.toBoolean(arg(a, 0));
        return Value();
    });
    vm.addGetter(cls, "name", getName, setName);
    vm.addGetter(cls, "parent", getParent);
    vm.addGetter(cls, "stage", getStage);
    vm.addGetter(cls, "root", getRoot);
    vm.addGetter(cls, "width", getSize<Axis::X>, setSize<Axis::X>);
    vm.addGetter(cls, "height", getSize<Axis::Y>, setSize<Axis::Y>);
    vm.addGetter(cls, "mouseX", getMouse<Axis::X>);
    vm.addGetter(cls, "mouseY", getMouse<Axis::Y>);
    vm.addGetter(cls, "mask", [](Vm&, Value, Args) { return Value::null(); }, [](Vm&, Value, Args) { return Value(); });
    vm.addGetter(cls, "loaderInfo", [](Vm& vm, Value v, Args) { return loaderInfoOf(vm, self(vm, v)); });
    vm.addGetter(cls, "filters", getFilters, setFilters);
    vm.addGetter(cls, "blendMode", [](Vm& vm, Value v, Args) {
        DisplayObject* e = self(vm, v)->entry();
        return vm.str(blendModeName(e ? e->blendMode : BlendMode::Normal));
    }, [](Vm& vm, Value v, Args a) {
        Value mode = arg(a, 0);
        if (mode.isNullish())
            vm.throwError(ErrorType::TypeError, 2007, "Parameter blendMode must be non-null.");
        std::optional<BlendMode> parsed = blendModeFromName(vm.toStdString(mode));
        if (!parsed)
            vm.throwError(ErrorType::ArgumentError, 2008, "Parameter blendMode must be one of the accepted values.");
        if (DisplayObject* e = self(vm, v)->entry())
            e->blendMode = *parsed;
        return Value();
    });
    vm.addGetter(cls, "opaqueBackground", [](Vm&, Value, Args) { return Value::null(); }, [](Vm&, Value, Args) { return Value(); });
    vm.addGetter(cls, "scrollRect", [](Vm&, Value, Args) { return Value::null(); }, [](Vm&, Value, Args) { return Value(); });
    vm.addGetter(cls, "transform", [](Vm& vm, Value v, Args) { return newTransformValue(vm, self(vm, v)); },
        [](Vm& vm, Value v, Args a) {
            DisplayNode* n = self(vm, v);
            Value t = arg(a, 0);
            if (t.isNullish())
                vm.throwError(ErrorType::TypeError, 2007, "Parameter transform must be non-null.");
            vm.setProperty(newTransformValue(vm, n), vm.publicName("matrix"), vm.getProperty(t, vm.publicName("matrix")));
            vm.setProperty(newTransformValue(vm, n), vm.publicName("colorTransform"),
                vm.getProperty(t, vm.publicName("colorTransform")));
            return Value();
        });
    vm.addInstanceMethod(cls, "getBounds", boundsIn, 1);
    vm.addInstanceMethod(cls, "getRect", boundsIn, 1);
    vm.addInstanceMethod(cls, "localToGlobal", convertPoint<Direction::ToGlobal>, 1);
    vm.addInstanceMethod(cls, "globalToLocal", convertPoint<Direction::ToLocal>, 1);
    vm.addInstanceMethod(cls, "hitTestPoint", [](Vm& vm, Value v, Args args) {
        DisplayNode* n = self(vm, v);
        auto r = boundsInParent(vm, n);
        if (!r)
            return Value::boolean(false);
        Matrix toStage = n->parent ? nodeToStage(n->parent) : Matrix {};
        Rect s = transformRect(*r, toStage);
        double x = vm.toNumber(arg(args, 0)) * 20, y = vm.toNumber(arg(args, 1)) * 20;
        return Value::boolean(x >= s.xMin && x <= s.xMax && y >= s.yMin && y <= s.yMax);
    }, 3);
    vm.addInstanceMethod(cls, "hitTestObject", [](Vm& vm, Value v, Args args) {
        DisplayNode* a = self(vm, v);
        DisplayNode* b = asNode(vm, arg(args, 0), "obj");
        auto ra = boundsInParent(vm, a), rb = boundsInParent(vm, b);
        if (!ra || !rb)
            return Value::boolean(false);
        Rect sa = transformRect(*ra, a->parent ? nodeToStage(a->parent) : Matrix {});
        Rect sb = transformRect(*rb, b->parent ? nodeToStage(b->parent) : Matrix {});
        return Value::boolean(sa.xMin <= sb.xMax && sb.xMin <= sa.xMax && sa.yMin <= sb.yMax && sb.yMin <= sa.yMax);
    }, 1);
}

}
