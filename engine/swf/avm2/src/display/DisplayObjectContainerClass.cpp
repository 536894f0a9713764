// flash.display.DisplayObjectContainer: children by index and by name.
// Index order is the order of the display list.

#include "Display.h"

namespace velmora::swf::avm2 {

namespace {

// Turns script calls about children into operations on the display list of the container's
// timeline. Indexes count what childEntries returns, in depth order, and are worked out anew from
// the list when needed. Adding and moving go through attachNode and removing through detachNode,
// and both send events, so listeners can change the list in the middle of an operation. The stage
// is a special case: it reports the main timeline as its one child, while the adding, removing,
// reordering and swapping methods act on the main timeline itself.
DisplayNode* self(Vm& vm, const Value& v) { return asNode(vm, v, "this"); }

// The stage holds the main timeline; what a script adds to it goes on the
// main timeline's list.
DisplayNode* containerOf(Vm& vm, DisplayNode* n)
{
    // The result is null as long as there is no root node.
    if (n->nodeKind == NodeKind::Stage)
        return displayState(vm).rootNode;
    return n;
}

[[noreturn]] void rangeError(Vm& vm)
{
    vm.throwError(ErrorType::RangeError, 2006, "The supplied index is out of bounds.");
}

// The limit itself is allowed, so callers pass the count for an insertion and the count less one
// for an existing child. The test is written as a negation so that NaN fails too. The range is
// checked before the fraction is cut: with limit 2, 1.9 becomes 1 but 2.5 is an error.
std::size_t indexArg(Vm& vm, Args args, std::size_t i, std::size_t limit)
{
    double d = vm.toNumber(arg(args, i));
    if (!(d >= 0) || d > double(limit))
        rangeError(vm);
    return std::size_t(d);
}

std::vector<DisplayObject*> children(Vm& vm, DisplayNode* n)
{
    if (n->nodeKind == NodeKind::Stage)
        return {};
    (void)vm;
    return childEntries(n);
}

std::size_t count(Vm& vm, DisplayNode* n)
{
    if (n->nodeKind == NodeKind::Stage)
        return displayState(vm).rootNode ? 1 : 0;
    return children(vm, n).size();
}

DisplayNode* childAt(Vm& vm, DisplayNode* n, std::size_t index)
{
    if (n->nodeKind == NodeKind::Stage) {
        if (index != 0 || !displayState(vm).rootNode)
            rangeError(vm);
        return displayState(vm).rootNode;
    }
    auto list = children(vm, n);
    if (index >= list.size())
        rangeError(vm);
    // A child placed by the timeline may have no node yet; it is made the first time it is asked
    // for and reused after that.
    return wrapEntry(vm, n, *list[index]);
}

// The list holds entries and not nodes, so the two are matched by instance id. The parent test
// alone is not enough: a child can still have its link while its entry is gone or is left out by
// childEntries, and then the error after the loop is thrown.
std::size_t indexOf(Vm& vm, DisplayNode* container, DisplayNode* child)
{
    if (child->parent != container)
        vm.throwError(ErrorType::ArgumentError, 2025, "The supplied DisplayObject must be a child of the caller.");
    auto list = children(vm, container);
    for (std::size_t i = 0; i < list.size(); ++i)
        if (list[i]->instanceId == child->instanceId)
            return i;
    vm.throwError(ErrorType::ArgumentError, 2025, "The supplied DisplayObject must be a child of the caller.");
}

Value addChild(Vm& vm, Value v, Args args)
{
    DisplayNode* n = containerOf(vm, self(vm, v));
    DisplayNode* child = asNode(vm, arg(args, 0), "child");
    // attachNode takes a present child out before it puts it back, which makes the list one
    // shorter. With three children the last place is then 2, not 3.
    if (n)
        attachNode(vm, n, child, child->parent == n ? count(vm, n) - 1 : count(vm, n));
    return Value::object(child);
}

Value addChildAt(Vm& vm, Value v, Args args)
{
    DisplayNode* n = containerOf(vm, self(vm, v));
    DisplayNode* child = asNode(vm, arg(args, 0), "child");
    if (!n)
        return Value::object(child);
    // An index equal to the count appends. For a child already in this container that can be one
    // too many after its removal, and attachNode brings it down.
    std::size_t index = indexArg(vm, args, 1, count(vm, n));
    attachNode(vm, n, child, index);
    return Value::object(child);
}

Value removeChild(Vm& vm, Value v, Args args)
{
    DisplayNode* n = containerOf(vm, self(vm, v));
    DisplayNode* child = asNode(vm, arg(args, 0), "child");
    if (!n || child->parent != n || !child->entry())
        vm.throwError(ErrorType::ArgumentError, 2025, "The supplied DisplayObject must be a child of the caller.");
    detachNode(vm, child);
    return Value::object(child);
}

Value removeChildAt(Vm& vm, Value v, Args args)
{
    DisplayNode* n = containerOf(vm, self(vm, v));
    if (!n)
        rangeError(vm);
    // The limit lets an index equal to the count pass; childAt then throws the same range error.
    std::size_t index = indexArg(vm, args, 0, count(vm, n));
    DisplayNode* child = childAt(vm, n, index);
    detachNode(vm, child);
    return Value::object(child);
}

// removeChildren(begin = 0, end = int.MAX_VALUE): the default end is the
// last child; an end beyond the children is a RangeError, a begin past the
// end removes nothing.
Value removeChildren(Vm& vm, Value v, Args args)
{
    DisplayNode* n = containerOf(vm, self(vm, v));
    if (!n)
        return Value();
    auto total = std::int64_t(count(vm, n));
    std::int64_t begin = args.size() > 0 ? vm.toInt32(args[0]) : 0;
    std::int64_t end = args.size() > 1 ? vm.toInt32(args[1]) : 0x7fffffff;
    if (end == 0x7fffffff) {
        if (total == 0)
            return Value();
        end = total - 1;
    }
    if (begin < 0 || end < 0 || end >= total)
        rangeError(vm);
    for (std::int64_t i = end + 1; i-- > begin;)
        if (std::size_t(i) < count(vm, n))
            detachNode(vm, childAt(vm, n, std::size_t(i)));
    return Value();
}

Value getChildByName(Vm& vm, Value v, Args args)
{
    DisplayNode* n = self(vm, v);
    std::string name = vm.toStdString(arg(args, 0));
    if (n->nodeKind == NodeKind::Stage)
        return Value::null();
    // Compares the stored names, and the lowest child in the list wins when several match.
    for (DisplayObject* e : children(vm, n))
        if (e->name == name)
            return Value::object(wrapEntry(vm, n, *e));
    return Value::null();
}

Value setChildIndex(Vm& vm, Value v, Args args)
{
    DisplayNode* n = containerOf(vm, self(vm, v));
    DisplayNode* child = asNode(vm, arg(args, 0), "child");
    if (!n)
        return Value();
    std::size_t total = count(vm, n);
    std::size_t index = indexArg(vm, args, 1, total ? total - 1 : 0);
    // Besides checking that the child belongs here, this stops a move to the same place from
    // sending the removal and adding events. Otherwise the index counts without the child: moving
    // A to 2 in A, B, C leaves B, C and appends A.
    if (indexOf(vm, n, child) == index)
        return Value();
    attachNode(vm, n, child, index);
    return Value();
}

Value swapChildrenAt(Vm& vm, DisplayNode* n, std::size_t a, std::size_t b)
{
    if (a == b)
        return Value();
    // The order matters, since each move takes a child out first. With A, B, C, D and places 1 and
    // 3, D goes to 1 and gives A, D, B, C; then B goes to 3 and gives A, D, C, B.
    if (a > b)
        std::swap(a, b);
    // Both nodes are fetched before the first move, which shifts the indexes.
    DisplayNode* first = childAt(vm, n, a);
    DisplayNode* second = childAt(vm, n, b);
    attachNode(vm, n, second, a);
    attachNode(vm, n, first, b);
    return Value();
}

// The climb starts at the child itself, so an object contains itself. A null parent ends it with
// false.
Value contains(Vm& vm, Value v, Args args)
{
    DisplayNode* n = self(vm, v);
    DisplayNode* child = asNode(vm, arg(args, 0), "child");
    for (int guard = 0; child && guard < 4096; child = child->parent, ++guard)
        if (child == n)
            return Value::boolean(true);
    return Value::boolean(false);
}

}

void installDisplayObjectContainerClass(Vm& vm)
{
    DisplayState& ds = displayState(vm);
    // The base class is read from the state, so it has to be installed before this one. The class
    // stored below is what the DisplayObject factory uses to recognise containers.
    ClassObject* cls = vm.defineNativeClass("flash.display", "DisplayObjectContainer", ds.interactiveClass, nullptr, nullptr, true);
    ds.containerClass = cls;
    setInit(vm, cls, [](Vm&, Value, Args) { return Value(); }, 0);
    vm.addGetter(cls, "numChildren", [](Vm& vm, Value v, Args) { return Value::integer(std::int32_t(count(vm, self(vm, v)))); });
    vm.addGetter(cls, "mouseChildren", [](Vm& vm, Value v, Args) { return Value::boolean(self(vm, v)->mouseChildren); },
        [](Vm& vm, Value v, Args a) { self(vm, v)->mouseChildren = vm.toBoolean(arg(a, 0)); return Value(); });
    vm.addGetter(cls, "tabChildren", [](Vm&, Value, Args) { return Value::boolean(true); }, [](Vm&, Value, Args) { return Value(); });
    vm.addInstanceMethod(cls, "addChild", addChild, 1);
    vm.addInstanceMethod(cls, "addChildAt", addChildAt, 2);
    vm.addInstanceMethod(cls, "removeChild", removeChild, 1);
    vm.addInstanceMethod(cls, "removeChildAt", removeChildAt, 1);
    vm.addInstanceMethod(cls, "removeChildren", removeChildren, 2);
    vm.addInstanceMethod(cls, "getChildAt", [](Vm& vm, Value v, Args args) {
        DisplayNode* n = self(vm, v);
        std::size_t total = count(vm, n);
        double d = vm.toNumber(arg(args, 0));
        // Tested on the double, before the cast, so that NaN and negative numbers do not reach the
        // conversion to an unsigned index. Here the count itself is out of range.
        if (!(d >= 0) || d >= double(total))
            rangeError(vm);
        return Value::object(childAt(vm, n, std::size_t(d)));
    }, 1);
    vm.addInstanceMethod(cls, "getChildByName", getChildByName, 1);
    vm.addInstanceMethod(cls, "getChildIndex", [](Vm& vm, Value v, Args args) {
        DisplayNode* n = self(vm, v);
        DisplayNode* child = asNode(vm, arg(args, 0), "child");
        if (n->nodeKind == NodeKind::Stage)
            return Value::integer(child == displayState(vm).rootNode ? 0 : -1);
        return Value::integer(std::int32_t(indexOf(vm, n, child)));
    }, 1);
    vm.addInstanceMethod(cls, "setChildIndex", setChildIndex, 2);
    vm.addInstanceMethod(cls, "swapChildren", [](Vm& vm, Value v, Args args) {
        DisplayNode* n = containerOf(vm, self(vm, v));
        DisplayNode* a = asNode(vm, arg(args, 0), "child1");
        DisplayNode* b = asNode(vm, arg(args, 1), "child2");
        return swapChildrenAt(vm, n, indexOf(vm, n, a), indexOf(vm, n, b));
    }, 2);
    vm.addInstanceMethod(cls, "swapChildrenAt", [](Vm& vm, Value v, Args args) {
        DisplayNode* n = containerOf(vm, self(vm, v));
        std::size_t total = count(vm, n);
        // Without this test the limit of total - 1 would wrap round to a huge number.
        if (total == 0)
            rangeError(vm);
        return swapChildrenAt(vm, n, indexArg(vm, args, 0, total - 1), indexArg(vm, args, 1, total - 1));
    }, 2);
    vm.addInstanceMethod(cls, "contains", contains, 1);
}

}
